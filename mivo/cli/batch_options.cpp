/*
 * Declares the batch options on a CLI11 command, then turns the parsed values into BatchOptions.
 * AddBatchOptions must run when the command is set up and ResolveBatchOptions after parsing.
 * Resolution fills options in order: endpoints, falling back to the environment, then user and
 * password, then a USB link-address setup that runs only when called, then the answer timeout, the
 * progress-bar choice and the timing and pause overrides. The first failure returns its status,
 * and later fields keep their earlier values.
 */
#include "cli/batch_options.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "cli/exit_codes.h"
#include "link/console_link_ui.h"
#include "link/nl/netlink_config.h"
#include "link/usb_link_address.h"

namespace mivo::cli {
namespace {

// A progress bar redraws its line of the error stream with carriage returns: it is for a
// person at a terminal that can show it, and not wanted where NO_COLOR asks for plain
// output (set and not empty).
bool ProgressBarsWanted() {
  // isatty returns 1 only when standard error is a terminal; a pipe or a file disables the bars.
  if (::isatty(STDERR_FILENO) != 1) return false;
  const char* noColor = std::getenv("NO_COLOR");
  if (noColor != nullptr && *noColor != '\0') return false;
  const char* term = std::getenv("TERM");
  // An unset TERM still allows bars; only the value "dumb" rules them out.
  return term == nullptr || std::string_view(term) != "dumb";
}

}  // namespace

void AddBatchOptions(CLI::App& command, WrittenBatchOptions& options) {
  // IsMember refuses any other user name at parse time, and capture_default_str shows the default
  // in help.
  command.add_option("--user", options.user, "User name: admin or user")
      ->check(CLI::IsMember({"admin", "user"}))
      ->capture_default_str();
  AddPasswordOptions(command, options.password,
                     "Password: for admin, checked against the stored administrator password "
                     "before anything is sent; for user, sent to the phone");
  command.add_flag("-y,--yes", options.yes,
                   "Answer the program's questions OK; without it a question stops the command");
  command
      .add_option("--answer-timeout", options.answerSeconds,
                  "Seconds the phone has for each sign of an operation (a transfer starting, "
                  "its confirmation) before the operation is given up with status 4; writing "
                  "a firmware image gets three times as long")
      ->check(CLI::Range(1, 3600))
      ->capture_default_str()
      ->type_name("SECONDS");
  command.add_option("--phone", options.endpoints.phoneAddress,
                     "Phone address (default 192.168.1.1, or MIVO_PHONE_ADDRESS)");
  command.add_option("--phone-port", options.endpoints.phonePort,
                     "Command channel TCP port (default 5001, or MIVO_PHONE_PORT)");
  command.add_option("--tftp-port", options.endpoints.tftpPort,
                     "TFTP port (default 69, or MIVO_TFTP_PORT)");
}

int ResolveBatchOptions(const WrittenBatchOptions& written, BatchOptions& options) {
  // A failure to resolve the endpoints comes back as a message, which is printed and turned into
  // the usage status.
  if (auto error = link::ResolveLinkEndpoints(written.endpoints, link::ProcessEnvironment,
                                              options.connect.endpoints)) {
    std::cerr << *error << std::endl;
    return kExitUsage;
  }
  options.connect.user = written.user;
  if (const int status = ResolvePassword(written.password, options.connect.password, std::cerr);
      status != kExitOk) {
    return status;
  }
  // Only a lambda is stored here: the netlink connection and the console UI are created when the
  // connect step calls it, not while the options are resolved.
  options.connect.setupUsbLinkAddress = [] {
    link::NetlinkConfig net;
    link::ConsoleLinkUi ui(std::cerr);
    return link::SetupUsbLinkAddress(net, ui);
  };
  options.yes = written.yes;
  options.answerSeconds = written.answerSeconds;
  options.showProgress = ProgressBarsWanted();
  const char* timing = std::getenv("MIVO_CLI_TIMING");
  // Timing is on for any non-empty value whose first character is not '0'. For example, "1" and
  // "yes" turn it on, while "0" and "01" leave it off.
  options.timing = timing != nullptr && *timing != '\0' && *timing != '0';
  // MIVO_CLI_PAUSE_MS: a phone stand-in takes its keep-alive at once, so tests may shorten
  // the link's pauses; anything but a number from 1 to 60000 keeps them.
  if (const char* pause = std::getenv("MIVO_CLI_PAUSE_MS")) {
    int ms = 0;
    const std::string_view text(pause);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    // The whole text must be a number: "250" is taken, but "250ms" fails the end check and " 250"
    // fails in from_chars. "0" and "60001" are out of range, and in each failing case pauseMs
    // keeps its earlier value.
    if (error == std::errc() && end == text.data() + text.size() && ms >= 1 && ms <= 60000) {
      options.pauseMs = ms;
    }
  }
  return kExitOk;
}

}  // namespace mivo::cli
