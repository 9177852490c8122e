#pragma once

#include <string_view>

namespace mivo {

// What a log entry records. The numbers are the log's own and never change: each type keeps
// its number, and the log history builds an entry's texts from it.
enum class LogType : int {
  kImport = 1,
  kExport = 2,
  kFirmwareUpload = 3,
  kExportWithFirmware = 4,
  kFactoryReset = 5,
  kFileOpened = 6,
  kFileSaved = 7,
};

// The log history of the program: operations record what they did to the phone and to
// files. GUI thread only; never opens a dialog.
class LogPort {
 public:
  virtual ~LogPort() = default;
  // Adds an entry of the type; the log builds the operation text from the settings path,
  // the image path and the model name, each empty where the type has none.
  virtual void AddLogEntry(LogType type, std::string_view settingsPath, std::string_view imagePath,
                           std::string_view modelName) = 0;
};

}  // namespace mivo
