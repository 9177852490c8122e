#pragma once

#include <string_view>

namespace mivo {

// The log history of the program: operations record what they did to the phone and to
// files. GUI thread only; never opens a dialog.
class LogPort {
 public:
  virtual ~LogPort() = default;
  // Adds an entry of the type (1 import, 2 export, 3 firmware upload, 4 export with
  // firmware, 6 file opened, 7 file saved); the log builds the operation text from the
  // settings path, the image path and the model name, each empty where the type has none.
  virtual void AddLogEntry(int type, std::string_view settingsPath, std::string_view imagePath,
                           std::string_view modelName) = 0;
};

}  // namespace mivo
