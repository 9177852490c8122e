/*
 * Writes the bench report as CSV or JSON from history rows and reads an earlier report back for
 * the run numbers it names. WriteReport turns each row into one CSV record or one JSON object, in
 * the order given. ReadReport drops a byte order mark, treats blank text as a report without runs,
 * and hands the rest to the reader for the format. The JSON reader takes the "runs" array; the CSV
 * reader tries each separator in turn until a header row names both MAC and Run, then collects
 * distinct positive run numbers from the Run column.
 */
#include "fleet/bench_report.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "text/ascii.h"
#include "text/csv.h"
#include "text/eight_bit.h"
#include "text/json_reader.h"
#include "text/json_writer.h"

namespace mivo::fleet {
namespace {

constexpr std::string_view kCsvHeader =
    "MAC,Group,Time,Result,Step,Error,Changed,FirmwareBefore,FirmwareAfter,Firmware,DurationMs,"
    "Run,Port,Rejected";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  // Only the characters of `text` are lowered, so `end` must be given in lower case: "R.JSON"
  // matches ".json".
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) { return a == text::AsciiLower(b); });
}

std::string Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
    text.remove_suffix(1);
  }
  return std::string(text);
}

// The whole trimmed cell must be a positive 64-bit number: " 12 " gives 12, while "12a", "0", "-3"
// and a value past the int64 range give nothing.
std::optional<int64_t> RunNumber(const std::string& cell) {
  const std::string text = Trimmed(cell);
  int64_t run = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), run);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || run <= 0) {
    return std::nullopt;
  }
  return run;
}

void AddRun(std::vector<int64_t>& runs, int64_t run) {
  // A linear search keeps each run once, in the order first named.
  if (std::find(runs.begin(), runs.end(), run) == runs.end()) runs.push_back(run);
}

ReportRead ReadJsonReport(std::string_view text) {
  ReportRead read;
  std::string error;
  const std::optional<text::JsonValue> document = text::ParseJson(text, error);
  const text::JsonValue* list = document ? document->Find("runs") : nullptr;
  if (list == nullptr) {
    // Without a parsed document the parser's error is quoted; a document lacking "runs" gets its
    // own problem.
    read.problem = document ? "it is JSON without \"runs\"" : "it is no JSON: " + error;
    return read;
  }
  for (const text::JsonValue& item : list->items) {
    // Items that are not integers, or not above zero, are skipped without a problem.
    const std::optional<int64_t> run = item.Integer();
    if (run && *run > 0) AddRun(read.runs, *run);
  }
  return read;
}

ReportRead ReadCsvReport(std::string_view text) {
  ReportRead read;
  // A first line "sep=X", as some spreadsheets write it, names the separator.
  std::string separators = ",;\t";
  const size_t firstEnd = std::min(text.find('\n'), text.size());
  std::string_view first = text.substr(0, firstEnd);
  if (first.ends_with('\r')) first.remove_suffix(1);
  // Only a first line of exactly five characters counts, so "sep=;" selects ';'; that line is then
  // dropped from the text read.
  if (first.size() == 5 && text::AsciiLowered(std::string(first.substr(0, 4))) == "sep=") {
    separators = std::string(1, first[4]);
    text.remove_prefix(std::min(firstEnd + 1, text.size()));
  }
  // The separators are tried in turn: with ',' the header "MAC;Run" is one cell "mac;run", no
  // columns are found, and ';' is tried next.
  for (const char separator : separators) {
    // Records, not lines: a quoted cell (an error) may hold line breaks. A quote that is
    // never closed spoils its own line only: reading goes on with the next line.
    std::optional<size_t> column;
    bool header = true;
    std::string_view rest = text;
    // Each restart opens a new reader on what follows a line spoiled by an unclosed quote, keeping
    // the header already found.
    for (bool restart = true; restart;) {
      restart = false;
      text::CsvReader records(rest, separator);
      while (const std::optional<text::CsvRecord> record = records.Next()) {
        // Blank records are skipped even before the header, so blank leading lines never stand as
        // the header.
        if (Trimmed(record->text).empty()) continue;
        // An unclosed quote in the header itself is not skipped here; the header check below ends
        // this separator's attempt instead.
        if (record->problem == text::CsvRecord::Problem::kQuoteNotClosed && !header) {
          // The spoiled record's offset in `rest`; reading resumes after the first line feed that
          // follows its start, and stops when there is none.
          const size_t at = static_cast<size_t>(record->text.data() - rest.data());
          const size_t next = rest.find('\n', at);
          if (next == std::string_view::npos) break;
          rest.remove_prefix(next + 1);
          restart = true;
          break;
        }
        if (header) {
          header = false;
          if (record->problem != text::CsvRecord::Problem::kNone) break;
          std::vector<std::string> names;
          for (const text::CsvCell& cell : record->cells) {
            names.push_back(text::AsciiLowered(Trimmed(cell.value)));
          }
          const auto mac = std::find(names.begin(), names.end(), "mac");
          const auto run = std::find(names.begin(), names.end(), "run");
          // A header without both MAC and Run ends this separator's attempt; only the Run column's
          // position is kept.
          if (mac == names.end() || run == names.end()) break;
          column = static_cast<size_t>(run - names.begin());
          continue;
        }
        // Rows too short to reach the Run column are skipped.
        if (record->cells.size() <= *column) continue;
        if (const std::optional<int64_t> number = RunNumber(record->cells[*column].value)) {
          AddRun(read.runs, *number);
        }
      }
    }
    // A header with both columns settles the separator, even when no row names a run.
    if (column) return read;
    // `header` still true means no non-blank record was found at all: no problem and no runs.
    if (header) return read;  // no record at all
  }
  // Reached only when every separator found a header lacking MAC or Run.
  read.problem = "its first row names no MAC and Run columns";
  return read;
}

}  // namespace

std::optional<ReportFormat> ReportFormatOf(std::string_view path) {
  if (EndsWithIgnoringCase(path, ".json")) return ReportFormat::kJson;
  if (EndsWithIgnoringCase(path, ".csv")) return ReportFormat::kCsv;
  return std::nullopt;
}

std::string WriteReport(ReportFormat format, const std::vector<int64_t>& runs,
                        const std::vector<history::BenchPhone>& rows) {
  std::string out;
  if (format == ReportFormat::kCsv) {
    // The header and every row end in CR LF.
    out = std::string(kCsvHeader) + "\r\n";
    for (const history::BenchPhone& row : rows) {
      // UTF-8 throughout: the group as the inventory named it, the phone's Latin-1 texts
      // converted, and an error (which may quote either) read as UTF-8 where it is.
      const std::vector<std::string> cells = {row.mac,
                                              text::Utf8OrLatin1(row.group),
                                              row.time,
                                              row.result,
                                              row.step,
                                              text::Utf8OrLatin1(row.error),
                                              std::to_string(row.changed),
                                              text::Utf8FromLatin1(row.firmwareBefore),
                                              text::Utf8FromLatin1(row.firmwareAfter),
                                              row.firmwareAction,
                                              std::to_string(row.durationMs),
                                              std::to_string(row.run),
                                              row.port,
                                              JoinNames(row.rejected)};
      // Written with commas whatever separator a report read back used.
      for (size_t i = 0; i < cells.size(); ++i)
        out += (i == 0 ? "" : ",") + text::CsvCellText(cells[i]);
      out += "\r\n";
    }
    return out;
  }
  text::JsonWriter json(out);
  json.BeginObject();
  // The JSON report's format number is 1.
  json.Member("format", int64_t{1});
  json.Key("runs");
  json.BeginArray();
  for (const int64_t run : runs) json.Number(run);
  json.EndArray();
  json.Key("phones");
  json.BeginArray();
  for (const history::BenchPhone& row : rows) {
    json.BeginObject();
    json.Member("mac", row.mac);
    json.Member("group", row.group);
    json.Member("time", row.time);
    json.Member("result", row.result);
    json.Member("step", row.step);
    json.Member("error", row.error);
    json.Member("changed", int64_t{row.changed});
    json.MemberLatin1("firmware_before", row.firmwareBefore);
    json.MemberLatin1("firmware_after", row.firmwareAfter);
    json.Member("firmware", row.firmwareAction);
    json.Member("duration_ms", row.durationMs);
    json.Member("run", row.run);
    json.Member("port", row.port);
    json.Key("rejected");
    json.BeginArray();
    for (const std::string& name : row.rejected) json.String(name);
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  // A final LF after the JSON object.
  out += "\n";
  return out;
}

ReportRead ReadReport(ReportFormat format, std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  // Blank text, BOM aside, is a report without runs and without a problem, in either format.
  if (Trimmed(text).empty()) return {};
  return format == ReportFormat::kJson ? ReadJsonReport(text) : ReadCsvReport(text);
}

}  // namespace mivo::fleet
