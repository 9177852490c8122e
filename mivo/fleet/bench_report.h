#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_store.h"

namespace mivo::fleet {

enum class ReportFormat { kCsv, kJson };

// The format a report file's name asks for: ".json" (ignoring case) JSON, ".csv" CSV;
// nullopt for any other name.
std::optional<ReportFormat> ReportFormatOf(std::string_view path);

// The report of bench runs, one row per phone handled, in the order handled.
// CSV: a header row "MAC,Group,Time,Result,Step,Error,Changed,FirmwareBefore,
// FirmwareAfter,Firmware,DurationMs,Run", lines ended by CR LF, UTF-8 throughout (the
// phone's Latin-1 texts converted), cells as text::CsvCellText writes them: a ' before a
// text that a spreadsheet would take for a formula (=, +, -, @, tab, CR at its start),
// quoted when they hold a comma, a quote or a line end. JSON, with every text exact: {"format": 1,
// "runs": [...], "phones":
// [{"mac", "group", "time", "result", "step", "error", "changed", "firmware_before",
// "firmware_after", "firmware", "duration_ms", "run"}]}.
std::string WriteReport(ReportFormat format, const std::vector<int64_t>& runs,
                        const std::vector<history::BenchPhone>& rows);

// The runs an earlier report names (its Run column, or its "runs"), so that a bench
// started again with the same report goes on with it; empty for a text that is no report
// of this format.
std::vector<int64_t> RunsOfReport(ReportFormat format, std::string_view text);

}  // namespace mivo::fleet
