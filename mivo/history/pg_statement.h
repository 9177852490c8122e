#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace mivo::history {

// One parameterised statement on a PostgreSQL connection, as Statement is for SQLite:
// parameters bound by their names in the SQL (":mac", sent to the server as $1, $2, ...;
// never spliced into the text), columns of the rows read by name. Run() sends it and
// keeps the rows; a failure is kept (ok(), error(), sqlState()), and later calls do
// nothing.
class PgStatement {
 public:
  PgStatement(PGconn* connection, std::string_view sql);
  ~PgStatement();
  PgStatement(const PgStatement&) = delete;
  PgStatement& operator=(const PgStatement&) = delete;

  PgStatement& Bind(std::string_view name, std::string_view text);
  PgStatement& Bind(std::string_view name, const char* text) {
    return Bind(name, std::string_view(text));
  }
  PgStatement& Bind(std::string_view name, const std::string& text) {
    return Bind(name, std::string_view(text));
  }
  PgStatement& BindBytes(std::string_view name, std::string_view bytes);  // bytea
  PgStatement& Bind(std::string_view name, int64_t value);
  PgStatement& Bind(std::string_view name, std::optional<int64_t> value);  // NULL when empty

  // Sends the statement; false on an error. Rows() then counts the rows it gave.
  bool Run();
  int Rows() const;
  int64_t Integer(int row, std::string_view column) const;
  std::optional<int64_t> OptionalInteger(int row, std::string_view column) const;
  std::string Text(int row, std::string_view column) const;   // empty for NULL
  std::string Bytes(int row, std::string_view column) const;  // a bytea column's bytes
  bool Boolean(int row, std::string_view column) const;
  // Rows changed by an INSERT, UPDATE or DELETE.
  int64_t Changed() const;

  bool ok() const { return m_ok; }
  const std::string& error() const { return m_error; }
  // The SQLSTATE of a failure the server reported ("23505" unique violation, ...).
  const std::string& sqlState() const { return m_sqlState; }

 private:
  int Parameter(std::string_view name);
  int Column(std::string_view name) const;
  void Fail(std::string message) const;

  PGconn* m_connection;
  std::string m_sql;  // with $N in place of the names
  std::vector<std::string> m_names;
  std::vector<std::optional<std::string>> m_values;
  std::vector<int> m_formats;
  PGresult* m_result = nullptr;
  mutable bool m_ok = true;
  mutable std::string m_error;
  std::string m_sqlState;
};

// Runs SQL without parameters (several statements allowed); false with `error`.
bool PgExecute(PGconn* connection, const std::string& sql, std::string& error);

}  // namespace mivo::history
