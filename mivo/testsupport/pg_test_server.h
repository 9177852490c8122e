#pragma once

#include <string>

namespace mivo::testsupport {

// The throwaway PostgreSQL server the CTest fixture started (scripts/pg-test-server.sh),
// found through $MIVO_TEST_PG_STATE. A test that finds none fails: these tests never
// pass without a server.
struct PgTestServer {
  std::string socket;  // the folder of its Unix socket
  std::string port;
  std::string tls;  // ca.crt, wrong-ca.crt
};
const PgTestServer& TestServer();  // adds a fatal failure when there is none

// A new empty database of its own for a test; its name.
std::string NewDatabase(const std::string& prefix);

// The location (libpq connection string) of `database` over the Unix socket as `user`.
std::string SocketLocation(const std::string& database, const std::string& user = "postgres");

// Runs SQL as the server's superuser in `database`; empty, or the server's error.
std::string RunAsSuperuser(const std::string& database, const std::string& sql);

}  // namespace mivo::testsupport
