#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "link/link_endpoints.h"
#include "operations/connect_operation.h"

namespace mivo::cli {

struct PhoneLogin {
  link::LinkEndpoints endpoints;
  std::string user = "admin";  // "admin" or "user"
  std::string password;        // sent for "user"; admin logs in with the phone's own password
  // The USB link address setup run before connecting; ignored when the address was
  // overridden. 1 on success, 0 after its message.
  std::function<int()> setupUsbLinkAddress;
  int replyTimeoutMs = 10000;
};

// Connects, asks the mode, logs in, prints the phone's MAC and its three versions on out,
// logs out. Messages go to err. Needs a QCoreApplication. Returns an exit status of
// mivo-cli (kExitOk, kExitUsage, kExitNotConnected, kExitLoginRefused, kExitBootCode).
// `identity`, when given, receives what was printed (empty unless the login succeeded).
int ConnectToPhone(const PhoneLogin& options, std::ostream& out, std::ostream& err,
                   operations::PhoneIdentity* identity = nullptr);

}  // namespace mivo::cli
