#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>

namespace mivo::cli {

// The environment variable a command's password is taken from when no option gives one.
inline constexpr char kPasswordVariable[] = "MIVO_PASSWORD";

// The password options of a command that logs in, as written.
struct WrittenPassword {
  std::optional<std::string> password;  // --password X; "-" stands for a line of standard input
  std::optional<std::string> file;      // --password-file FILE
};

// Adds --password X and --password-file FILE, which exclude each other, to `command`.
// `meaning` says what the password is for; the help adds where else it may come from and
// that --password X shows on the process list.
void AddPasswordOptions(CLI::App& command, WrittenPassword& written, const std::string& meaning);

// The password, from the first source that is given: --password X (for "-", one line of
// standard input, read without echo from a terminal), --password-file FILE (its first
// line), the environment variable MIVO_PASSWORD (also when empty); none: empty. A line is
// taken without its line end (LF or CR LF). Returns kExitOk with `password` set, or
// kExitFile after a message on `err` when FILE is missing, no regular file, readable by
// its group or by others, or cannot be read, when standard input ends before a line, or
// when the line is longer than 4096 bytes.
int ResolvePassword(const WrittenPassword& written, std::string& password, std::ostream& err);

}  // namespace mivo::cli
