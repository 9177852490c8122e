#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace mivo::history {

// One prepared statement of a connection, finalized with the object. A failure to
// prepare, bind or step is kept: ok() turns false, error() says why, and later calls
// do nothing, so a caller checks once after its last step.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Parameters are numbered from 1.
  Statement& Bind(int index, std::string_view text);  // as TEXT
  Statement& BindBlob(int index, std::string_view bytes);
  Statement& Bind(int index, int64_t value);
  Statement& BindNull(int index);

  // One step: true when it gave a row. false at the end, and on an error.
  bool Step();
  // Steps to the end; false on an error.
  bool Run();

  // Columns of the current row, numbered from 0.
  int64_t Integer(int column) const;
  std::string Text(int column) const;  // TEXT or BLOB bytes; empty for NULL
  bool IsNull(int column) const;

  bool ok() const { return m_ok; }
  const std::string& error() const { return m_error; }

 private:
  void Fail();

  sqlite3* m_db;
  sqlite3_stmt* m_statement = nullptr;
  bool m_ok = true;
  std::string m_error;
};

// Runs SQL without results (several statements allowed); false with `error` on failure.
bool Execute(sqlite3* db, const char* sql, std::string& error);

// BEGIN IMMEDIATE on construction (the write lock at once, so two writers wait for each
// other instead of failing half-way); ROLLBACK on destruction unless Commit succeeded.
class Transaction {
 public:
  explicit Transaction(sqlite3* db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool ok() const { return m_open; }
  const std::string& error() const { return m_error; }
  bool Commit();

 private:
  sqlite3* m_db;
  bool m_open = false;
  std::string m_error;
};

}  // namespace mivo::history
