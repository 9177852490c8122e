#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace mivo::history {

// One prepared statement of a connection, finalized with the object. Parameters are
// bound by their names in the SQL (":mac") and columns read by their names in the
// result ("mac", or the alias of an expression), so a statement's columns are named
// once, in its SQL. A failure to prepare, bind or step, a parameter or column name the
// statement does not have included, is kept: ok() turns false, error() says why, and
// later calls do nothing, so a caller checks once after its last step.
class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(std::string_view name, std::string_view text);  // as TEXT
  Statement& Bind(std::string_view name, const char* text) {
    return Bind(name, std::string_view(text));
  }
  Statement& Bind(std::string_view name, const std::string& text) {
    return Bind(name, std::string_view(text));
  }
  Statement& BindBlob(std::string_view name, std::string_view bytes);
  Statement& Bind(std::string_view name, int64_t value);
  Statement& Bind(std::string_view name, std::optional<int64_t> value);  // NULL when empty

  // One step: true when it gave a row. false at the end, and on an error.
  bool Step();
  // Back to before the first step, the bindings cleared and an earlier failure of a step
  // or a binding forgotten (a failure to prepare stays), for the statement's next use.
  // Ends the read the statement had begun.
  void Reset();
  // Steps to the end; false on an error.
  bool Run();

  // Columns of the current row.
  int64_t Integer(std::string_view column) const;
  std::string Text(std::string_view column) const;  // TEXT or BLOB bytes; empty for NULL
  std::optional<int64_t> OptionalInteger(std::string_view column) const;  // nullopt for NULL

  bool ok() const { return m_ok; }
  const std::string& error() const { return m_error; }
  // The failure was another connection's lock (SQLITE_BUSY or SQLITE_LOCKED).
  bool busy() const { return m_busy; }

 private:
  int Parameter(std::string_view name);
  int Column(std::string_view name) const;
  void Fail() const;
  void Fail(std::string message) const;

  sqlite3* m_db;
  sqlite3_stmt* m_statement = nullptr;
  mutable std::vector<std::string> m_columns;  // filled on the first read by name
  mutable bool m_ok = true;
  mutable bool m_busy = false;
  mutable std::string m_error;
};

// Runs SQL without parameters or results (several statements allowed); false with
// `error` on failure, and `busy` set when the failure was another connection's lock.
bool Execute(sqlite3* db, const char* sql, std::string& error, bool* busy = nullptr);

// BEGIN IMMEDIATE on construction (the write lock at once, so two writers wait for each
// other, up to the connection's busy timeout, instead of failing half-way); ROLLBACK on
// destruction unless Commit succeeded.
class Transaction {
 public:
  explicit Transaction(sqlite3* db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool ok() const { return m_open; }
  const std::string& error() const { return m_error; }
  bool busy() const { return m_busy; }
  bool Commit();

 private:
  sqlite3* m_db;
  bool m_open = false;
  bool m_busy = false;
  std::string m_error;
};

}  // namespace mivo::history
