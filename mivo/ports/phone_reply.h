#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace mivo {

// One reply line from the phone, read once when it arrives: the line itself (owned, so it
// outlives the receive buffer whatever the windows do meanwhile) and the command it
// confirms. Readers of the line's status or text still parse Line() (link/replies.h).
class PhoneReply {
 public:
  // Implicit, so that a line reads as a reply wherever one is expected.
  PhoneReply(std::string line) : m_line(std::move(line)) {  // NOLINT(google-explicit-constructor)
    constexpr std::string_view kConfirmation = "CNF ";
    const std::size_t at = m_line.find(kConfirmation);
    if (at == std::string::npos) return;
    const std::size_t start = at + kConfirmation.size();
    const std::size_t end = m_line.find_first_of(" \t", start);
    m_confirmed = m_line.substr(start, end == std::string::npos ? end : end - start);
  }
  PhoneReply(const char* line) : PhoneReply(std::string(line)) {}  // NOLINT

  const std::string& Line() const { return m_line; }
  // The word after the line's first "CNF " ("xx CNF login 0": "login"); empty when the line
  // confirms nothing.
  const std::string& Confirmed() const { return m_confirmed; }
  bool Confirms(std::string_view command) const {
    return !m_confirmed.empty() && m_confirmed == command;
  }

 private:
  std::string m_line;
  std::string m_confirmed;
};

}  // namespace mivo
