#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace mivo::cli {

struct TftpServerOptions {
  std::uint16_t port = 69;         // 0: any free port
  std::string peer;                // the one sender address answered
  std::span<char> settings;        // the settings buffer answering ".txt" names
  std::string receivePath;         // where a received file is written; empty: not written
  std::vector<std::string> files;  // the files served besides the settings
  bool qtEventLoop = false;        // served from the Qt event loop, as the Qt program does
};

// Runs the TFTP server alone until SIGINT or SIGTERM, on a loop of its own or
// (qtEventLoop) on the Qt event loop as the Qt program does, which needs a
// QCoreApplication. Prints "listening on PORT" first on out, then one line per finished
// transfer; reports go to err. Returns 0 after an interrupt, 3 when a received file could
// not be written, 4 when the port cannot be bound.
int ServeTftp(const TftpServerOptions& options, std::ostream& out, std::ostream& err);

}  // namespace mivo::cli
