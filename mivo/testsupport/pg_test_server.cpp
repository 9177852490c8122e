/*
 * Finds the PostgreSQL test server through a KEY=VALUE state file named by MIVO_TEST_PG_STATE,
 * read once and kept for the whole process. The other helpers build libpq connection strings over
 * its Unix socket from that state. RunAsSuperuser runs SQL and returns the error text, and
 * NewDatabase uses it to create a uniquely named database. When no server is found, TestServer
 * adds a gtest failure on each call and hands back an empty PgTestServer.
 */
#include "testsupport/pg_test_server.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace mivo::testsupport {
namespace {

std::optional<PgTestServer> ReadState() {
  const char* path = std::getenv("MIVO_TEST_PG_STATE");
  if (path == nullptr) return std::nullopt;
  std::ifstream file(path);
  PgTestServer server;
  std::string line;
  while (std::getline(file, line)) {
    const size_t equals = line.find('=');
    // Lines without '=' are skipped and unknown keys are ignored; a repeated key keeps its last
    // value.
    if (equals == std::string::npos) continue;
    const std::string name = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (name == "PGTEST_SOCKET") server.socket = value;
    if (name == "PGTEST_PORT") server.port = value;
    if (name == "PGTEST_TLS") server.tls = value;
  }
  // Socket and port are both required; tls may be absent.
  if (server.socket.empty() || server.port.empty()) return std::nullopt;
  return server;
}

}  // namespace

const PgTestServer& TestServer() {
  // The state file is read on the first call only, so later changes to it are not seen.
  static const std::optional<PgTestServer> server = ReadState();
  if (!server) {
    ADD_FAILURE() << "no PostgreSQL test server: MIVO_TEST_PG_STATE names no state file of "
                     "scripts/pg-test-server.sh (run these tests through ctest)";
    static const PgTestServer none;
    return none;
  }
  return *server;
}

std::string SocketLocation(const std::string& database, const std::string& user) {
  const PgTestServer& server = TestServer();
  // Socket "/tmp/pg", port "5433", database "d" and user "postgres" give "host=/tmp/pg port=5433
  // dbname=d user=postgres". libpq takes a host starting with '/' as a socket folder.
  return "host=" + server.socket + " port=" + server.port + " dbname=" + database + " user=" + user;
}

std::string RunAsSuperuser(const std::string& database, const std::string& sql) {
  PGconn* connection = PQconnectdb(SocketLocation(database).c_str());
  std::string error;
  // PQconnectdb returns a connection object even on failure, so PQfinish below runs in both cases.
  if (PQstatus(connection) != CONNECTION_OK) {
    error = PQerrorMessage(connection);
  } else {
    PGresult* result = PQexec(connection, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    // Both a command result and a row result count as success.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      error = PQresultErrorMessage(result);
    }
    PQclear(result);
  }
  PQfinish(connection);
  return error;
}

std::string NewDatabase(const std::string& prefix) {
  static std::atomic<int> counter{0};
  const std::string name =
      prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  const std::string error = RunAsSuperuser("postgres", "CREATE DATABASE " + name);
  // This is EXPECT, not ASSERT: the name is returned even when the creation failed.
  EXPECT_EQ(error, "") << "cannot create the test database " << name;
  return name;
}

}  // namespace mivo::testsupport
