/*
 * Wraps libpq for parameterized statements. The constructor rewrites ":name" placeholders into
 * "$N" and records the names; Bind and BindBytes fill values by name; Run executes with
 * PQexecParams and keeps the result for Text, Bytes, Integer, Boolean and Changed. The first error
 * is kept, whether from an unknown parameter, a failed run, a missing column or unreadable bytea.
 * After it, Run returns false and the readers return empty values. PgExecute runs plain SQL
 * without parameters.
 */
#include "history/pg_statement.h"

#include <libpq-fe.h>

#include <cstdlib>

namespace mivo::history {
namespace {

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

PgStatement::PgStatement(PGconn* connection, std::string_view sql) : m_connection(connection) {
  // ":name" becomes "$N"; "::type" casts and quoted text stay as they are.
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    // Quoted text or identifiers are copied whole up to the closing quote, so a colon inside them
    // is never taken as a parameter; an unclosed quote copies to the end. A doubled quote such as
    // 'it''s' is copied as two quoted pieces, which gives the same text.
    if (c == '\'' || c == '"') {
      const size_t end = sql.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? sql.size() : end + 1;
      m_sql.append(sql.substr(i, stop - i));
      i = stop - 1;
      continue;
    }
    if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
      m_sql += "::";
      ++i;
      continue;
    }
    if (c == ':' && i + 1 < sql.size() && IsNameCharacter(sql[i + 1])) {
      size_t end = i + 1;
      while (end < sql.size() && IsNameCharacter(sql[end])) ++end;
      const std::string name(sql.substr(i, end - i));
      size_t index = 0;
      while (index < m_names.size() && m_names[index] != name) ++index;
      // A repeated name reuses its number: ":a = :a OR :b" becomes "$1 = $1 OR $2".
      if (index == m_names.size()) m_names.push_back(name);
      m_sql += "$" + std::to_string(index + 1);
      i = end - 1;
      continue;
    }
    m_sql += c;
  }
  m_values.resize(m_names.size());
  // A parameter that is never bound stays nullopt and is sent as SQL NULL; format 0 means text.
  m_formats.assign(m_names.size(), 0);
}

PgStatement::~PgStatement() { PQclear(m_result); }

void PgStatement::Fail(std::string message) const {
  // Only the first failure is kept, so later errors cannot hide its cause.
  if (!m_ok) return;
  m_ok = false;
  m_error = std::move(message);
}

int PgStatement::Parameter(std::string_view name) {
  for (size_t i = 0; i < m_names.size(); ++i) {
    if (m_names[i] == name) return static_cast<int>(i);
  }
  Fail("the statement has no parameter " + std::string(name));
  return -1;
}

PgStatement& PgStatement::Bind(std::string_view name, std::string_view text) {
  const int index = Parameter(name);
  if (index >= 0) m_values[static_cast<size_t>(index)] = std::string(text);
  return *this;
}

PgStatement& PgStatement::BindBytes(std::string_view name, std::string_view bytes) {
  const int index = Parameter(name);
  if (index < 0) return *this;
  m_values[static_cast<size_t>(index)] = std::string(bytes);
  // Format 1 sends the bytes in binary form, so bytea values need no escaping and may contain zero
  // bytes.
  m_formats[static_cast<size_t>(index)] = 1;
  return *this;
}

PgStatement& PgStatement::Bind(std::string_view name, int64_t value) {
  return Bind(name, std::string_view(std::to_string(value)));
}

PgStatement& PgStatement::Bind(std::string_view name, std::optional<int64_t> value) {
  if (value) return Bind(name, *value);
  const int index = Parameter(name);
  if (index >= 0) m_values[static_cast<size_t>(index)].reset();
  return *this;
}

bool PgStatement::Run() {
  if (!m_ok) return false;
  std::vector<const char*> values;
  std::vector<int> lengths;
  for (const std::optional<std::string>& value : m_values) {
    values.push_back(value ? value->data() : nullptr);
    lengths.push_back(value ? static_cast<int>(value->size()) : 0);
  }
  // The previous result is freed so that the same statement can run again.
  PQclear(m_result);
  m_result = PQexecParams(m_connection, m_sql.c_str(), static_cast<int>(values.size()), nullptr,
                          values.data(), lengths.data(), m_formats.data(), 0);
  const ExecStatusType status = PQresultStatus(m_result);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
  // If libpq could not build a result, m_result is null; PQresultStatus then reports a fatal
  // error, and the connection's message is used instead.
  if (const char* state = PQresultErrorField(m_result, PG_DIAG_SQLSTATE)) m_sqlState = state;
  std::string message = m_result != nullptr ? PQresultErrorMessage(m_result) : "";
  if (message.empty()) message = PQerrorMessage(m_connection);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  Fail(message);
  return false;
}

int PgStatement::Rows() const { return m_ok && m_result != nullptr ? PQntuples(m_result) : 0; }

int PgStatement::Column(std::string_view name) const {
  if (!m_ok || m_result == nullptr) return -1;
  // Quoting the name makes PQfnumber match it exactly instead of folding it to lower case.
  const int index = PQfnumber(m_result, ("\"" + std::string(name) + "\"").c_str());
  if (index < 0) Fail("the statement has no column " + std::string(name));
  return index;
}

std::string PgStatement::Text(int row, std::string_view column) const {
  const int index = Column(column);
  if (index < 0 || row >= Rows() || PQgetisnull(m_result, row, index)) return {};
  return std::string(PQgetvalue(m_result, row, index),
                     static_cast<size_t>(PQgetlength(m_result, row, index)));
}

std::string PgStatement::Bytes(int row, std::string_view column) const {
  const int index = Column(column);
  if (index < 0 || row >= Rows() || PQgetisnull(m_result, row, index)) return {};
  size_t size = 0;
  // Results come back in text format, so bytea arrives escaped and must be unescaped here.
  unsigned char* bytes = PQunescapeBytea(
      reinterpret_cast<const unsigned char*>(PQgetvalue(m_result, row, index)), &size);
  if (bytes == nullptr) {
    Fail("a bytea column could not be read");
    return {};
  }
  std::string result(reinterpret_cast<const char*>(bytes), size);
  PQfreemem(bytes);
  return result;
}

int64_t PgStatement::Integer(int row, std::string_view column) const {
  const std::string text = Text(row, column);
  // Null, missing or non-numeric values read as 0.
  return text.empty() ? 0 : std::strtoll(text.c_str(), nullptr, 10);
}

std::optional<int64_t> PgStatement::OptionalInteger(int row, std::string_view column) const {
  const int index = Column(column);
  if (index < 0 || row >= Rows() || PQgetisnull(m_result, row, index)) return std::nullopt;
  return Integer(row, column);
}

bool PgStatement::Boolean(int row, std::string_view column) const {
  // PostgreSQL writes boolean true as "t" in text form, so false, null and a missing column all
  // read as false.
  return Text(row, column) == "t";
}

int64_t PgStatement::Changed() const {
  if (!m_ok || m_result == nullptr) return 0;
  const char* count = PQcmdTuples(m_result);
  // PQcmdTuples gives an empty string for commands that report no count, which is read here as 0.
  return count == nullptr || *count == '\0' ? 0 : std::strtoll(count, nullptr, 10);
}

bool PgExecute(PGconn* connection, const std::string& sql, std::string& error) {
  PGresult* result = PQexec(connection, sql.c_str());
  const ExecStatusType status = PQresultStatus(result);
  const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  if (!ok) {
    error = result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(connection);
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
  }
  PQclear(result);
  return ok;
}

}  // namespace mivo::history
