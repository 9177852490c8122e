#include "cli/secrets_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

#include "changes/security_sources.h"
#include "settings/settings_buffer.h"
#include "text/terminal.h"

namespace mivo::cli {
namespace {

std::nullopt_t Refuse(const std::string& path, const std::string& why) {
  // `why` may quote a line of the file.
  std::cerr << "mivo-cli: secrets file " << text::EscapeForTerminal(path) << ": "
            << text::EscapeForTerminal(why) << "; nothing sent\n";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadOwnerOnlyFile(const std::string& path) {
  // Opening a FIFO would wait for a writer: look first. The checks below look at the file
  // opened, not at whatever the path names a moment later.
  struct stat named {};
  if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    return Refuse(path, "not a regular file");
  }
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rbe"), &std::fclose);
  if (!file) return Refuse(path, std::strerror(errno));
  struct stat info {};
  if (::fstat(::fileno(file.get()), &info) != 0) return Refuse(path, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return Refuse(path, "not a regular file");
  if (info.st_uid != ::geteuid()) return Refuse(path, "not owned by the user running mivo-cli");
  if ((info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return Refuse(path, std::string("others than its owner may read or write it (mode ") + mode +
                            "); make it mode 0600");
  }
  if (info.st_size >= static_cast<off_t>(kSettingsBufferSize)) {
    return Refuse(path, "30720 bytes or more");
  }
  std::string text(static_cast<size_t>(info.st_size), '\0');
  if (std::fread(text.data(), 1, text.size(), file.get()) != text.size()) {
    return Refuse(path, "cannot be read");
  }
  if (text.find('\0') != std::string::npos) return Refuse(path, "it holds a zero byte");
  return text;
}

std::optional<fleet::FleetSecrets> ReadSecretsFile(const std::string& path) {
  const std::optional<std::string> text = ReadOwnerOnlyFile(path);
  if (!text) return std::nullopt;
  std::string error;
  std::optional<fleet::FleetSecrets> secrets = fleet::FleetSecrets::Parse(*text, path, error);
  if (!secrets) {
    // The parser names the file at the start of its reason.
    std::cerr << "mivo-cli: secrets file " << text::EscapeForTerminal(error) << "; nothing sent\n";
  }
  return secrets;
}

}  // namespace mivo::cli
