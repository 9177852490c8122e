#pragma once

#include <QString>

#include "ports/message_port.h"
#include "settings/settings_ui.h"

class QWidget;

namespace mivo {
class PhoneSettings;
struct ParsedSettingLine;
}  // namespace mivo

namespace mivo::app {

// A file dialog's settings as the program states them: the default extension without its
// dot ("txt"), the default file name, and the filter in the "Text (*.x)|*.x||" form.
struct FileDialogSpec {
  QString defaultExtension;
  QString defaultName;
  QString filter;
  bool overwritePrompt = true;  // save dialogs: ask before choosing an existing file
  bool mustExist = true;        // open dialogs: only an existing file can be chosen
};

// The texts of one "Warning Message" error dialog.
struct ErrorDialogContent {
  int code = 0;
  QString caption;      // "Warning Message", with " - " and the suffix
  QString codeText;     // "ERR %2d"
  QString description;  // "%s\t%s"
};

// A bad line of a configuration file being checked, for the setting error dialog: the
// settings whose rows the dialog offers, the line, and the bytes of the settings text
// outside it.
struct SettingErrorRequest {
  const PhoneSettings& schema;
  const ParsedSettingLine& line;
  size_t restSize = 0;
};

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

// The error code of the error dialog that is open, 0 when none: the help topic to show.
int CurrentHelpCode();

}  // namespace mivo::app
