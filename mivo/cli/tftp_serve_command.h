#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace mivo::cli {

class Session;

// tftp-serve --port P --peer ADDR [--settings FILE] [--receive FILE] [--file F]...: the TFTP
// server alone until interrupted.
struct TftpServeOptions {
  std::uint16_t port = 0;
  std::string peer;
  std::string settingsFile;
  std::string receiveFile;
  std::vector<std::string> files;
  bool qtEventLoop = false;
};

void SetupTftpServe(CLI::App& command, TftpServeOptions& options);
int RunTftpServe(const TftpServeOptions& options, Session& session);

}  // namespace mivo::cli
