#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace mivo::fleet {

// The MACs the ports of one bench hold and have handled. A MAC is provisioned on one port
// at a time: a cloned MAC, or a phone moved to another port while its export runs, never
// gets two exports at once. Safe to call from every port's thread.
class PortClaims {
 public:
  // Claims `mac` for `port`: nullopt when the port holds it now (also when it held it
  // already), else the label of the port that holds it.
  std::optional<std::string> Claim(const std::string& mac, const std::string& port);
  // Gives the claim up; nothing when `port` does not hold it.
  void Release(const std::string& mac, const std::string& port);

  // Notes that `mac` got a report row at `port`; the port of its first row of this run
  // when it had one before.
  std::optional<std::string> Handled(const std::string& mac, const std::string& port);

 private:
  std::mutex m_mutex;
  std::map<std::string, std::string> m_held;     // MAC -> port
  std::map<std::string, std::string> m_handled;  // MAC -> port of its first row
};

}  // namespace mivo::fleet
