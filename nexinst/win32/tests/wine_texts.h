#pragma once

#include <set>
#include <string>
#include <vector>

#include "profile_file.h"

// The texts the Wine suite compares, brought to the form of the Linux
// runner's expected files.

namespace nexinst::wine {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);
std::string WithoutCarriageReturns(std::string text);
std::vector<std::string> Lines(const std::string& text);

// regedit's Unicode export ("Windows Registry Editor Version 5.00", UTF-16)
// as REGEDIT4 text: string data given in hex (hex(1), hex(2), hex(7)) is
// UTF-16 there and becomes bytes here.
std::string RegeditExportAsRegedit4(const std::string& raw);

// A REGEDIT4 text as one line per value ("KEY | "name"=canonical data") and
// one per key with neither values nor subkeys. Key paths are upper-cased:
// the registry keeps the case a key was first created with, and Wine's own
// keys ("Software", "System") differ from the names the scenarios write.
// Strings are compared as their text up to the first zero byte, which is
// all regedit's export shows of them; a 32-bit value written with another
// type keeps its type. Empty set with `error` set when the text is malformed.
std::set<std::string> RegLines(const std::string& regedit4, std::string* error);

// The keys a scenario names: every section of the given registry texts,
// without those below another one.
std::vector<std::string> ScenarioKeys(const std::vector<std::string>& texts);

// The lines of `lines` that are not in `baseline`, each ending in '\n'.
std::string Difference(const std::set<std::string>& lines, const std::set<std::string>& baseline);

// Wine shows each OutputDebugStringA call as one line on stderr:
//   0024:warn:debugstr:OutputDebugStringA "text with \n escapes"
// Those become the traced text again; other lines (message boxes written to
// stderr) stay as they are.
std::string DebuggerOutputAndStderr(const std::string& raw);

// Replaces the root's Windows path by $ROOT; separators after it become '/'
// up to the end of that path (blank, quote, ']' or end of line).
std::string WithRootMarker(const std::string& text, const std::string& windows_root);

// The Wine version name ("winxp", "win98", ...) for system.ini's Family and
// Version.
std::string WineVersion(const ProfileFile& system);

// The locale whose language Wine reports as the system default language
// ("0x0C0C" gives "fr_CA.UTF-8"); empty for a language not in its table.
std::string LocaleFor(const std::string& lang_id);

}  // namespace nexinst::wine
