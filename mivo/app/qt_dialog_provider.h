/*
 * Declares the Qt implementation of DialogProvider: each override opens a modal Qt dialog on
 * parent and returns the user's choice, or an empty string when a file dialog is cancelled.
 */
#pragma once

#include "app/dialog_provider.h"

namespace mivo::app {

// The dialogs of the real program: QMessageBox, the program's error dialog, QFileDialog.
class QtDialogProvider final : public DialogProvider {
 public:
  MessageAnswer Message(QWidget* parent, const QString& text, const QString& caption,
                        MessageIcon icon, MessageButtons buttons) override;
  void ErrorDialog(QWidget* parent, const ErrorDialogContent& content) override;
  SettingDialogAnswer SettingError(QWidget* parent, const SettingErrorRequest& request) override;
  void UnknownSettings(QWidget* parent, const QString& text) override;
  QString OpenFileName(QWidget* parent, const FileDialogSpec& spec) override;
  QString SaveFileName(QWidget* parent, const FileDialogSpec& spec) override;
};

}  // namespace mivo::app
