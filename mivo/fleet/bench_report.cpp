#include "fleet/bench_report.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "changes/json_reader.h"
#include "changes/json_writer.h"

namespace mivo::fleet {
namespace {

constexpr std::string_view kCsvHeader =
    "MAC,Group,Time,Result,Step,Error,Changed,FirmwareBefore,FirmwareAfter,Firmware,DurationMs,"
    "Run,Port,Rejected";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string CsvCell(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : " ") + name;
  return joined;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  return std::equal(
      end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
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

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The cells of one line split at `separator` outside quotes ("" inside quotes is one
// quote); nullopt when a quote is not closed.
std::optional<std::vector<std::string>> SplitCells(std::string_view line, char separator) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c != '"') {
        cells.back() += c;
      } else if (i + 1 < line.size() && line[i + 1] == '"') {
        cells.back() += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  if (quoted) return std::nullopt;
  return cells;
}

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
  if (std::find(runs.begin(), runs.end(), run) == runs.end()) runs.push_back(run);
}

// The lines of a text, without their line ends.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t position = 0;
  while (position < text.size()) {
    const size_t end = std::min(text.find('\n', position), text.size());
    std::string_view line = text.substr(position, end - position);
    position = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

ReportRead ReadJsonReport(std::string_view text) {
  ReportRead read;
  std::string error;
  const std::optional<changes::JsonValue> document = changes::ParseJson(text, error);
  const changes::JsonValue* list = document ? document->Find("runs") : nullptr;
  if (list == nullptr) {
    read.problem = document ? "it is JSON without \"runs\"" : "it is no JSON: " + error;
    return read;
  }
  for (const changes::JsonValue& item : list->items) {
    const std::optional<int64_t> run = item.Integer();
    if (run && *run > 0) AddRun(read.runs, *run);
  }
  return read;
}

ReportRead ReadCsvReport(std::string_view text) {
  ReportRead read;
  std::vector<std::string_view> lines = Lines(text);
  std::erase_if(lines, [](std::string_view line) { return Trimmed(line).empty(); });
  if (lines.empty()) return read;
  std::string separators = ",;\t";
  if (Lowered(std::string(lines.front().substr(0, 4))) == "sep=" && lines.front().size() == 5) {
    separators = std::string(1, lines.front()[4]);
    lines.erase(lines.begin());
    if (lines.empty()) return read;
  }
  for (const char separator : separators) {
    const std::optional<std::vector<std::string>> header = SplitCells(lines.front(), separator);
    if (!header) continue;
    std::vector<std::string> names;
    for (const std::string& cell : *header) names.push_back(Lowered(Trimmed(cell)));
    const auto mac = std::find(names.begin(), names.end(), "mac");
    const auto run = std::find(names.begin(), names.end(), "run");
    if (mac == names.end() || run == names.end()) continue;
    const auto column = static_cast<size_t>(run - names.begin());
    for (size_t line = 1; line < lines.size(); ++line) {
      const std::optional<std::vector<std::string>> cells = SplitCells(lines[line], separator);
      if (!cells || cells->size() <= column) continue;
      if (const std::optional<int64_t> number = RunNumber((*cells)[column])) {
        AddRun(read.runs, *number);
      }
    }
    return read;
  }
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
    out = std::string(kCsvHeader) + "\r\n";
    for (const history::BenchPhone& row : rows) {
      const std::vector<std::string> cells = {row.mac,
                                              row.group,
                                              row.time,
                                              row.result,
                                              row.step,
                                              row.error,
                                              std::to_string(row.changed),
                                              row.firmwareBefore,
                                              row.firmwareAfter,
                                              row.firmwareAction,
                                              std::to_string(row.durationMs),
                                              std::to_string(row.run),
                                              row.port,
                                              JoinNames(row.rejected)};
      for (size_t i = 0; i < cells.size(); ++i) out += (i == 0 ? "" : ",") + CsvCell(cells[i]);
      out += "\r\n";
    }
    return out;
  }
  changes::JsonWriter json(out);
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
    json.MemberLatin1("group", row.group);
    json.Member("time", row.time);
    json.Member("result", row.result);
    json.Member("step", row.step);
    json.MemberLatin1("error", row.error);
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
  out += "\n";
  return out;
}

ReportRead ReadReport(ReportFormat format, std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  if (Trimmed(text).empty()) return {};
  return format == ReportFormat::kJson ? ReadJsonReport(text) : ReadCsvReport(text);
}

}  // namespace mivo::fleet
