/*
 * Validates a status server's listen address and token file, then decides for each request whether
 * it may be served. ParseListenAddress turns text into a host literal, a port and a loopback flag.
 * ReadTokenFile loads a token from a regular file that only the running user can read or write. An
 * AccessPolicy built from both wants the Bearer token when one is set. Without a token it accepts
 * only requests whose Host names the listen address, or a loopback name when it listens on
 * loopback. Failures come back as nullopt, with a sentence in the caller's error string.
 */
#include "status/access.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "text/ascii.h"

namespace mivo::status {
namespace {

// These bounds are checked after reading. The read buffer holds kMaxToken + 2 bytes, so a first
// line longer than kMaxToken is seen whole enough to be refused, not silently cut.
constexpr size_t kMinToken = 16;
constexpr size_t kMaxToken = 512;

// Loopback for 127.0.0.0/8 and ::1; nullopt for no address literal.
std::optional<bool> LoopbackLiteral(const std::string& host) {
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  in6_addr v6{};
  if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    return IN6_IS_ADDR_LOOPBACK(&v6) != 0;
  }
  return std::nullopt;
}

// Returns nullopt_t, which converts to any optional, so each failure in the callers is a single
// return statement.
std::nullopt_t Fail(std::string& error, std::string text) {
  error = std::move(text);
  return std::nullopt;
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& error) {
  std::string host = "127.0.0.1";
  std::string_view port = text;
  // rfind takes the last colon, so "[::1]:8080" splits into "[::1]" and "8080". With no colon the
  // whole text is the port and the host stays 127.0.0.1.
  if (const size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    std::string_view name = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
      name = name.substr(1, name.size() - 2);
      if (name.find(':') == std::string_view::npos) {
        return Fail(error, "\"" + std::string(text) + "\": brackets hold an IPv6 address only");
      }
    } else if (name.find(':') != std::string_view::npos) {
      // An unbracketed name with colons, such as "::1:8080", cannot be split reliably at its last
      // colon, so it is refused.
      return Fail(error, "\"" + std::string(text) +
                             "\": write an IPv6 address in brackets, "
                             "e.g. [::1]:8080");
    }
    // An empty name, as in ":8080", is kept here and then refused by LoopbackLiteral.
    host = text::EqualIgnoringAsciiCase(name, "localhost") ? "127.0.0.1" : std::string(name);
  }
  unsigned value = 0;
  const auto [end, problem] = std::from_chars(port.data(), port.data() + port.size(), value);
  // from_chars into unsigned refuses a sign, so "-1" fails. "80x" fails on end and 65536 on the
  // range check, while 0 passes.
  if (port.empty() || problem != std::errc() || end != port.data() + port.size() || value > 65535) {
    return Fail(error, "\"" + std::string(text) +
                           "\" has no port from 0 to 65535: write "
                           "ADDR:PORT or PORT");
  }
  // Only address literals pass, since no name lookup is done.
  const std::optional<bool> loopback = LoopbackLiteral(host);
  if (!loopback) {
    return Fail(error, "\"" + host +
                           "\" is no IP address (names other than localhost are not "
                           "looked up)");
  }
  return ListenAddress{host, static_cast<uint16_t>(value), *loopback};
}

std::optional<std::string> ReadTokenFile(const std::string& path, std::string& error) {
  const std::string name = "token file " + path;
  // Opening a FIFO would wait for a writer: look first; then check the file opened.
  struct stat named {};
  // A failing stat falls through to open, whose errno then names the problem.
  if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    return Fail(error, name + ": not a regular file");
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(error, name + ": " + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // The type is checked again on the descriptor, because the path may name a different file after
  // the stat above.
  if (::fstat(fd, &info) != 0) return Fail(error, name + ": " + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return Fail(error, name + ": not a regular file");
  if (info.st_uid != ::geteuid()) {
    return Fail(error, name + ": not owned by the user running the program");
  }
  // The mask 077 covers group and other bits: mode 0640 fails, while 0600 and 0400 pass.
  if ((info.st_mode & 077) != 0) {
    return Fail(error, name + ": others than its owner may read or write it; make it mode 0600");
  }
  std::string text(kMaxToken + 2, '\0');
  // A single read is made. An empty file gives got 0 and then fails the minimum length.
  const ssize_t got = ::read(fd, text.data(), text.size());
  if (got < 0) return Fail(error, name + ": " + std::strerror(errno));
  text.resize(static_cast<size_t>(got));
  // Only the first line is the token. A CR or LF ends it.
  const size_t end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  const bool printable = std::all_of(text.begin(), text.end(), [](char c) {
    // Space, control bytes, DEL and every byte of 0x80 or above are refused.
    return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7f;
  });
  // A 15-character token fails. A 600-character first line is read as 514 bytes with no line end,
  // and fails on the maximum.
  if (!printable || text.size() < kMinToken || text.size() > kMaxToken) {
    return Fail(error, name +
                           ": its first line must be a token of 16 to 512 printable "
                           "characters without blanks (e.g. head -c 24 /dev/urandom | "
                           "base64 > FILE)");
  }
  return text;
}

bool AccessPolicy::TokenMatches(std::string_view given) const {
  // An empty token means none is required, so anything matches.
  if (m_token.empty()) return true;
  // Every byte is compared, whatever differs first.
  unsigned char difference = given.size() == m_token.size() ? 0 : 1;
  for (size_t i = 0; i < m_token.size(); ++i) {
    const char other = i < given.size() ? given[i] : '\0';
    difference |= static_cast<unsigned char>(other ^ m_token[i]);
  }
  return difference == 0;
}

AccessPolicy::Verdict AccessPolicy::Check(std::optional<std::string_view> authorization,
                                          std::optional<std::string_view> host) const {
  // Without a token only the Host header decides, and an absent Host passes. With a token the Host
  // is not looked at.
  if (m_token.empty()) {
    return !host || HostIsOurs(*host) ? Verdict::kAllowed : Verdict::kWrongHost;
  }
  if (!authorization) return Verdict::kUnauthorized;
  std::string_view value = *authorization;
  constexpr std::string_view kScheme = "Bearer ";
  // The scheme matches ignoring case, so "bearer x" passes. A header of "Bearer " alone is
  // refused, and one of only spaces after it trims to an empty string that never matches a set
  // token.
  if (value.size() <= kScheme.size() ||
      !text::EqualIgnoringAsciiCase(value.substr(0, kScheme.size()), kScheme)) {
    return Verdict::kUnauthorized;
  }
  value.remove_prefix(kScheme.size());
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  return TokenMatches(value) ? Verdict::kAllowed : Verdict::kUnauthorized;
}

bool AccessPolicy::HostIsOurs(std::string_view host) const {
  const size_t colon = host.rfind(':');
  std::string_view name = host;
  std::string_view port;
  // A ']' after the last colon means that colon lies inside a bracketed IPv6 address. So "[::1]"
  // has no port, while "[::1]:8080" splits at its last colon.
  if (colon != std::string_view::npos && host.find(']', colon) == std::string_view::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
  }
  const std::string ours = std::to_string(m_listen.port);
  // A missing port means HTTP's 80. When listening on 8080, "localhost" fails and "localhost:8080"
  // passes. Ports compare as text, so "08080" fails.
  if (port.empty() ? m_listen.port != 80 : port != ours) return false;
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
    name = name.substr(1, name.size() - 2);
  }
  if (name == m_listen.host) return true;
  if (!m_listen.loopback) return false;
  return text::EqualIgnoringAsciiCase(name, "localhost") || name == "127.0.0.1" || name == "::1";
}

bool AccessPolicy::SameOrigin(std::optional<std::string_view> origin, std::string_view host) {
  if (!origin) return true;
  constexpr std::string_view kScheme = "http://";
  return origin->size() > kScheme.size() &&
         text::EqualIgnoringAsciiCase(origin->substr(0, kScheme.size()), kScheme) &&
         text::EqualIgnoringAsciiCase(origin->substr(kScheme.size()), host);
}

}  // namespace mivo::status
