#pragma once

#include <optional>
#include <string>
#include <string_view>

// The 8-bit texts mivo meets. The phone holds Latin-1 (ISO 8859-1: each byte is the
// character of the same number); spreadsheets on Windows save Windows-1252, which puts
// the euro sign, curly quotes and dashes where Latin-1 has the C1 controls 0x80 to 0x9F.
// Terminals, JSON and reports get UTF-8.
namespace mivo::text {

// Every byte as the Latin-1 character of its value, in UTF-8.
std::string Utf8FromLatin1(std::string_view latin1);

// The Latin-1 bytes of a UTF-8 text; nullopt when the text is no well-formed UTF-8 or
// holds a character beyond U+00FF, which Latin-1 cannot hold.
std::optional<std::string> Latin1FromUtf8(std::string_view utf8);

// A text of unknown encoding (a path, a user or host name, a stored text that may be
// either) for UTF-8 output: well-formed UTF-8 as it is, anything else read as Latin-1.
std::string Utf8OrLatin1(std::string_view text);

// The character a Windows-1252 byte stands for. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control of the same value,
// as Windows itself reads them.
char32_t Windows1252Character(unsigned char byte);

// A Windows-1252 text in UTF-8.
std::string Utf8FromWindows1252(std::string_view windows1252);

// The Windows-1252 bytes of a UTF-8 text; nullopt when the text is no well-formed UTF-8
// or holds a character the code page has no byte for.
std::optional<std::string> Windows1252FromUtf8(std::string_view utf8);

}  // namespace mivo::text
