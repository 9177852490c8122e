/*
 * Turns the status number of an upload, import or fwupgrade confirmation into what the utility
 * shows, using one fixed table per kind, and gives the upload status for a failed TFTP transfer.
 * Each report function hands its table, caption suffix and unknown-error text to one shared
 * lookup.
 */
#include "operations/status_tables.h"

#include <array>
#include <utility>

#include "link/error_texts.h"
#include "operations/operation_texts.h"

namespace mivo::operations {
namespace {

// One entry: a status the phone reports and the error dialog code shown for it.
struct Row {
  std::int32_t status;
  int code;
};

// Status 0 is success before any row is read, so no table lists it. Otherwise the first row
// matching the status gives an error dialog. A status in no row, kStatusNotANumber included, gives
// the unknown box with code 0.
template <std::size_t N>
StatusReport Lookup(const std::array<Row, N>& rows, std::int32_t status, std::string_view suffix,
                    std::string_view unknownText) {
  if (status == 0) return {StatusReport::kSuccess, 0, {}, {}};
  for (const Row& row : rows) {
    if (row.status == status) return {StatusReport::kErrorDialog, row.code, suffix, {}};
  }
  return {StatusReport::kUnknown, 0, {}, unknownText};
}

// Status 4 has no row, so UploadStatusReport(4) gives the unknown-upload box. Statuses 10 and 11
// share a code, which a lookup by status allows.
constexpr std::array<Row, 14> kUploadRows = {{{1, 201},
                                              {2, 300},
                                              {3, 301},
                                              {5, 303},
                                              {6, 302},
                                              {7, 304},
                                              {8, 206},
                                              {9, 210},
                                              {10, 207},
                                              {11, 207},
                                              {12, 204},
                                              {13, 208},
                                              {14, 209},
                                              {15, 306}}};

constexpr std::array<Row, 3> kImportRows = {{{1, 300}, {2, 303}, {3, 304}}};

constexpr std::array<Row, 11> kFirmwareRows = {{{1, 301},
                                                {3, 303},
                                                {4, 304},
                                                {5, 206},
                                                {6, 210},
                                                {7, 207},
                                                {8, 207},
                                                {9, 204},
                                                {10, 208},
                                                {11, 209},
                                                {15, 306}}};

}  // namespace

StatusReport UploadStatusReport(std::int32_t status) {
  return Lookup(kUploadRows, status, texts::kUploadCaption, texts::kUnknownUploadError);
}

// A failed settings transfer gives 2, which kUploadRows turns into dialog code 300 with the suffix
// "Upload".
std::int32_t UploadStatusOfFailedTransfer(TransferKind transferKind) {
  switch (transferKind) {
    case TransferKind::SendSettings:
      return 2;
    case TransferKind::SendFirmware:
      return 3;
    default:
      return 6;
  }
}

StatusReport ImportStatusReport(std::int32_t status) {
  return Lookup(kImportRows, status, texts::kImportCaption, texts::kUnknownImportError);
}

// Status 2 has no row here, so it is reported as unknown.
StatusReport FirmwareStatusReport(std::int32_t status) {
  StatusReport report =
      Lookup(kFirmwareRows, status, texts::kFirmwareCaption, texts::kUnknownFirmwareError);
  // The phone-busy code keeps the short suffix of the other upload tables.
  if (report.kind == StatusReport::kErrorDialog && report.code == link::errors::kPhoneBusy) {
    report.captionSuffix = texts::kUploadCaption;
  }
  return report;
}

}  // namespace mivo::operations
