/*
 * Checks three functions that turn a status number into a StatusReport. Each test lists statuses
 * with the expected kind, code, caption suffix and unknown text, and ExpectTable calls the
 * function once per row and compares all four fields. Status 0 expects kSuccess with code 0 and
 * empty texts. A listed failure expects kErrorDialog with a code and the table's caption. Any
 * other status expects kUnknown with that table's own "Unknown ... Error !" text.
 */
#include "operations/status_tables.h"

#include <gtest/gtest.h>

namespace mivo::operations {
namespace {

// One expected outcome: the status passed in and the four StatusReport fields it must produce.
struct Row {
  std::int32_t status;
  StatusReport::Kind kind;
  int code;
  const char* caption;
  const char* unknownText;
};

// Uses EXPECT rather than ASSERT, so a wrong row does not stop the loop and one run reports every
// mismatching row and field.
void ExpectTable(StatusReport (*report)(std::int32_t), const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    // Adds the row's status to every failure message below, so a failure can be traced to its row
    // in a long table.
    SCOPED_TRACE(row.status);
    const StatusReport got = report(row.status);
    EXPECT_EQ(got.kind, row.kind);
    EXPECT_EQ(got.code, row.code);
    EXPECT_EQ(got.captionSuffix, row.caption);
    EXPECT_EQ(got.unknownText, row.unknownText);
  }
}

constexpr auto kOk = StatusReport::kSuccess;
constexpr auto kDialog = StatusReport::kErrorDialog;
constexpr auto kUnknown = StatusReport::kUnknown;

TEST(StatusTables, Upload) {
  const char* u = "Upload";
  const char* other = "Unknown Upload Error !";
  // Statuses 4 and 16 fall in the unknown case, and -1 probes below the table. Statuses 10 and 11
  // both expect code 207.
  ExpectTable(UploadStatusReport, {{0, kOk, 0, "", ""},
                                   {1, kDialog, 201, u, ""},
                                   {2, kDialog, 300, u, ""},
                                   {3, kDialog, 301, u, ""},
                                   {4, kUnknown, 0, "", other},
                                   {5, kDialog, 303, u, ""},
                                   {6, kDialog, 302, u, ""},
                                   {7, kDialog, 304, u, ""},
                                   {8, kDialog, 206, u, ""},
                                   {9, kDialog, 210, u, ""},
                                   {10, kDialog, 207, u, ""},
                                   {11, kDialog, 207, u, ""},
                                   {12, kDialog, 204, u, ""},
                                   {13, kDialog, 208, u, ""},
                                   {14, kDialog, 209, u, ""},
                                   {15, kDialog, 306, u, ""},
                                   {16, kUnknown, 0, "", other},
                                   {-1, kUnknown, 0, "", other}});
}

TEST(StatusTables, Import) {
  const char* i = "Import";
  const char* other = "Unknown Import Error !";
  // Status 201 is an Upload report code, not an import status, so it must fall in the unknown case
  // here.
  ExpectTable(ImportStatusReport, {{0, kOk, 0, "", ""},
                                   {1, kDialog, 300, i, ""},
                                   {2, kDialog, 303, i, ""},
                                   {3, kDialog, 304, i, ""},
                                   {4, kUnknown, 0, "", other},
                                   {201, kUnknown, 0, "", other}});
}

TEST(StatusTables, Fwupgrade) {
  const char* f = "Upload Firmware Image";
  const char* other = "Unknown Upload Firmware Image Error !";
  // Statuses 12 to 14 are unknown even though 15 is mapped, and 15 expects the caption "Upload"
  // rather than the firmware caption. Statuses 7 and 8 share code 207.
  ExpectTable(FirmwareStatusReport, {{0, kOk, 0, "", ""},
                                     {1, kDialog, 301, f, ""},
                                     {2, kUnknown, 0, "", other},
                                     {3, kDialog, 303, f, ""},
                                     {4, kDialog, 304, f, ""},
                                     {5, kDialog, 206, f, ""},
                                     {6, kDialog, 210, f, ""},
                                     {7, kDialog, 207, f, ""},
                                     {8, kDialog, 207, f, ""},
                                     {9, kDialog, 204, f, ""},
                                     {10, kDialog, 208, f, ""},
                                     {11, kDialog, 209, f, ""},
                                     {12, kUnknown, 0, "", other},
                                     {13, kUnknown, 0, "", other},
                                     {14, kUnknown, 0, "", other},
                                     {15, kDialog, 306, "Upload", ""}});
}

}  // namespace
}  // namespace mivo::operations
