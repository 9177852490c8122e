#pragma once

#include <array>
#include <string>
#include <string_view>

#include "pages/field_check.h"
#include "pages/filter_fields.h"
#include "ports/message_port.h"

namespace mivo {
class PhoneSettings;
}

namespace mivo::pages {

// The two pages that edit the phone lock: the preference window's "Phone Lock Password"
// tab, which writes every change into the working values at once and checks what is typed,
// and the wizard's phone lock page, which writes when it is stored and checks nothing but
// the typed characters.
enum class PhoneLockPageKind { kPreferenceTab, kWizard };

enum class PhoneLockField { kNewPassword, kVerifyPassword };

// The field's filter; the wizard's fields run no change check.
FieldFilterSpec PhoneLockFieldSettings(PhoneLockPageKind kind, PhoneLockField field);

// The logic of a phone lock page below its widget: the three check boxes, the two masked
// password fields and the rules that tie them. "Reset to Default" and "Change Password"
// are never both checked; the password fields are enabled only while "Change Password" is
// checked and are emptied (the tab's PhoneLockPW with them) when it is not. The widget passes the
// user's actions in and shows the boxes, FieldText and PasswordsEnabled afterwards. Calls that take
// a MessagePort may show modal boxes. GUI thread only.
class PhoneLockPageLogic {
 public:
  // `settings` are the window's; they must outlive the logic.
  PhoneLockPageLogic(PhoneLockPageKind kind, PhoneSettings& settings);

  bool LockEnabled() const { return m_lock; }
  bool ResetChecked() const { return m_reset; }
  bool ChangeChecked() const { return m_change; }
  bool PasswordsEnabled() const { return m_change; }
  // What a password field shows (dial characters).
  const std::string& FieldText(PhoneLockField field) const;

  // The boxes, as the user sets them. The tab writes PhoneLock, ResetPhoneLockPW and
  // ChangePhoneLockPW at once.
  void SetLockEnabled(bool checked);
  void SetReset(bool checked);
  void SetChange(bool checked);

  // The text of a password field changed. On the tab with the focus in the field its change
  // check runs: false means refused (the message has been shown) and the widget sets the
  // field back to FieldText(field). Otherwise the text is taken: the tab writes a new
  // password into PhoneLockPW; the verification stays the page's own text.
  bool OnFieldChanged(PhoneLockField field, std::u32string_view text, bool focused,
                      MessagePort& messages);

  // Tab. Refresh from the document: the boxes from the working values, the change-password
  // rule, the new password from PhoneLockPW and the verification from the page.
  void RefreshFromDocument();
  // Tab. Apply, in this order: "The phone lock passwords do not match!" when the two fields
  // differ; "The phone lock password can not be blank!" when "Change Password" is checked
  // with an empty new password (false after either); with "Reset to Default" checked
  // PhoneLockPW and both fields become empty; the PhoneLock group is committed.
  bool StoreIntoDocument(MessagePort& messages);
  // Tab. A box differs between working and committed value, or a field differs from what
  // it held when the document was last saved (empty before the first save and after an
  // import). The passwords are never written to the file, so a saved document holding
  // them is not changed.
  bool HasChanges() const;
  void OnDocumentSaved() { m_savedFields = m_fields; }
  // Tab, after settings were imported from the phone: ResetPhoneLockPW and
  // ChangePhoneLockPW become Disable and PhoneLockPW empty in both copies (PhoneLock keeps
  // its values); then the page refreshes.
  void ResetAfterImport();
  // Tab, after the wizard stored its phone lock page: the verification takes the new
  // password's text and its change check runs.
  void TakeVerifyFromNewPassword(MessagePort& messages);
  // The verification the tab holds (page data, no setting).
  const std::string& VerifyText() const { return FieldText(PhoneLockField::kVerifyPassword); }

  // Wizard. Prepare: the boxes from the working values; with "Change Password" checked
  // the new password from PhoneLockPW and the verification `verify` (the tab's), else both
  // fields empty.
  void Prepare(std::string_view verify);
  // Wizard. Store: "The phone lock passwords do not match!" and false when the fields
  // differ; otherwise the three boxes and the new password (even an empty one) are written.
  bool StoreWizard(MessagePort& messages);

 private:
  bool IsTab() const { return m_kind == PhoneLockPageKind::kPreferenceTab; }
  void ResetRule();
  void ChangeRule();
  void SetField(PhoneLockField field, std::string text);
  // Both fields and the page's texts become empty; the tab's PhoneLockPW too.
  void EmptyPasswords();
  void WriteBoxes();

  PhoneLockPageKind m_kind;
  PhoneSettings& m_settings;
  bool m_lock = false;
  bool m_reset = false;
  bool m_change = false;
  std::array<std::string, 2> m_fields;
  std::array<std::string, 2> m_savedFields;
  std::array<FieldCheck, 2> m_checks;
};

}  // namespace mivo::pages
