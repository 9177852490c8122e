/*
 * Wires up and shows the phone lock controls over PhoneLockPageLogic for both the tab and the
 * wizard. Connecting sets the password fields' filters and passes each box toggle to the logic.
 * Showing writes the logic's state back without emitting signals.
 */
#include "editors/phone_lock_controls.h"

#include <QCheckBox>
#include <QSignalBlocker>

#include "editors/filter_edit.h"
#include "editors/page_widgets.h"

namespace mivo::editors {

void ConnectPhoneLockControls(QObject* context, const PhoneLockControls& controls,
                              pages::PhoneLockPageKind kind, pages::PhoneLockPageLogic& logic,
                              const std::function<void()>& show) {
  // The two fields are PhoneLockField 0 and 1, in the order of PhoneLockControls::fields.
  for (int i = 0; i < 2; ++i) {
    const auto field = static_cast<pages::PhoneLockField>(i);
    controls.Field(field).SetFilter(pages::PhoneLockFieldSettings(kind, field).filter);
  }
  // A toggle of the lock box only updates the logic; no `show` follows it.
  QObject::connect(controls.lockEnable, &QCheckBox::toggled, context,
                   [&logic](bool checked) { logic.SetLockEnabled(checked); });
  // `show` is copied into the lambda. `logic` is captured by reference and must outlive `context`.
  QObject::connect(controls.reset, &QCheckBox::toggled, context, [&logic, show](bool checked) {
    logic.SetReset(checked);
    show();
  });
  QObject::connect(controls.change, &QCheckBox::toggled, context, [&logic, show](bool checked) {
    logic.SetChange(checked);
    show();
  });
}

void ShowPhoneLockControls(const PhoneLockControls& controls,
                           const pages::PhoneLockPageLogic& logic) {
  ShowChecked(*controls.lockEnable, logic.LockEnabled());
  ShowChecked(*controls.reset, logic.ResetChecked());
  ShowChecked(*controls.change, logic.ChangeChecked());
  for (int i = 0; i < 2; ++i) {
    const auto field = static_cast<pages::PhoneLockField>(i);
    CFilterEdit& edit = controls.Field(field);
    const QString text = FromLatin1Text(logic.FieldText(field));
    if (edit.text() != text) {
      const QSignalBlocker blocker(&edit);
      edit.SetText(text);
    }
    // Both password fields follow PasswordsEnabled, so the fields' enabled state is refreshed on
    // every show.
    edit.setEnabled(logic.PasswordsEnabled());
  }
}

}  // namespace mivo::editors
