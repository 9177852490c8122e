#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ports/message_port.h"

// The ring list file: a small XML file on the PC that pairs a display name with a tone
// file for each ring tone the phone can be sent, and the rules that turn its file names
// into paths. No widget; read with expat.
//
//   <VeltoIPPhoneRingList>
//     <Ring><DisplayName>Bell</DisplayName><FileName>tones\bell.raw</FileName></Ring>
//   </VeltoIPPhoneRingList>

namespace mivo::pages {

// A display name keeps this many characters, a file name this many bytes.
inline constexpr size_t kRingDisplayNameLength = 19;
inline constexpr size_t kRingFileNameLength = 126;
// Longest path a ring list or ring tone file may have (the settings' path slot).
inline constexpr size_t kRingPathLength = 127;

// The ring list of one preference window: the display names and file names of the last
// read, in file order; the i-th display name belongs to the i-th file name. Display names
// are the phone's 8-bit texts (Latin-1; characters it cannot hold become '?'), file names
// are bytes of the file as written (UTF-8).
struct RingList {
  std::vector<std::string> displayNames;
  std::vector<std::string> fileNames;

  void Clear() {
    displayNames.clear();
    fileNames.clear();
  }
  // Bytes of the longest file name; 0 when there is none.
  size_t LongestFileName() const;
};

// What parsing a ring list text gave.
struct RingListParse {
  enum Status {
    kOk,
    kFormatError,  // expat refused the text: errorText and line say why and where
    kNotMatched,   // display names and file names differ in number
    kNoMemory,     // memory ran out: `list` holds what was collected before
  };
  Status status = kOk;
  std::string errorText;
  int line = 0;
};

// Parses `text` as one non-final piece (so an unclosed root element or an empty text is
// no error) and collects every DisplayName and FileName element, wherever it stands, into
// `list` (emptied first). The text of an element is the character data up to the next end
// tag; an element of another name suspends collection until the next end tag. Attributes,
// comments and processing instructions are ignored. After kFormatError `list` holds what
// was collected before the error.
RingListParse ParseRingList(std::string_view text, RingList& list);

// Read ring list: empties `list`, reads the file at `path` and collects its entries.
// Returns false, with `list` empty, when
// - the file cannot be opened or read, or is no regular file (a folder, FIFO or device,
//   refused without waiting on it) (no message);
// - memory for the file runs out, or it is larger than expat takes in one piece (2 GiB):
//   "Insufficient memory to process the ring list file: %s" (warning icon);
// - the text is no well-formed XML: "Ring list file format error: %s at line %d in \"%s\""
//   with expat's error text, the line and the path;
// - the display names and file names differ in number: "The ring list Display Name and
//   File Name is not matched in \"%s\"".
// The messages are modal boxes: events can re-enter before it returns.
bool ReadRingList(const std::string& path, RingList& list, MessagePort& messages);

// The folder of a ring list path: everything up to and including its last '/' or '\';
// empty when there is none or the only one is the path's first character.
std::string RingListFolder(std::string_view path);

// A file name that is a path on its own: absolute, or holding ':' (a drive letter).
bool IsFullPath(std::string_view fileName);

// The path of the tone file `fileName` of the ring list at `listPath`: the file name
// itself when it is a full path, else the ring list's folder followed by it; empty when
// that would be longer than kRingPathLength.
std::string RingToneFilePath(std::string_view listPath, std::string_view fileName);

}  // namespace mivo::pages
