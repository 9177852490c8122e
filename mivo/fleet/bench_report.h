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
// FirmwareAfter,Firmware,DurationMs,Run,Port,Rejected", lines ended by CR LF, UTF-8
// throughout (the phone's Latin-1 texts converted), cells as text::CsvCellText writes
// them: a ' before a text that a spreadsheet would take for a formula (=, +, -, @, tab, CR
// at its start), quoted when they hold a comma, a quote or a line end; Rejected names the
// settings the phone rejected, separated by blanks. JSON, with every text exact:
// {"format": 1, "runs": [...], "phones":
// [{"mac", "group", "time", "result", "step", "error", "changed", "firmware_before",
// "firmware_after", "firmware", "duration_ms", "run", "port", "rejected": [...]}]}.
std::string WriteReport(ReportFormat format, const std::vector<int64_t>& runs,
                        const std::vector<history::BenchPhone>& rows);

// An earlier report read back, so that a bench started again with it goes on with it.
struct ReportRead {
  std::vector<int64_t> runs;  // the runs its rows name, each once, in the order first named
  std::string problem;        // why the text is no report of a bench; empty when it is one
};

// Reads a report as spreadsheets may have saved it again: CSV with or without a byte order
// mark, cells quoted or not, separated by commas, semicolons or tabs (a first line
// "sep=;" names the separator), its columns found by their names in the header row,
// ignoring case and blanks (MAC and Run are needed). A Run cell that is no whole number
// from 1 to 2^63-1 names no run. An empty text is a report without runs. Anything else
// (another CSV file, JSON without "runs") has a problem: the caller must not rewrite it.
ReportRead ReadReport(ReportFormat format, std::string_view text);

}  // namespace mivo::fleet
