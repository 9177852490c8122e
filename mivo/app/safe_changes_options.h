#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class CSafeChangesOptionsDialog;
}

namespace mivo::app {

// The three nets of an export from the windows, each on unless switched off: a backup
// revision of the phone's settings before the upload, a read-back after it, and the
// question before a profile's security is lowered to the defaults.
struct SafeChangesOptions {
  bool backup = true;
  bool readBack = true;
  bool askOpenSecurity = true;

  bool AnyOn() const { return backup || readBack || askOpenSecurity; }
  bool operator==(const SafeChangesOptions&) const = default;

  // From and to the per-user profile (QSettings, group "SafeChanges").
  static SafeChangesOptions Load();
  void Save() const;
};

// Edit > Safe Changes Options: a box per option, OK and Cancel. GUI thread only.
class CSafeChangesOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CSafeChangesOptionsDialog(const SafeChangesOptions& options, QWidget* parent = nullptr);
  ~CSafeChangesOptionsDialog() override;

  SafeChangesOptions Options() const;

 private:
  std::unique_ptr<Ui::CSafeChangesOptionsDialog> m_ui;
};

// Shows the dialog (modal) and keeps the options when the user says OK.
void EditSafeChangesOptions(QWidget* parent);

}  // namespace mivo::app
