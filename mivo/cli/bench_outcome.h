#pragma once

#include <string>
#include <vector>

#include "fleet/bench_result.h"
#include "operations/guarded_export.h"

namespace mivo::cli {

// The report row's result, step and error of a bench's guarded export: "provisioned"
// (exported and verified); for a phone that held its file already "already done" when
// `doneBefore` (the history shows a bench's verified export of this very file) and
// "unchanged" otherwise; else "failed" with the step ("plan", "backup", "export",
// "read-back") and what went wrong.
fleet::RowOutcome ExportOutcome(const operations::GuardedExportReport& report, bool doneBefore);

// The settings the phone rejected, by name, as the read-back found them; else as the
// phone named them (names only: a security setting's line holds its value).
std::vector<std::string> RejectedNames(const operations::GuardedExportReport& report);

// The rejected settings for the operator: "NAME=VALUE" for ordinary settings (the value as
// sent, Latin-1), the name alone for security settings, joined by ", ".
std::string RejectedText(const operations::GuardedExportReport& report);

// The names (never the values) of the settings a guarded export is about, for those who
// watch the bench: those it changed; when the read-back did not verify, those that differ
// and those the phone rejected.
std::vector<std::string> SettingsInvolved(const operations::GuardedExportReport& report);

// How many settings the export changed on the phone, as its read-back shows them (the
// settings imported before against those read back); 0 when nothing was sent or nothing
// was read back.
int ChangedByExport(const operations::GuardedExport& run);

}  // namespace mivo::cli
