#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mivo::status {

// Where a status server listens.
struct ListenAddress {
  std::string host;  // an IPv4 or IPv6 address as written, without brackets
  uint16_t port = 0;
  bool loopback = false;  // 127.0.0.0/8 or ::1
};

// "ADDR:PORT", "[IPV6]:PORT", "localhost:PORT", or "PORT" alone for 127.0.0.1; PORT 0
// asks the system for a free one. nullopt with `error` (a sentence) for anything else:
// host names other than localhost are not looked up.
std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& error);

// The access token of a status server from FILE: a regular file owned by the user
// running the program that neither its group nor others may read or write; its first
// line, of 16 to 512 printable ASCII characters without blanks. nullopt with `error`
// (a sentence naming the file, never its contents) otherwise.
std::optional<std::string> ReadTokenFile(const std::string& path, std::string& error);

// Who may read a status server: the token when one is set, and, without one, only pages
// opened by a loopback name, so that a web site the operator visits cannot read the
// bench through a name of its own that points at 127.0.0.1.
class AccessPolicy {
 public:
  enum class Verdict {
    kAllowed,
    kUnauthorized,  // 401: the token is set and the request lacks it
    kWrongHost,     // 421: no token, and the request names a host that is not ours
  };

  // `token` empty: none. `listen` is where the server listens, with the port it got.
  AccessPolicy(std::string token, ListenAddress listen)
      : m_token(std::move(token)), m_listen(std::move(listen)) {}

  bool tokenRequired() const { return !m_token.empty(); }

  // A request with the given Authorization and Host headers (nullopt: absent).
  Verdict Check(std::optional<std::string_view> authorization,
                std::optional<std::string_view> host) const;
  // The page's own files hold no data: without a token they are served to requests
  // addressed to us, with one to everybody (the page then asks for the token).
  bool PageAllowed(std::optional<std::string_view> host) const {
    return !m_token.empty() || !host || HostIsOurs(*host);
  }
  // The token a page sent on its event connection.
  bool TokenMatches(std::string_view given) const;
  // A browser's WebSocket must come from a page of this server: its Origin, when it has
  // one, is http:// and the Host it connected to.
  static bool SameOrigin(std::optional<std::string_view> origin, std::string_view host);

 private:
  bool HostIsOurs(std::string_view host) const;

  std::string m_token;
  ListenAddress m_listen;
};

}  // namespace mivo::status
