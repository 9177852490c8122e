#pragma once

#include <QDialog>
#include <memory>
#include <string>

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

// Where Phone History and the audit rows are kept, as chosen in the dialog: empty for this
// user's history file, else the libpq connection string or URI of a store the site's
// benches share (never one holding a password). From and to the per-user profile
// (QSettings, "SafeChanges/Store"). mivo --store and MIVO_STORE win over it
// (CSafeChanges::Store).
std::string SavedStoreLocation();
void SaveStoreLocation(const std::string& location);

// Edit > Safe Changes Options: a box per option, the choice of the store, OK and Cancel.
// OK refuses a shared store without a location, or one libpq cannot read or that holds a
// password: the dialog stays open and says why. GUI thread only.
class CSafeChangesOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CSafeChangesOptionsDialog(const SafeChangesOptions& options,
                                     const std::string& store = {}, QWidget* parent = nullptr);
  ~CSafeChangesOptionsDialog() override;

  SafeChangesOptions Options() const;
  // The store chosen: empty for this user's history file.
  std::string StoreLocation() const;

  void accept() override;

 private:
  void ShowStoreChoice();

  std::unique_ptr<Ui::CSafeChangesOptionsDialog> m_ui;
};

// Shows the dialog (modal) and keeps the options and the store when the user says OK.
void EditSafeChangesOptions(QWidget* parent);

}  // namespace mivo::app
