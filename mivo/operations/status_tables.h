#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "ports/transfer_kind.h"

// What the utility shows for the status of an upload, import or fwupgrade confirmation.

namespace mivo::operations {

// The status kept for a confirmation whose status word was missing or no number: no table
// knows it, so it is reported as an unknown error, never as success.
inline constexpr std::int32_t kStatusNotANumber = std::numeric_limits<std::int32_t>::min();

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

// The upload status a phone reports for a transfer that failed, by the transfer kind of
// the TFTP server: the settings (status 2), the firmware image (3), any other file, such
// as the ring tone (6).
std::int32_t UploadStatusOfFailedTransfer(TransferKind transferKind);

// Import confirmation: 0 success; 1 to 3 an error dialog with the suffix "Import".
StatusReport ImportStatusReport(std::int32_t status);

// fwupgrade confirmation: 0 success; 1, 3 to 11 and 15 an error dialog.
StatusReport FirmwareStatusReport(std::int32_t status);

}  // namespace mivo::operations
