#pragma once

#include <cstdint>
#include <string_view>

// What the utility shows for the status of an upload, import or fwupgrade confirmation.

namespace mivo::operations {

struct StatusReport {
  enum Kind { kSuccess, kErrorDialog, kUnknown };
  Kind kind = kUnknown;
  int code = 0;                    // error dialog code (kErrorDialog)
  std::string_view captionSuffix;  // of the error dialog
  std::string_view unknownText;    // message box text (kUnknown), caption "Warning"
};

// Upload (export) confirmation: 0 success; 1 to 3 and 5 to 15 an error dialog with the
// suffix "Upload"; any other status the unknown-error box.
StatusReport UploadStatusReport(std::int32_t status);

// Import confirmation: 0 success; 1 to 3 an error dialog with the suffix "Import".
StatusReport ImportStatusReport(std::int32_t status);

// fwupgrade confirmation: 0 success; 1, 3 to 11 and 15 an error dialog.
StatusReport FirmwareStatusReport(std::int32_t status);

}  // namespace mivo::operations
