#include "history/sqlite_statement.h"

#include <sqlite3.h>

namespace mivo::history {

Statement::Statement(sqlite3* db, std::string_view sql) : m_db(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr) !=
      SQLITE_OK) {
    Fail();
  }
}

Statement::~Statement() { sqlite3_finalize(m_statement); }

void Statement::Fail() {
  if (!m_ok) return;
  m_ok = false;
  m_error = sqlite3_errmsg(m_db);
}

Statement& Statement::Bind(int index, std::string_view text) {
  if (m_ok && sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                  SQLITE_UTF8) != SQLITE_OK) {
    Fail();
  }
  return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
  if (m_ok && sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(),
                                  SQLITE_TRANSIENT) != SQLITE_OK) {
    Fail();
  }
  return *this;
}

Statement& Statement::Bind(int index, int64_t value) {
  if (m_ok && sqlite3_bind_int64(m_statement, index, value) != SQLITE_OK) Fail();
  return *this;
}

Statement& Statement::BindNull(int index) {
  if (m_ok && sqlite3_bind_null(m_statement, index) != SQLITE_OK) Fail();
  return *this;
}

bool Statement::Step() {
  if (!m_ok) return false;
  const int status = sqlite3_step(m_statement);
  if (status == SQLITE_ROW) return true;
  if (status != SQLITE_DONE) Fail();
  return false;
}

bool Statement::Run() {
  while (Step()) {
  }
  return m_ok;
}

int64_t Statement::Integer(int column) const { return sqlite3_column_int64(m_statement, column); }

std::string Statement::Text(int column) const {
  const void* bytes = sqlite3_column_blob(m_statement, column);
  const int size = sqlite3_column_bytes(m_statement, column);
  if (bytes == nullptr || size <= 0) return {};
  return std::string(static_cast<const char*>(bytes), static_cast<size_t>(size));
}

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

bool Execute(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  error = message != nullptr ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return false;
}

Transaction::Transaction(sqlite3* db) : m_db(db) {
  m_open = Execute(db, "BEGIN IMMEDIATE", m_error);
}

Transaction::~Transaction() {
  if (!m_open) return;
  std::string ignored;
  Execute(m_db, "ROLLBACK", ignored);
}

bool Transaction::Commit() {
  if (!m_open) return false;
  if (!Execute(m_db, "COMMIT", m_error)) return false;
  m_open = false;
  return true;
}

}  // namespace mivo::history
