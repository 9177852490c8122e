#include "app/safe_changes_options.h"

#include <QSettings>

#include "app/safe_changes_texts.h"
#include "ui_safe_changes_options.h"

namespace mivo::app {
namespace {

constexpr const char* kBackupKey = "SafeChanges/Backup";
constexpr const char* kReadBackKey = "SafeChanges/ReadBack";
constexpr const char* kAskSecurityKey = "SafeChanges/AskOpenSecurity";

QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

SafeChangesOptions SafeChangesOptions::Load() {
  const QSettings profile;
  SafeChangesOptions options;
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

CSafeChangesOptionsDialog::CSafeChangesOptionsDialog(const SafeChangesOptions& options,
                                                     QWidget* parent)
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
}

CSafeChangesOptionsDialog::~CSafeChangesOptionsDialog() = default;

SafeChangesOptions CSafeChangesOptionsDialog::Options() const {
  return {m_ui->backup->isChecked(), m_ui->readBack->isChecked(), m_ui->askSecurity->isChecked()};
}

void EditSafeChangesOptions(QWidget* parent) {
  CSafeChangesOptionsDialog dialog(SafeChangesOptions::Load(), parent);
  if (dialog.exec() == QDialog::Accepted) dialog.Options().Save();
}

}  // namespace mivo::app
