#pragma once

#include <optional>
#include <string>
#include <string_view>

// Texts of the phone are 8-bit Latin-1; terminals and JSON want UTF-8.
namespace mivo::changes {

// Every byte as the Latin-1 character of its value, in UTF-8.
std::string Utf8FromLatin1(std::string_view latin1);

// The Latin-1 bytes of a UTF-8 text. nullopt when the text is no valid UTF-8 or holds a
// character beyond U+00FF, which Latin-1 cannot hold.
std::optional<std::string> Latin1FromUtf8(std::string_view utf8);

bool IsValidUtf8(std::string_view text);

// A text of unknown encoding (a path, a user or host name) for UTF-8 output: valid UTF-8
// as it is, anything else read as Latin-1.
std::string Utf8OrLatin1(std::string_view text);

// A UTF-8 text made safe for one line of a terminal: control characters (C0, DEL and
// C1) and the backslash written as escapes (\xHH, \\), with `quote` also escaped when
// it is not '\0'. Bytes that are no valid UTF-8 are escaped as \xHH too.
std::string EscapeForTerminal(std::string_view utf8, char quote = '\0');

}  // namespace mivo::changes
