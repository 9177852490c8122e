/*
 * Turns the store's lists of phones, revisions and audit rows into aligned text tables or JSON
 * documents. Text cells pass through Cell, and column widths are counted in characters of the
 * converted cell, so padding matches what is printed. JSON output takes the raw stored strings and
 * leaves their escaping to JsonWriter. The audit renderings are built from AuditTextStream and
 * AuditJsonStream, so the whole-list functions and a caller streaming rows one at a time produce
 * the same bytes.
 */
#include "history/history_render.h"

#include <algorithm>

#include "text/eight_bit.h"
#include "text/json_writer.h"
#include "text/terminal.h"
#include "text/utf8.h"

namespace mivo::history {
namespace {

using text::JsonWriter;
using Row = std::vector<std::string>;

std::string Cell(std::string_view stored) {
  return text::EscapeForTerminal(text::Utf8OrLatin1(stored));
}

// Counts characters rather than bytes, so a cell holding multi-byte UTF-8 is padded by how wide it
// prints.
size_t Width(const std::string& cell) { return text::Utf8CharacterCount(cell); }

// Columns separated by two blanks, each as wide as its widest cell; the last column is
// not padded.
std::string Table(const Row& header, const std::vector<Row>& rows) {
  // An empty list prints nothing, not even the header.
  if (rows.empty()) return {};
  // Widths are sized by the header, so each row must have no more cells than the header.
  std::vector<size_t> widths(header.size(), 0);
  const auto measure = [&widths](const Row& row) {
    for (size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], Width(row[column]));
    }
  };
  measure(header);
  for (const Row& row : rows) measure(row);
  std::string out;
  const auto print = [&](const Row& row) {
    for (size_t column = 0; column < row.size(); ++column) {
      out += row[column];
      // Padding is the column's width minus this cell's, plus two: in a column 5 wide, "MAC" (3)
      // gets 4 blanks.
      if (column + 1 < row.size()) out.append(widths[column] - Width(row[column]) + 2, ' ');
    }
    out += '\n';
  };
  print(header);
  for (const Row& row : rows) print(row);
  return out;
}

// A revision not made by a bench run shows "-".
std::string BenchRunCell(const std::optional<int64_t>& run) {
  return run ? std::to_string(*run) : std::string("-");
}

// Escaped names joined by commas with no blank, or "-" for an empty list, so the cell is never
// blank.
std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ",") + Cell(name);
  return joined.empty() ? "-" : joined;
}

// Used by both the phones document (as "last") and the revisions document. The MAC is not written
// inside, since both documents put it outside this object. A missing bench run becomes JSON null.
void WriteRevision(JsonWriter& json, const RevisionInfo& revision) {
  json.BeginObject();
  json.Member("number", static_cast<int64_t>(revision.number));
  json.Member("time", revision.stamp.time);
  json.Member("user", revision.stamp.user);
  json.Member("host", revision.stamp.host);
  json.Member("operation", revision.operation);
  json.Member("result", revision.result);
  json.Member("firmware", revision.firmware);
  json.Key("bench_run");
  if (revision.benchRun) {
    json.Number(*revision.benchRun);
  } else {
    json.Null();
  }
  json.EndObject();
}

}  // namespace

std::string RenderPhonesText(const std::vector<PhoneInfo>& phones) {
  std::vector<Row> rows;
  for (const PhoneInfo& phone : phones) {
    rows.push_back({Cell(phone.mac), std::to_string(phone.revisions), Cell(phone.last.stamp.time),
                    Cell(phone.last.operation), Cell(phone.last.result)});
  }
  return Table({"MAC", "REVISIONS", "LAST (UTC)", "OPERATION", "RESULT"}, rows);
}

std::string RenderPhonesJson(const std::vector<PhoneInfo>& phones) {
  std::string out;
  JsonWriter json(out);
  json.BeginObject();
  json.Member("format", 1);
  json.Key("phones");
  json.BeginArray();
  for (const PhoneInfo& phone : phones) {
    json.BeginObject();
    json.Member("mac", phone.mac);
    json.Member("revisions", static_cast<int64_t>(phone.revisions));
    json.Key("last");
    WriteRevision(json, phone.last);
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  // The added newline makes the document end with LF, like every rendering here.
  return out + "\n";
}

std::string RenderRevisionsText(const std::vector<RevisionInfo>& revisions) {
  std::vector<Row> rows;
  for (const RevisionInfo& revision : revisions) {
    rows.push_back({std::to_string(revision.number), Cell(revision.stamp.time),
                    Cell(revision.operation), Cell(revision.result), Cell(revision.stamp.user),
                    Cell(revision.stamp.host), Cell(revision.firmware),
                    BenchRunCell(revision.benchRun)});
  }
  return Table({"N", "TIME (UTC)", "OPERATION", "RESULT", "USER", "HOST", "FIRMWARE", "BENCH RUN"},
               rows);
}

std::string RenderRevisionsJson(std::string_view mac, const std::vector<RevisionInfo>& revisions) {
  std::string out;
  JsonWriter json(out);
  json.BeginObject();
  json.Member("format", 1);
  json.Member("mac", mac);
  json.Key("revisions");
  json.BeginArray();
  for (const RevisionInfo& revision : revisions) WriteRevision(json, revision);
  json.EndArray();
  json.EndObject();
  return out + "\n";
}

namespace {

const Row kAuditHeader = {"TIME (UTC)", "MAC", "OPERATION", "RESULT", "USER", "HOST", "CHANGED"};

Row AuditRow(const AuditEntry& entry) {
  // Rows for the utility itself have an empty MAC, shown as "-".
  return {Cell(entry.stamp.time), entry.mac.empty() ? "-" : Cell(entry.mac),
          Cell(entry.operation),  Cell(entry.result),
          Cell(entry.stamp.user), Cell(entry.stamp.host),
          Joined(entry.changed)};
}

}  // namespace

// Widths start at the header titles, so the header always fits its columns.
AuditTextStream::AuditTextStream() {
  for (const std::string& title : kAuditHeader) m_widths.push_back(Width(title));
}

void AuditTextStream::Measure(const AuditEntry& entry) {
  // Any measured row makes Header non-empty, matching Table's rule of printing nothing for an
  // empty list.
  m_any = true;
  const Row row = AuditRow(entry);
  for (size_t column = 0; column < row.size(); ++column) {
    m_widths[column] = std::max(m_widths[column], Width(row[column]));
  }
}

std::string AuditTextStream::Lined(const std::vector<std::string>& row) const {
  std::string out;
  for (size_t column = 0; column < row.size(); ++column) {
    out += row[column];
    const size_t width = Width(row[column]);
    // A row added after the measuring may be wider: it keeps two blanks at least.
    if (column + 1 < row.size()) out.append(std::max(m_widths[column], width) - width + 2, ' ');
  }
  return out + '\n';
}

std::string AuditTextStream::Header() const { return m_any ? Lined(kAuditHeader) : std::string(); }

std::string AuditTextStream::Line(const AuditEntry& entry) const { return Lined(AuditRow(entry)); }

// m_json is bound to m_out, which is declared before it and so already exists when the writer is
// built. This binding to this object's string is why copying is deleted.
AuditJsonStream::AuditJsonStream() : m_json(m_out) {}

std::string AuditJsonStream::Begin() {
  m_json.BeginObject();
  m_json.Member("format", 1);
  m_json.Key("entries");
  m_json.BeginArray();
  return Take();
}

// Returns only the bytes this entry added, because Begin or the previous Entry emptied m_out
// through Take.
std::string AuditJsonStream::Entry(const AuditEntry& entry) {
  m_json.BeginObject();
  m_json.Member("id", entry.id);
  m_json.Member("time", entry.stamp.time);
  m_json.Member("user", entry.stamp.user);
  m_json.Member("host", entry.stamp.host);
  m_json.Member("mac", entry.mac);
  m_json.Member("operation", entry.operation);
  m_json.Member("result", entry.result);
  m_json.Key("changed");
  m_json.BeginArray();
  for (const std::string& name : entry.changed) m_json.String(name);
  m_json.EndArray();
  m_json.EndObject();
  return Take();
}

std::string AuditJsonStream::End() {
  m_json.EndArray();
  m_json.EndObject();
  m_out += '\n';
  return Take();
}

// Swapping leaves m_out empty for the next piece while m_json stays bound to that same, now empty,
// string.
std::string AuditJsonStream::Take() {
  std::string piece;
  piece.swap(m_out);
  return piece;
}

// Two passes, as a streaming caller must make: every row is measured before any line is produced,
// because a later row can widen a column.
std::string RenderAuditText(const std::vector<AuditEntry>& entries) {
  AuditTextStream table;
  for (const AuditEntry& entry : entries) table.Measure(entry);
  std::string out = table.Header();
  for (const AuditEntry& entry : entries) out += table.Line(entry);
  return out;
}

std::string RenderAuditJson(const std::vector<AuditEntry>& entries) {
  AuditJsonStream json;
  std::string out = json.Begin();
  for (const AuditEntry& entry : entries) out += json.Entry(entry);
  return out + json.End();
}

}  // namespace mivo::history
