/*
 * Fuzz checks for the JSON and CSV readers. Each entry parses the raw input, walks the result and
 * asserts properties through Require, which prints the broken invariant and aborts so that the
 * fuzzer records a crash. The JSON entry recurses over every value: it checks that strings and
 * names are UTF-8 and that each string comes back unchanged through JsonWriter and ParseJson. The
 * CSV entry reads records in order, tracks line numbers from the previous record's start, compares
 * one-line records with SplitCsvLine, and writes every good record back with CsvCellText to read
 * it again.
 */
#include "text/fuzz/fuzz_entries.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "text/csv.h"
#include "text/json_reader.h"
#include "text/json_writer.h"
#include "text/utf8.h"

namespace mivo::text::fuzz {
namespace {

// Aborts rather than returns, so later checks may rely on every earlier condition having held.
void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// Writes `text` as a member name and as a string; both must read back unchanged.
void CheckWritesBack(const std::string& text) {
  std::string out;
  JsonWriter json(out);
  json.BeginObject();
  json.Member(text, text);
  json.EndObject();
  std::string error;
  const std::optional<JsonValue> back = ParseJson(out, error);
  // Reached only when the abort above did not fire, so the dereference of back on the next line is
  // only done after the check has passed.
  Require(back && back->members.size() == 1, "a written document parses");
  Require(back->members[0].name == text && back->members[0].value.text == text,
          "a written string reads back as the same text");
}

// Recurses through arrays and objects alike, so every string at any depth is checked and written
// back once.
void CheckStrings(const JsonValue& value) {
  if (value.type == JsonValue::Type::kString) {
    Require(IsValidUtf8(value.text), "strings are UTF-8");
    CheckWritesBack(value.text);
  }
  for (const JsonValue& item : value.items) CheckStrings(item);
  for (const auto& [name, member] : value.members) {
    Require(IsValidUtf8(name), "member names are UTF-8");
    CheckStrings(member);
  }
}

// What CsvCellText writes for a cell, as a reader gets it back.
std::string AsWritten(const std::string& value) {
  // Mirrors the prefix rule the check expects: "-1" is read back as "'-1", while "a-1" and the
  // empty cell stay as they are.
  const bool prefixed =
      !value.empty() && std::string_view("=+-@\t\r").find(value.front()) != std::string_view::npos;
  return prefixed ? "'" + value : value;
}

}  // namespace

void ParseJsonEntry(const uint8_t* data, size_t size) {
  std::string error;
  const std::optional<JsonValue> value =
      ParseJson(std::string_view(reinterpret_cast<const char*>(data), size), error);
  // The parser must report a reason exactly when it returns nothing, and must never return a value
  // together with a message.
  Require(value.has_value() == error.empty(), "an error exactly when nothing parses");
  if (value) CheckStrings(*value);
}

void ReadCsvEntry(const uint8_t* data, size_t size) {
  if (size == 0) return;
  // The low bit of the first byte picks the separator, so the fuzzer can reach both with any text;
  // that byte is not part of the CSV.
  const char separator = (data[0] & 1) != 0 ? ';' : ',';
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  CsvReader reader(text, separator);
  std::size_t searched = 0;
  int line = 1;
  while (const std::optional<CsvRecord> record = reader.Next()) {
    // Record texts are views into the text, so their pointer difference is the record's offset.
    const std::size_t start = static_cast<std::size_t>(record->text.data() - text.data());
    Require(start >= searched && start + record->text.size() <= text.size(), "records in order");
    line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(searched),
                                        text.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
    Require(record->line == line, "a record's line follows the line ends before it");
    searched = start;
    if (record->problem != CsvRecord::Problem::kNone) {
      Require(record->cells.empty(), "a refused record has no cells");
      continue;
    }
    Require(!record->cells.empty(), "a record has a cell");
    // SplitCsvLine sees one line only, so only records without an LF inside a quoted cell are
    // compared with it.
    if (record->text.find('\n') == std::string_view::npos) {
      const auto cells = SplitCsvLine(record->text, separator);
      Require(cells && cells->size() == record->cells.size(), "one line splits alike");
      for (std::size_t i = 0; i < cells->size(); ++i) {
        Require((*cells)[i].value == record->cells[i].value, "one line splits alike");
      }
    }
    std::string written;
    for (std::size_t i = 0; i < record->cells.size(); ++i) {
      if (i > 0) written += separator;
      written += CsvCellText(record->cells[i].value, separator);
    }
    written += "\r\n";  // a record of one empty cell is an empty line, not no line
    CsvReader again(written, separator);
    const std::optional<CsvRecord> back = again.Next();
    // The written text must give exactly one record, with no problem and nothing after it.
    Require(back && back->problem == CsvRecord::Problem::kNone && !again.Next(),
            "a written record reads back as one record");
    Require(back->cells.size() == record->cells.size(), "a written record keeps its cells");
    for (std::size_t i = 0; i < back->cells.size(); ++i) {
      Require(back->cells[i].value == AsWritten(record->cells[i].value),
              "a written cell reads back as written");
    }
  }
}

}  // namespace mivo::text::fuzz
