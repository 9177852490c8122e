/*
 * Reads files that may hold secrets and insists that each is a regular file owned by the effective
 * user with no group or other permission bits. OpenRegular opens the path and fills the stat of
 * the open descriptor, and OwnerOnlyProblem judges that stat. ReadOwnerOnlyFile refuses with a
 * message on any problem. ReadFileWithOwner only records the ownership problem and leaves the
 * refusal to its caller. ReadSecretsFile adds parsing into FleetSecrets on top of
 * ReadOwnerOnlyFile.
 */
#include "cli/secrets_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Returns std::nullopt_t so that one helper serves any optional return type; the path and the
// reason are both escaped before they reach the terminal.
std::nullopt_t Refuse(const std::string& path, const std::string& why) {
  // `why` may quote a line of the file.
  std::cerr << "mivo-cli: secrets file " << text::EscapeForTerminal(path) << ": "
            << text::EscapeForTerminal(why) << "; nothing sent\n";
  return std::nullopt;
}

std::optional<std::string> OwnerOnlyProblem(const struct stat& info) {
  if (info.st_uid != ::geteuid()) return std::string("not owned by the user running mivo-cli");
  // Any group or other bit fails the check: mode 0640 masked with 077 gives 040, so the message
  // names mode 0640.
  if ((info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return std::string("others than its owner may read or write it (mode ") + mode +
           "); make it mode 0600";
  }
  return std::nullopt;
}

// Opens a regular file for reading; the checks after it look at the file opened, not at
// whatever the path names a moment later.
std::unique_ptr<FILE, int (*)(FILE*)> OpenRegular(const std::string& path, struct stat& info,
                                                  std::string& why) {
  std::unique_ptr<FILE, int (*)(FILE*)> none(nullptr, &std::fclose);
  // Opening a FIFO would wait for a writer: look first.
  struct stat named {};
  // A path that stat cannot see is left to fopen, whose errno then gives the reason.
  if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    why = "not a regular file";
    return none;
  }
  // The e in the mode asks glibc for close-on-exec.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rbe"), &std::fclose);
  if (!file) {
    why = std::strerror(errno);
    return none;
  }
  if (::fstat(::fileno(file.get()), &info) != 0) {
    why = std::strerror(errno);
    return none;
  }
  if (!S_ISREG(info.st_mode)) {
    why = "not a regular file";
    return none;
  }
  return file;
}

}  // namespace

std::optional<std::string> ReadOwnerOnlyFile(const std::string& path) {
  struct stat info {};
  std::string why;
  const auto file = OpenRegular(path, info, why);
  if (!file) return Refuse(path, why);
  if (const std::optional<std::string> problem = OwnerOnlyProblem(info)) {
    return Refuse(path, *problem);
  }
  // The size from fstat must stay below kSettingsBufferSize; an empty file passes and reads as
  // empty text.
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

std::optional<OwnedText> ReadFileWithOwner(const std::string& path, size_t maxSize) {
  struct stat info {};
  std::string why;
  const auto file = OpenRegular(path, info, why);
  if (!file) return std::nullopt;
  OwnedText read;
  read.notOwnerOnly = OwnerOnlyProblem(info);
  char chunk[65536];
  size_t got = 0;
  // Asks for at most maxSize + 1 bytes in all, so a file that is too large shows as text longer
  // than maxSize: with maxSize 100 the first read asks for 101 bytes, and at 101 bytes the loop
  // stops.
  while (read.text.size() <= maxSize &&
         (got = std::fread(chunk, 1, std::min(sizeof chunk, maxSize + 1 - read.text.size()),
                           file.get())) > 0) {
    read.text.append(chunk, got);
  }
  // Tells a read error apart from end of file; a short read at the end is normal.
  if (std::ferror(file.get()) != 0) return std::nullopt;
  return read;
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
