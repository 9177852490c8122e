/*
 * Shows the program's dialogs with Qt widgets, each one modal through exec on the given parent.
 * Message maps the icon and button enums to QMessageBox and maps the clicked button back to a
 * MessageAnswer. The file dialogs turn the pipe-separated filter into Qt's form and return an
 * empty string when cancelled. ErrorDialog and SettingError put their code into g_helpCode while
 * they are open and restore the previous code afterwards, so CurrentHelpCode reports the innermost
 * dialog even when one opens another.
 */
#include "app/qt_dialog_provider.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "app/app_texts.h"
#include "app/error_dialog.h"
#include "app/setting_error_dialog.h"
#include "ui_unknown_settings_dialog.h"

namespace mivo::app {
namespace {

// Code of the error or setting-error dialog open now: 0 before any has opened, and back to the
// outer code when each one closes.
int g_helpCode = 0;

QMessageBox::Icon ToQt(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kWarning:
      return QMessageBox::Warning;
    case MessageIcon::kInformation:
      return QMessageBox::Information;
    case MessageIcon::kQuestion:
      return QMessageBox::Question;
    case MessageIcon::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

// kYesNoDefaultNo shares the buttons of kYesNo, and Message then makes No the default; a value
// outside the enum falls back to Ok.
QMessageBox::StandardButtons ToQt(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk:
      return QMessageBox::Ok;
    case MessageButtons::kOkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::kYesNo:
    case MessageButtons::kYesNoDefaultNo:
      return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::kYesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

// "Configuration Files (*.txt)|*.txt||" → "Configuration Files (*.txt)".
QString ToQtFilter(const QString& filter) {
  // Names and patterns alternate, so only even indices are kept: "A (*.a)|*.a|B (*.b)|*.b||" gives
  // "A (*.a);;B (*.b)", and SkipEmptyParts drops the closing "||".
  const QStringList parts = filter.split('|', Qt::SkipEmptyParts);
  QStringList names;
  for (qsizetype i = 0; i < parts.size(); i += 2) names << parts[i];
  return names.join(";;");
}

}  // namespace

MessageAnswer QtDialogProvider::Message(QWidget* parent, const QString& text,
                                        const QString& caption, MessageIcon icon,
                                        MessageButtons buttons) {
  QMessageBox box(ToQt(icon),
                  caption.isEmpty() ? QString::fromUtf8(texts::kAppName.data()) : caption, text,
                  ToQt(buttons), parent);
  // Enter and Escape both give No, so Yes takes a deliberate choice.
  if (buttons == MessageButtons::kYesNoDefaultNo) {
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
  }
  // Cancel, or any result other than Ok, Yes and No, reaches default, where UnansweredBox picks
  // the answer from the buttons shown.
  switch (box.exec()) {
    case QMessageBox::Ok:
      return MessageAnswer::kOk;
    case QMessageBox::Yes:
      return MessageAnswer::kYes;
    case QMessageBox::No:
      return MessageAnswer::kNo;
    default:
      return UnansweredBox(buttons);
  }
}

void QtDialogProvider::ErrorDialog(QWidget* parent, const ErrorDialogContent& content) {
  const int outer = g_helpCode;
  g_helpCode = content.code;
  CErrorDialog dialog(content, parent);
  QApplication::beep();
  dialog.exec();
  // Restored after exec, so a dialog opened from inside another leaves the outer code in place.
  g_helpCode = outer;
}

SettingDialogAnswer QtDialogProvider::SettingError(QWidget* parent,
                                                   const SettingErrorRequest& request) {
  const int outer = g_helpCode;
  g_helpCode = request.line.code;
  CSettingErrorDialog dialog(request.schema, request.line, request.restSize, *this, parent);
  QApplication::beep();
  dialog.exec();
  g_helpCode = outer;
  // Read after exec while the dialog still exists, since the user's choice inside it sets the
  // answer.
  return dialog.Answer();
}

void QtDialogProvider::UnknownSettings(QWidget* parent, const QString& text) {
  QDialog dialog(parent);
  Ui::CUnknownSettingsDialog ui;
  ui.setupUi(&dialog);
  ui.text->setPlainText(text);
  dialog.exec();
}

QString QtDialogProvider::OpenFileName(QWidget* parent, const FileDialogSpec& spec) {
  QFileDialog dialog(parent, QString(), spec.defaultName, ToQtFilter(spec.filter));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(spec.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setDefaultSuffix(spec.defaultExtension);
  dialog.setOption(QFileDialog::ReadOnly, false);
  // Rejection or an empty selection gives an empty QString.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString QtDialogProvider::SaveFileName(QWidget* parent, const FileDialogSpec& spec) {
  QFileDialog dialog(parent, QString(), spec.defaultName, ToQtFilter(spec.filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(spec.defaultExtension);
  // Qt's flag is the inverse of overwritePrompt, so true asks before replacing a file.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !spec.overwritePrompt);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

int CurrentHelpCode() { return g_helpCode; }

}  // namespace mivo::app
