// mivo-cli connect: reach the phone, log in, show its identity, log out.

#include "cli/connect_command.h"

#include <iostream>

#include "cli/connect_session.h"
#include "cli/exit_codes.h"
#include "cli/phone_audit.h"
#include "cli/session.h"
#include "link/console_link_ui.h"
#include "link/nl/netlink_config.h"
#include "link/usb_link_address.h"
#include "operations/audit_trail.h"

namespace mivo::cli {

void SetupConnect(CLI::App& command, ConnectOptions& options) {
  command.description(
      "Connect to the phone (after the USB link address setup unless --phone is given), ask "
      "its mode, log in, print its MAC address and its firmware, BSP and boot versions, and "
      "log out. Exit status: 0 done, 2 bad option, 3 the password file or standard input cannot "
      "be read, 4 not connected or link lost, 5 login refused, 6 phone in boot code mode.");
  command.add_option("--user", options.user, "User name: admin or user")
      ->check(CLI::IsMember({"admin", "user"}))
      ->capture_default_str();
  AddPasswordOptions(command, options.password,
                     "Password of 'user' (admin logs in with the phone's own password)");
  command.add_option("--phone", options.endpoints.phoneAddress,
                     "Phone address (default 192.168.1.1, or MIVO_PHONE_ADDRESS)");
  command.add_option("--phone-port", options.endpoints.phonePort,
                     "Command channel TCP port (default 5001, or MIVO_PHONE_PORT)");
  command.add_option("--tftp-port", options.endpoints.tftpPort,
                     "TFTP port (default 69, or MIVO_TFTP_PORT)");
}

int RunConnect(const ConnectOptions& options, Session& session) {
  PhoneLogin login;
  if (auto error = link::ResolveLinkEndpoints(options.endpoints, link::ProcessEnvironment,
                                              login.endpoints)) {
    std::cerr << *error << std::endl;
    return kExitUsage;
  }
  login.user = options.user;
  if (const int status = ResolvePassword(options.password, login.password, std::cerr);
      status != kExitOk) {
    return status;
  }
  login.setupUsbLinkAddress = [] {
    link::NetlinkConfig net;
    link::ConsoleLinkUi ui(std::cerr);
    return link::SetupUsbLinkAddress(net, ui);
  };
  session.StartCoreApplication();
  operations::PhoneIdentity identity;
  const int status = ConnectToPhone(login, std::cout, std::cerr, &identity);
  AuditBatchCommand(session, std::string(operations::audit::kLogin), status, identity);
  return status;
}

}  // namespace mivo::cli
