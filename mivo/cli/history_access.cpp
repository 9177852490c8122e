/*
 * Small helpers shared by the history commands: opening a store, reading a MAC argument, writing
 * data to standard output and reporting store errors. Each prints its own message, with outside
 * text escaped for the terminal.
 */
#include "cli/history_access.h"

#include <iostream>

#include "cli/exit_codes.h"
#include "cli/output.h"
#include "text/terminal.h"

namespace mivo::cli {

std::unique_ptr<history::HistoryStore> OpenHistory(const std::string& location, StoreOpener open) {
  auto store = open(location);
  if (!store) {
    std::cerr << "mivo-cli: " << text::EscapeForTerminal(store.error()) << '\n';
    return nullptr;
  }
  return std::move(*store);
}

std::string MacArgument(std::string_view text) {
  std::optional<std::string> mac = history::NormalizeMac(text);
  if (!mac) {
    std::cerr << "mivo-cli: \"" << text::EscapeForTerminal(text)
              << "\" is no MAC address (12 hex digits, e.g. 02:00:00:00:58:37)\n";
    return {};
  }
  return *mac;
}

int PrintData(std::string_view text) {
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Success is judged by the state of standard output after the write, not by the write call
  // itself.
  return StandardOutputWritten() ? kExitOk : kExitFile;
}

int StoreFailure(std::string_view error) {
  std::cerr << "mivo-cli: " << text::EscapeForTerminal(error) << '\n';
  return kExitHistory;
}

}  // namespace mivo::cli
