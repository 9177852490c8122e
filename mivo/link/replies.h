#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reading the phone's reply lines. Shared by the command channel and the operation
// windows. A line is given without its CR LF; texts come back cut to 255 characters.

namespace mivo::link {

// Argument of "REQ login" for the administrator: the phone's own administrator account.
// The line goes out as "REQ login admin qopwix\r\n\r\n", as the phone has always had it.
inline constexpr std::string_view kAdminLoginArgument = "admin qopwix\r\n";

// Argument of "REQ login" for the user account with its password.
inline std::string UserLoginArgument(std::string_view password) {
  return "user " + std::string(password) + "\r\n";
}

// True when text holds a control character (below 0x20, or 0x7F). Such a text cannot go
// into a request line: a CR or LF in it would end the line and start another request.
bool HasControlCharacter(std::string_view text);

// 1 when the line holds prefix, one space and the command word, anywhere; else 0.
int MatchReply(std::string_view line, std::string_view prefix, std::string_view command);

// Reads a confirmation of command. status and text start as 0 and empty. Returns 0 when
// the line is no "CNF" line for the command, when fewer than two characters follow the
// command word, or when a status of login, upload, fwupgrade or mode is followed by more
// text (status is set even then). logout, settimeout and probe need no more than the
// words. import, getmac and getfirmwareinfo give the rest of the line as text, without
// surrounding blanks and tabs.
int ParseReply(std::string_view line, std::string_view command, std::int32_t& status,
               std::string& text);

// The status of a confirmation of login, import, upload or fwupgrade, read as ParseReply
// reads it, but only when its status word is a decimal number (an optional sign, then
// digits). nullopt for a line without a status ("CNF upload") or with a word that is no
// number ("CNF upload ok"): ParseReply takes both as 0, which must not pass for success.
std::optional<std::int32_t> ConfirmationStatus(std::string_view line, std::string_view command);

// Reads "IND <command> <word> <text>" for import and upload; the text loses every CR, LF
// and double quote. Returns 0 (outputs empty) for any other line, including one without
// a space after the word.
int ParseIndication(std::string_view line, std::string_view command, std::string& word,
                    std::string& text);

// Reads "FW:%s BSP:%s BOOT:%s"; a missing part stays empty.
void ParseFirmwareInfo(std::string_view text, std::string& firmware, std::string& bsp,
                       std::string& boot);

}  // namespace mivo::link
