#pragma once

#include <string>
#include <string_view>

// Texts on their way to a terminal. A text from outside (a phone's answer, a file name, a
// cell of a spreadsheet, a stored host name) could otherwise move the cursor, set the
// window title or repaint a line: every control character is written as an escape, and
// the same character always gets the same escape, whichever command prints it.
namespace mivo::text {

enum class LineBreaks {
  kEscape,  // \n, \r and \t like every other control character: the text stays one line
  kKeep,    // LF and tab stay (CR LF becomes LF): for the program's own messages of
            // several lines, whose texts from outside are escaped already or carry no
            // line break that matters
};

// `utf8` with every control character written as an escape: LF, CR and tab as \n, \r
// and \t, every other C0 control, DEL and the C1 controls (U+0080 to U+009F) as \xHH
// with two upper-case hex digits of the character's number. A byte that is no part of a
// well-formed UTF-8 character is written as \xHH of the byte. Everything else, the
// backslash included, is kept as it is, so the result is well-formed UTF-8. A text in
// Latin-1 (the phone's) is converted first (Utf8FromLatin1).
std::string EscapeForTerminal(std::string_view utf8, LineBreaks lineBreaks = LineBreaks::kEscape);

// A text of the phone (Latin-1) for a terminal: in UTF-8, escaped as EscapeForTerminal does.
std::string EscapeLatin1ForTerminal(std::string_view latin1,
                                    LineBreaks lineBreaks = LineBreaks::kEscape);

// `utf8` in double quotes, escaped as EscapeForTerminal does, with a quote and a backslash
// inside written as \" and \\ so that where the text ends is never in doubt.
std::string QuotedForTerminal(std::string_view utf8);

}  // namespace mivo::text
