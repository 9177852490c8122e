#pragma once

#include <string_view>

namespace mivo::operations {
class LogHistory;
}  // namespace mivo::operations

namespace mivo::app {

class CSafeChanges;

// The administrator password, the log history and the record of safe changes as the
// program's windows reach them. GUI thread only; the password calls may show messages.
class AppAdmin {
 public:
  virtual ~AppAdmin() = default;

  // The administrator password over the machine-wide store (1 success, 0 after a message).
  virtual int SetAdminPassword(std::string_view password) = 0;
  virtual int CheckAdminPassword(std::string_view password) = 0;
  virtual operations::LogHistory& Log() = 0;
  // The history, the phone's known settings and the audit rows of safe changes.
  virtual CSafeChanges& SafeChanges() = 0;
};

}  // namespace mivo::app
