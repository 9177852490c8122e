#include "fleet/bench_report.h"

#include <algorithm>
#include <cctype>

#include "text/csv.h"
#include "text/eight_bit.h"
#include "text/json_reader.h"
#include "text/json_writer.h"

namespace mivo::fleet {
namespace {

constexpr std::string_view kCsvHeader =
    "MAC,Group,Time,Result,Step,Error,Changed,FirmwareBefore,FirmwareAfter,Firmware,DurationMs,"
    "Run";

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  return std::equal(
      end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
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
                                              std::to_string(row.run)};
      for (size_t i = 0; i < cells.size(); ++i) {
        out += (i == 0 ? "" : ",") + text::CsvCellText(cells[i]);
      }
      out += "\r\n";
    }
    return out;
  }
  text::JsonWriter json(out);
  json.BeginObject();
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
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  out += "\n";
  return out;
}

std::vector<int64_t> RunsOfReport(ReportFormat format, std::string_view report) {
  std::vector<int64_t> runs;
  auto add = [&runs](int64_t run) {
    if (run > 0 && std::find(runs.begin(), runs.end(), run) == runs.end()) runs.push_back(run);
  };
  if (format == ReportFormat::kJson) {
    std::string error;
    const std::optional<text::JsonValue> document = text::ParseJson(report, error);
    const text::JsonValue* list = document ? document->Find("runs") : nullptr;
    if (list == nullptr) return runs;
    for (const text::JsonValue& item : list->items) {
      if (const std::optional<int64_t> run = item.Integer()) add(*run);
    }
    return runs;
  }
  // Only the Run column is read back, digits or nothing: the ' a cell may have been given
  // for a spreadsheet never reaches a run number, and an error cell's line breaks stay
  // inside their record.
  text::CsvReader records(report, ',');
  bool header = true;
  while (const std::optional<text::CsvRecord> record = records.Next()) {
    if (header) {
      if (record->text != kCsvHeader) return runs;
      header = false;
      continue;
    }
    if (record->cells.size() != 12) continue;
    const std::string& cell = record->cells.back().value;
    if (!cell.empty() && std::all_of(cell.begin(), cell.end(),
                                     [](unsigned char c) { return std::isdigit(c) != 0; })) {
      add(std::stoll(cell));
    }
  }
  return runs;
}

}  // namespace mivo::fleet
