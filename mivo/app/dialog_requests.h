#pragma once

#include <QString>
#include <cstddef>

// What the program asks its dialogs for, shared by the dialog provider and the dialogs.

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

}  // namespace mivo::app
