/*
 * Registers the two options that name a login password, and resolves the password from the first
 * source given: --password, a line of standard input, a private file, or MIVO_PASSWORD. For "-",
 * FromStandardInput turns echo off with EchoOff and reads one line. FromFile opens the file
 * without blocking and refuses anything that is not a regular file or that its group or others may
 * read. Both use ReadFirstLine, which reads one byte at a time and caps a line at kMaxLine bytes.
 */
#include "cli/password_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/exit_codes.h"
#include "text/terminal.h"

namespace mivo::cli {
namespace {

// A line of exactly 4096 bytes is accepted; a 4097th byte before the line end gives kTooLong.
constexpr std::size_t kMaxLine = 4096;

enum class LineRead { kLine, kEmpty, kTooLong, kError };

// The first line of `fd` without its line end, read a byte at a time so that nothing
// after it is taken from a shared standard input. kEmpty when the input ends before any
// byte; kError with errno set.
LineRead ReadFirstLine(int fd, std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    char c = 0;
    const ssize_t got = ::read(fd, &c, 1);
    // A read interrupted by a signal is tried again instead of being reported.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return LineRead::kError;
    if (got == 0) break;
    any = true;
    if (c == '\n') break;
    // The limit is checked before the byte is added, and a trailing CR is only removed afterwards.
    // So 4096 bytes followed by CR LF give kTooLong.
    if (line.size() == kMaxLine) return LineRead::kTooLong;
    line += c;
  }
  // Input of just "\n" gives kLine with an empty password; input with no byte at all gives kEmpty.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any ? LineRead::kLine : LineRead::kEmpty;
}

// Turns the terminal's echo off while it lives, when standard input is a terminal.
class EchoOff {
 public:
  EchoOff() {
    // When standard input is not a terminal, or its attributes cannot be read, m_active stays
    // false and the destructor restores nothing.
    if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &m_saved) != 0) return;
    termios quiet = m_saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // TCSAFLUSH discards input that was received but not yet read, so characters typed before the
    // prompt are not taken as the password.
    m_active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    // The saved attributes are restored only when the change succeeded.
    if (m_active) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;
  bool active() const { return m_active; }

 private:
  termios m_saved{};
  bool m_active = false;
};

int FromStandardInput(std::string& password, std::ostream& err) {
  LineRead read;
  {
    // The inner scope restores echo right after the read. The prompt and the newline are printed
    // only when echo was turned off, because the Enter the user types is not echoed then.
    const EchoOff echo;
    if (echo.active()) err << "Password: " << std::flush;
    read = ReadFirstLine(STDIN_FILENO, password);
    if (echo.active()) err << std::endl;
  }
  switch (read) {
    case LineRead::kLine:
      return kExitOk;
    case LineRead::kEmpty:
      // Unlike an empty password file, standard input that ends before any byte is an error.
      err << "mivo-cli: --password -: standard input ended before a password line" << std::endl;
      break;
    case LineRead::kTooLong:
      err << "mivo-cli: --password -: the line is longer than " << kMaxLine << " bytes"
          << std::endl;
      break;
    case LineRead::kError:
      err << "mivo-cli: --password -: cannot read standard input: " << std::strerror(errno)
          << std::endl;
      break;
  }
  return kExitFile;
}

int FromFile(const std::string& path, std::string& password, std::ostream& err) {
  const std::string shown = "mivo-cli: password file " + text::EscapeForTerminal(path) + ": ";
  // Without blocking: a FIFO or a device would otherwise hold the command before the
  // check below refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    err << shown << std::strerror(errno) << std::endl;
    return kExitFile;
  }
  // Closer closes the descriptor on every return after a successful open.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    err << shown << std::strerror(errno) << std::endl;
    return kExitFile;
  }
  if (!S_ISREG(status.st_mode)) {
    err << shown << "not a regular file (for standard input use --password -)" << std::endl;
    return kExitFile;
  }
  // Only the group-read and other-read bits are checked. For example 0640 is refused and shown as
  // "0640", while 0600, or 0620 with its group write bit, is accepted.
  if ((status.st_mode & (S_IRGRP | S_IROTH)) != 0) {
    char mode[8];
    // st_mode & 07777 has at most four octal digits, so "%04o" fills at most 4 characters plus the
    // terminating NUL of the 8-byte buffer.
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    err << shown << "readable by others than its owner (mode " << mode
        << "); make it private with chmod 600" << std::endl;
    return kExitFile;
  }
  switch (ReadFirstLine(fd, password)) {
    case LineRead::kLine:
    case LineRead::kEmpty:  // an empty file holds the empty password
      return kExitOk;
    case LineRead::kTooLong:
      err << shown << "the first line is longer than " << kMaxLine << " bytes" << std::endl;
      break;
    case LineRead::kError:
      err << shown << std::strerror(errno) << std::endl;
      break;
  }
  return kExitFile;
}

}  // namespace

void AddPasswordOptions(CLI::App& command, WrittenPassword& written, const std::string& meaning) {
  CLI::Option* password = command.add_option(
      "--password", written.password,
      meaning +
          ". '-' reads one line of standard input. Note: X shows on the process list to "
          "every user of the machine; prefer --password -, --password-file or MIVO_PASSWORD");
  password->type_name("X");
  CLI::Option* file =
      command
          .add_option("--password-file", written.file,
                      "Read the password from the first line of FILE, a regular file that "
                      "neither its group nor others may read. Without --password and "
                      "--password-file, the password is MIVO_PASSWORD when that is set")
          ->type_name("FILE");
  // Each option excludes the other, so CLI11 rejects a command line that gives both.
  file->excludes(password);
  password->excludes(file);
}

int ResolvePassword(const WrittenPassword& written, std::string& password, std::ostream& err) {
  password.clear();
  // A --password that was given wins over the file and the environment, even when its value is
  // empty.
  if (written.password) {
    if (*written.password == "-") return FromStandardInput(password, err);
    password = *written.password;
    return kExitOk;
  }
  if (written.file) return FromFile(*written.file, password, err);
  // A variable that is set but empty gives the empty password; when it is unset, password stays as
  // cleared above.
  if (const char* variable = std::getenv(kPasswordVariable)) password = variable;
  return kExitOk;
}

}  // namespace mivo::cli
