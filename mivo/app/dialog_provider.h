#pragma once

#include <QString>

#include "app/dialog_requests.h"
#include "ports/message_port.h"
#include "settings/settings_ui.h"

class QWidget;

namespace mivo::app {

// Every modal dialog the shell opens, behind one interface so tests can script the
// user's answers. Each call runs a nested event loop in the real program.
class DialogProvider {
 public:
  virtual ~DialogProvider() = default;

  // A message box; an empty caption stands for the program's title.
  virtual MessageAnswer Message(QWidget* parent, const QString& text, const QString& caption,
                                MessageIcon icon, MessageButtons buttons) = 0;
  virtual void ErrorDialog(QWidget* parent, const ErrorDialogContent& content) = 0;
  // The setting error dialog ("Unknown Setting") for a bad line of a configuration file
  // being checked; for Apply, the answer holds the corrected line.
  virtual SettingDialogAnswer SettingError(QWidget* parent, const SettingErrorRequest& request) = 0;
  // "Phone Unknown Settings": the settings the phone rejected, one per line, and OK.
  virtual void UnknownSettings(QWidget* parent, const QString& text) = 0;
  // The chosen path, or an empty text when the user cancelled.
  virtual QString OpenFileName(QWidget* parent, const FileDialogSpec& spec) = 0;
  virtual QString SaveFileName(QWidget* parent, const FileDialogSpec& spec) = 0;
};

// The error code of the error dialog that is open, 0 when none: the help topic to show.
int CurrentHelpCode();

}  // namespace mivo::app
