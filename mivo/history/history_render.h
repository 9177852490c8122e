#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "history/history_store.h"
#include "text/json_writer.h"

namespace mivo::history {

// Renderings of the history for mivo-cli: tables for a terminal (UTF-8, a header line,
// columns aligned, texts from the store with control characters escaped; nothing at all
// for an empty list) and JSON documents with "format": 1. Every text ends with LF.

// The phones: MAC, number of revisions, and time, operation and result of the last.
std::string RenderPhonesText(const std::vector<PhoneInfo>& phones);
// {"format": 1, "phones": [{"mac", "revisions", "last": revision}]}
std::string RenderPhonesJson(const std::vector<PhoneInfo>& phones);

// One phone's revisions: number, time, operation, result, user, host, firmware, bench run.
std::string RenderRevisionsText(const std::vector<RevisionInfo>& revisions);
// {"format": 1, "mac", "revisions": [{"number", "time", "user", "host", "operation",
// "result", "firmware", "bench_run" (a number or null)}]}
std::string RenderRevisionsJson(std::string_view mac, const std::vector<RevisionInfo>& revisions);

// Audit rows: time, MAC, operation, result, user, host, changed settings (by name).
std::string RenderAuditText(const std::vector<AuditEntry>& entries);
// {"format": 1, "entries": [{"id", "time", "user", "host", "mac", "operation", "result",
// "changed": [names]}]}
std::string RenderAuditJson(const std::vector<AuditEntry>& entries);

// The two renderings above a row at a time, for a log too long to hold (HistoryStore::
// ForEachAudit): the same bytes, in pieces. The table: every row measured first, then
// the header (nothing when no row was measured) and each row's line.
class AuditTextStream {
 public:
  AuditTextStream();
  void Measure(const AuditEntry& entry);
  std::string Header() const;
  std::string Line(const AuditEntry& entry) const;

 private:
  std::string Lined(const std::vector<std::string>& row) const;

  std::vector<size_t> m_widths;
  bool m_any = false;
};

// The JSON document: Begin, Entry for each row, End.
class AuditJsonStream {
 public:
  AuditJsonStream();
  AuditJsonStream(const AuditJsonStream&) = delete;
  AuditJsonStream& operator=(const AuditJsonStream&) = delete;
  std::string Begin();
  std::string Entry(const AuditEntry& entry);
  std::string End();

 private:
  std::string Take();

  std::string m_out;  // what the writer wrote since the last piece
  text::JsonWriter m_json;
};

}  // namespace mivo::history
