/*
 * Keeps the three export options and the chosen store in the per-user QSettings and runs the
 * dialog that edits them. Load reads each flag with true as its default. The store location is
 * read and written separately, so Save never touches it. The dialog fills its labels from the
 * texts, picks the store radio by whether the location is empty, and refuses OK while a shared
 * store is missing or unusable. EditSafeChangesOptions saves both only after OK.
 */
#include "app/safe_changes_options.h"

#include <QSettings>
#include <optional>

#include "app/safe_changes_texts.h"
#include "history/postgres_history_store.h"
#include "settings/settings_messages.h"
#include "ui_safe_changes_options.h"

namespace mivo::app {
namespace {

constexpr const char* kBackupKey = "SafeChanges/Backup";
constexpr const char* kReadBackKey = "SafeChanges/ReadBack";
constexpr const char* kAskSecurityKey = "SafeChanges/AskOpenSecurity";
constexpr const char* kStoreKey = "SafeChanges/Store";

// The length is passed explicitly because a string_view need not end at a NUL.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SafeChangesOptions SafeChangesOptions::Load() {
  const QSettings profile;
  SafeChangesOptions options;
  // A key never written reads as true, so a new profile starts with every option on.
  options.backup = profile.value(kBackupKey, true).toBool();
  options.readBack = profile.value(kReadBackKey, true).toBool();
  options.askOpenSecurity = profile.value(kAskSecurityKey, true).toBool();
  return options;
}

void SafeChangesOptions::Save() const {
  QSettings profile;
  profile.setValue(kBackupKey, backup);
  profile.setValue(kReadBackKey, readBack);
  profile.setValue(kAskSecurityKey, askOpenSecurity);
}

// An absent key gives an empty string, which selects this user's history file.
std::string SavedStoreLocation() { return QSettings().value(kStoreKey).toString().toStdString(); }

void SaveStoreLocation(const std::string& location) {
  QSettings().setValue(kStoreKey, QString::fromStdString(location));
}

CSafeChangesOptionsDialog::CSafeChangesOptionsDialog(const SafeChangesOptions& options,
                                                     const std::string& store, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CSafeChangesOptionsDialog>()) {
  m_ui->setupUi(this);
  setObjectName("SafeChangesOptions");
  setWindowTitle(Text(texts::kOptionsTitle));
  m_ui->backup->setText(Text(texts::kOptionBackup));
  m_ui->readBack->setText(Text(texts::kOptionReadBack));
  m_ui->askSecurity->setText(Text(texts::kOptionAskSecurity));
  m_ui->backup->setChecked(options.backup);
  m_ui->readBack->setChecked(options.readBack);
  m_ui->askSecurity->setChecked(options.askOpenSecurity);
  m_ui->storeGroup->setTitle(Text(texts::kOptionStoreGroup));
  m_ui->storeFile->setText(Text(texts::kOptionStoreFile));
  m_ui->storeShared->setText(Text(texts::kOptionStoreShared));
  m_ui->storeLocation->setPlaceholderText(Text(texts::kOptionStoreExample));
  m_ui->storeNote->setText(Text(texts::kOptionStoreNote));
  m_ui->storeLocation->setText(QString::fromStdString(store));
  (store.empty() ? m_ui->storeFile : m_ui->storeShared)->setChecked(true);
  m_ui->storeProblem->hide();
  connect(m_ui->storeShared, &QRadioButton::toggled, this,
          &CSafeChangesOptionsDialog::ShowStoreChoice);
  connect(m_ui->storeLocation, &QLineEdit::textEdited, m_ui->storeProblem, &QLabel::hide);
  // Called once by hand: the radio was checked before the connect, so no toggled signal has set
  // the field's enabled state yet.
  ShowStoreChoice();
}

void CSafeChangesOptionsDialog::ShowStoreChoice() {
  // A disabled field keeps its text, but StoreLocation ignores that text unless the shared choice
  // is checked.
  m_ui->storeLocation->setEnabled(m_ui->storeShared->isChecked());
  m_ui->storeProblem->hide();
}

CSafeChangesOptionsDialog::~CSafeChangesOptionsDialog() = default;

SafeChangesOptions CSafeChangesOptionsDialog::Options() const {
  return {m_ui->backup->isChecked(), m_ui->readBack->isChecked(), m_ui->askSecurity->isChecked()};
}

std::string CSafeChangesOptionsDialog::StoreLocation() const {
  // Surrounding spaces are dropped, so "  service=mivo " becomes "service=mivo".
  if (!m_ui->storeShared->isChecked()) return {};
  return m_ui->storeLocation->text().trimmed().toStdString();
}

void CSafeChangesOptionsDialog::accept() {
  std::optional<std::string> problem;
  if (m_ui->storeShared->isChecked()) {
    const std::string location = StoreLocation();
    if (location.empty()) {
      problem = std::string(texts::kOptionStoreMissing);
    } else if (const auto unusable = history::SharedStoreProblem(location)) {
      problem = messages::Format(texts::kOptionStoreUnusable, unusable->c_str());
    }
  }
  if (problem) {
    m_ui->storeProblem->setText(QString::fromStdString(*problem));
    m_ui->storeProblem->show();
    m_ui->storeLocation->setFocus();
    // Returning before QDialog::accept keeps the dialog open, with the reason shown and focus on
    // the field.
    return;
  }
  QDialog::accept();
}

void EditSafeChangesOptions(QWidget* parent) {
  CSafeChangesOptionsDialog dialog(SafeChangesOptions::Load(), SavedStoreLocation(), parent);
  if (dialog.exec() != QDialog::Accepted) return;
  dialog.Options().Save();
  // An empty location, which comes from the file choice, is saved too and selects this user's
  // history file again.
  SaveStoreLocation(dialog.StoreLocation());
}

}  // namespace mivo::app
