/*
 * Tests the status server's access rules: parsing a listen address and deciding whether it is
 * loopback, an AccessPolicy's verdict from the Authorization and Host headers, same-origin checks,
 * and reading the token file with its mode and content checks. Each case table runs under
 * SCOPED_TRACE, so a failure names its input.
 */
#include "status/access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/temp_folder.h"

namespace mivo::status {
namespace {

using Verdict = AccessPolicy::Verdict;

TEST(StatusAccess, ListenAddresses) {
  struct Case {
    std::string text;
    bool ok;
    std::string host;
    int port;
    bool loopback;
  };
  const Case cases[] = {
      {"8080", true, "127.0.0.1", 8080, true},
      {"127.0.0.1:0", true, "127.0.0.1", 0, true},
      {"127.1.2.3:9000", true, "127.1.2.3", 9000, true},
      {"localhost:9000", true, "127.0.0.1", 9000, true},
      {"[::1]:9000", true, "::1", 9000, true},
      {"0.0.0.0:9000", true, "0.0.0.0", 9000, false},
      {"10.1.2.3:9000", true, "10.1.2.3", 9000, false},
      {"[::]:9000", true, "::", 9000, false},
      {"::1:9000", false, "", 0, false},
      {"[10.1.2.3]:9000", false, "", 0, false},
      {"bench.example:9000", false, "", 0, false},
      {"127.0.0.1:65536", false, "", 0, false},
      {"127.0.0.1:", false, "", 0, false},
      {"127.0.0.1:80x", false, "", 0, false},
      {"", false, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<ListenAddress> address = ParseListenAddress(c.text, error);
    ASSERT_EQ(address.has_value(), c.ok) << error;
    if (!c.ok) {
      // A refused address must always explain itself in `error`.
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
    EXPECT_EQ(address->loopback, c.loopback);
  }
}

TEST(StatusAccess, TokenAndHostDecideWhoReads) {
  const std::string token = "s3cr3t-t0ken-of-the-bench";
  // An empty token with a loopback address checks only the Host header; the guarded policy binds a
  // non-loopback address and demands the token.
  const AccessPolicy loopback("", {"127.0.0.1", 8080, true});
  const AccessPolicy guarded(token, {"10.1.2.3", 8080, false});
  struct Case {
    const AccessPolicy* policy;
    std::optional<std::string_view> authorization;
    std::optional<std::string_view> host;
    Verdict verdict;
  };
  const std::string bearer = "Bearer " + token;
  const std::string lower = "bearer " + token;
  // Loopback accepts its own address under any loopback spelling, or no Host at all, but refuses
  // another host, another port or a missing port. Guarded refuses a token one character short or
  // long and other schemes, accepts the scheme word in lower case, and then accepts any Host.
  const Case cases[] = {
      {&loopback, std::nullopt, "127.0.0.1:8080", Verdict::kAllowed},
      {&loopback, std::nullopt, "localhost:8080", Verdict::kAllowed},
      {&loopback, std::nullopt, "[::1]:8080", Verdict::kAllowed},
      {&loopback, std::nullopt, std::nullopt, Verdict::kAllowed},
      {&loopback, std::nullopt, "attacker.example:8080", Verdict::kWrongHost},
      {&loopback, std::nullopt, "127.0.0.1:9999", Verdict::kWrongHost},
      {&loopback, std::nullopt, "127.0.0.1", Verdict::kWrongHost},
      {&guarded, std::nullopt, "10.1.2.3:8080", Verdict::kUnauthorized},
      {&guarded, "Bearer", "10.1.2.3:8080", Verdict::kUnauthorized},
      {&guarded, "Bearer s3cr3t-t0ken-of-the-benc", "10.1.2.3:8080", Verdict::kUnauthorized},
      {&guarded, "Bearer s3cr3t-t0ken-of-the-benchX", "10.1.2.3:8080", Verdict::kUnauthorized},
      {&guarded, "Basic czNjcjN0", "10.1.2.3:8080", Verdict::kUnauthorized},
      {&guarded, bearer, "10.1.2.3:8080", Verdict::kAllowed},
      {&guarded, lower, "bench.example:8080", Verdict::kAllowed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.authorization.value_or("-")) + " @ " +
                 std::string(c.host.value_or("-")));
    EXPECT_EQ(c.policy->Check(c.authorization, c.host), c.verdict);
  }
  EXPECT_TRUE(guarded.TokenMatches(token));
  EXPECT_FALSE(guarded.TokenMatches(""));
  // No Origin passes; a given Origin must match the Host, and the literal "null" never does.
  EXPECT_TRUE(AccessPolicy::SameOrigin(std::nullopt, "127.0.0.1:8080"));
  EXPECT_TRUE(AccessPolicy::SameOrigin("http://127.0.0.1:8080", "127.0.0.1:8080"));
  EXPECT_FALSE(AccessPolicy::SameOrigin("http://attacker.example", "127.0.0.1:8080"));
  EXPECT_FALSE(AccessPolicy::SameOrigin("null", "127.0.0.1:8080"));
}

TEST(StatusAccess, TokenFileIsTheOwnersAlone) {
  testsupport::TempFolder folder;
  // Only the first line is the token; what follows the newline is ignored.
  const std::string good = folder.Write("token", "abcdefghijklmnop0123\nsecond line\n");
  ::chmod(good.c_str(), 0600);
  std::string error;
  EXPECT_EQ(ReadTokenFile(good, error), "abcdefghijklmnop0123") << error;

  struct Case {
    std::string name;
    std::string text;
    mode_t mode;
    std::string says;
  };
  // Any group or other permission bit fails naming mode 0600. A token that is too short, holds a
  // blank or is empty fails naming the 16 to 512 range.
  const Case cases[] = {
      {"open", "abcdefghijklmnop0123\n", 0644, "mode 0600"},
      {"group", "abcdefghijklmnop0123\n", 0620, "mode 0600"},
      {"short", "tooshort\n", 0600, "16 to 512"},
      {"blank", "abcdefgh ijklmnop0123\n", 0600, "16 to 512"},
      {"empty", "", 0600, "16 to 512"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.Write(c.name, c.text);
    ::chmod(path.c_str(), c.mode);
    error.clear();
    EXPECT_FALSE(ReadTokenFile(path, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find("abcdefgh"), std::string::npos) << "never the token itself";
  }
  const std::string fifo = folder.Path("fifo");
  // A FIFO with mode 0600 is still refused because it is not a regular file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadTokenFile(fifo, error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos);
  EXPECT_FALSE(ReadTokenFile(folder.Path("missing"), error));
}

}  // namespace
}  // namespace mivo::status
