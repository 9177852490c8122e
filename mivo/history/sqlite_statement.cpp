/*
 * Wraps the SQLite C API so callers bind parameters and read columns by name and check for errors
 * once. Statement keeps its first failure (prepare, bind, step or an unknown name) in m_ok and
 * m_error, and every later call returns early once m_ok is false. Fail() without a message takes
 * the connection's error text and whether a lock caused it. Execute runs plain SQL, and
 * Transaction uses it for BEGIN IMMEDIATE, COMMIT and ROLLBACK. The expected order is: construct,
 * Bind, then Step or Run, read columns, then check ok().
 */
#include "history/sqlite_statement.h"

#include <sqlite3.h>

namespace mivo::history {
namespace {

// Extended result codes carry the primary code in their low byte, so for example
// SQLITE_BUSY_SNAPSHOT masks to SQLITE_BUSY.
bool IsBusy(int code) {
  const int primary = code & 0xFF;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

}  // namespace

// When prepare fails, m_statement stays null and the statement stays failed for good, since Reset
// returns early on a null statement.
Statement::Statement(sqlite3* db, std::string_view sql) : m_db(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr) !=
      SQLITE_OK) {
    Fail();
  }
}

// sqlite3_finalize accepts a null statement, so an object whose prepare failed needs no check
// here.
Statement::~Statement() { sqlite3_finalize(m_statement); }

void Statement::Reset() {
  if (m_statement == nullptr) return;
  sqlite3_reset(m_statement);
  sqlite3_clear_bindings(m_statement);
  m_ok = true;
  m_busy = false;
  m_error.clear();
}

// The first failure wins: a later one never overwrites the message or the busy flag.
void Statement::Fail() const {
  if (!m_ok) return;
  m_busy = IsBusy(sqlite3_extended_errcode(m_db));
  Fail(sqlite3_errmsg(m_db));
}

void Statement::Fail(std::string message) const {
  if (!m_ok) return;
  m_ok = false;
  m_error = std::move(message);
}

int Statement::Parameter(std::string_view name) {
  if (!m_ok) return 0;
  // The name includes its prefix as written in the SQL, such as ":mac". Index 0 means no such
  // parameter. A name used twice in the SQL has one index, so a single Bind fills every use.
  const int index = sqlite3_bind_parameter_index(m_statement, std::string(name).c_str());
  if (index == 0) Fail("the statement has no parameter " + std::string(name));
  return index;
}

// Column names are cached on the first read by name and then searched linearly. The name matched
// is the alias when the SQL gives one with AS.
int Statement::Column(std::string_view name) const {
  if (!m_ok) return -1;
  if (m_columns.empty()) {
    const int count = sqlite3_column_count(m_statement);
    for (int i = 0; i < count; ++i) m_columns.emplace_back(sqlite3_column_name(m_statement, i));
  }
  for (size_t i = 0; i < m_columns.size(); ++i) {
    if (m_columns[i] == name) return static_cast<int>(i);
  }
  Fail("the statement has no column " + std::string(name));
  return -1;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the string_view need not outlive the call.
Statement& Statement::Bind(std::string_view name, std::string_view text) {
  const int index = Parameter(name);
  if (m_ok && sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8) != SQLITE_OK) {
    Fail();
  }
  return *this;
}

Statement& Statement::BindBlob(std::string_view name, std::string_view bytes) {
  const int index = Parameter(name);
  if (m_ok && sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(),
                                  SQLITE_TRANSIENT) != SQLITE_OK) {
    Fail();
  }
  return *this;
}

Statement& Statement::Bind(std::string_view name, int64_t value) {
  const int index = Parameter(name);
  if (m_ok && sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK) Fail();
  return *this;
}

// An empty optional binds NULL, and a value goes through the int64_t overload.
Statement& Statement::Bind(std::string_view name, std::optional<int64_t> value) {
  if (value) return Bind(name, *value);
  const int index = Parameter(name);
  if (m_ok && sqlite3_bind_null(m_statement, index) != SQLITE_OK) Fail();
  return *this;
}

bool Statement::Step() {
  if (!m_ok) return false;
  const int status = sqlite3_step(m_statement);
  if (status == SQLITE_ROW) return true;
  // Any status other than a row or done, such as SQLITE_BUSY, fails the statement, so a later Step
  // returns false at once.
  if (status != SQLITE_DONE) Fail();
  return false;
}

// Any rows the statement yields are stepped past and discarded.
bool Statement::Run() {
  while (Step()) {
  }
  return m_ok;
}

int64_t Statement::Integer(std::string_view column) const {
  const int index = Column(column);
  // An unknown column gives 0 and marks the statement failed.
  return index < 0 ? 0 : sqlite3_column_int64(m_statement, index);
}

std::string Statement::Text(std::string_view column) const {
  const int index = Column(column);
  if (index < 0) return {};
  // Reading through sqlite3_column_blob gives the stored bytes without text conversion, so TEXT
  // and BLOB both come back whole, zero bytes included. NULL and empty values give "".
  const void* bytes = sqlite3_column_blob(m_statement, index);
  const int size = sqlite3_column_bytes(m_statement, index);
  if (bytes == nullptr || size <= 0) return {};
  return std::string(static_cast<const char*>(bytes), static_cast<size_t>(size));
}

std::optional<int64_t> Statement::OptionalInteger(std::string_view column) const {
  const int index = Column(column);
  if (index < 0 || sqlite3_column_type(m_statement, index) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(m_statement, index);
}

// The message from sqlite3_exec is preferred, with the connection's message as the fallback.
// sqlite3_free accepts null, so freeing needs no check.
bool Execute(sqlite3* db, const char* sql, std::string& error, bool* busy) {
  char* message = nullptr;
  const int status = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (status == SQLITE_OK) return true;
  error = message != nullptr ? message : sqlite3_errmsg(db);
  if (busy != nullptr) *busy = IsBusy(status);
  sqlite3_free(message);
  return false;
}

Transaction::Transaction(sqlite3* db) : m_db(db) {
  // When BEGIN fails, m_open stays false, so Commit returns false and the destructor issues no
  // ROLLBACK.
  m_open = Execute(db, "BEGIN IMMEDIATE", m_error, &m_busy);
}

Transaction::~Transaction() {
  if (!m_open) return;
  std::string ignored;
  // A destructor cannot report errors, so a failed rollback is dropped.
  Execute(m_db, "ROLLBACK", ignored);
}

bool Transaction::Commit() {
  if (!m_open) return false;
  // If COMMIT fails, m_open stays true, so the destructor still rolls back.
  if (!Execute(m_db, "COMMIT", m_error, &m_busy)) return false;
  m_open = false;
  return true;
}

}  // namespace mivo::history
