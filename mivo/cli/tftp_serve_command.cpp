// mivo-cli tftp-serve: the utility's TFTP server on its own, until interrupted.

#include "cli/tftp_serve_command.h"

#include <iostream>
#include <optional>

#include "cli/exit_codes.h"
#include "cli/session.h"
#include "cli/tftp_serve.h"
#include "settings/regular_file.h"
#include "settings/settings_buffer.h"

namespace mivo::cli {

void SetupTftpServe(CLI::App& command, TftpServeOptions& options) {
  command.description(
      "Run the TFTP server alone until interrupted (SIGINT, SIGTERM). It answers only PEER, "
      "on one port for every transfer. Names containing .txt are read from the settings "
      "buffer; other names only when given with --file; a file written by the peer is saved "
      "to --receive. Listens on the local address that reaches PEER. Prints 'listening on "
      "PORT' first.");
  command.add_option("--port", options.port, "UDP port to listen on (0: any free port)")
      ->required();
  command.add_option("--peer", options.peer, "The one sender address answered (IPv4)")
      ->required()
      ->check(CLI::ValidIPV4);
  command
      .add_option("--file", options.files,
                  "A file the peer may read (repeatable); no other file is served")
      ->allow_extra_args(false);
  command
      .add_option("--settings", options.settingsFile,
                  "File whose text fills the settings buffer (at most 30719 bytes)")
      ->check(CLI::ExistingFile);
  command.add_option("--receive", options.receiveFile, "Where a received file is written");
  command.add_flag("--qt-event-loop", options.qtEventLoop,
                   "Serve from the Qt event loop, as mivo does (for tests and benchmarks)");
}

int RunTftpServe(const TftpServeOptions& options, Session& session) {
  static SettingsBuffer buffer;
  buffer.Clear();
  if (!options.settingsFile.empty()) {
    // A regular file only, read at most to what can count plus one byte to tell a file
    // that is too long: a FIFO or device must neither hang nor be read without bound.
    const std::optional<RegularFile> file = OpenRegularFile(options.settingsFile);
    std::string text;
    if (!file || !file->ReadAtMost(SettingsBuffer::kCapacity + 1, text)) {
      std::cerr << "cannot read " << options.settingsFile << " as a regular file" << std::endl;
      return kExitFile;
    }
    if (!buffer.Assign(text)) {
      std::cerr << options.settingsFile << ": does not fit the settings buffer (at most "
                << SettingsBuffer::kCapacity << " bytes)" << std::endl;
      return kExitFile;
    }
  }
  TftpServerOptions serve;
  serve.port = options.port;
  serve.peer = options.peer;
  serve.settings = buffer.Bytes();
  serve.receivePath = options.receiveFile;
  serve.files = options.files;
  serve.qtEventLoop = options.qtEventLoop;
  // The server's own loop needs no Qt event loop.
  if (serve.qtEventLoop) session.StartCoreApplication();
  return ServeTftp(serve, std::cout, std::cerr);
}

}  // namespace mivo::cli
