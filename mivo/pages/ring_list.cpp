/*
 * Reads the ring list XML file with expat into a RingList and turns its file names into tone file
 * paths. ParseRingList creates a parser whose start, character and end callbacks share one
 * Collection: an open DisplayName or FileName element gathers its character data, and the end tag
 * appends the converted, shortened text to the list. ReadRingList opens the file, checks its size,
 * reads it whole and parses it. It clears the list and shows a modal box on each failure except an
 * open or read failure. RingListFolder, IsFullPath and RingToneFilePath join a list's folder with
 * an entry's file name.
 */
#include "pages/ring_list.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "pages/filter_rules.h"
#include "pages/phone_settings_texts.h"
#include "settings/regular_file.h"
#include "text/utf8.h"

namespace mivo::pages {
namespace {

// The element an open tag stands for.
enum class RingElement { kNone, kRoot, kRing, kDisplayName, kFileName };

// The element texts are gathered in a buffer of this many bytes; the names keep far
// fewer, so what does not fit is dropped.
constexpr size_t kTextCapacity = 255;

// State the three callbacks share through expat's user data; it lives on ParseRingList's stack for
// its one XML_Parse call.
struct Collection {
  // Kept so that Guarded can stop the parser from inside a callback.
  XML_Parser parser = nullptr;
  // Set by Guarded; tells ParseRingList that the parse error came from bad_alloc and not from the
  // text.
  bool outOfMemory = false;
  RingList* list = nullptr;
  // True from an unknown start tag until the next end tag of any element; while set, start tags
  // change nothing and character data is dropped.
  bool suspended = false;
  int depth = 1;
  // Element whose text is gathered, reset at every end tag, so in
  // <DisplayName>a<b/>c</DisplayName> the end of b drops collection and no name is appended at
  // all.
  RingElement current = RingElement::kNone;
  // Character data of the current element, at most kTextCapacity bytes, cleared at every end tag.
  std::string text;
};

// Exact, case-sensitive match; any other name gives kNone, which suspends collection.
RingElement ElementOf(const XML_Char* name) {
  if (std::strcmp(name, "VeltoIPPhoneRingList") == 0) return RingElement::kRoot;
  if (std::strcmp(name, "Ring") == 0) return RingElement::kRing;
  if (std::strcmp(name, "DisplayName") == 0) return RingElement::kDisplayName;
  if (std::strcmp(name, "FileName") == 0) return RingElement::kFileName;
  return RingElement::kNone;
}

// expat hands over UTF-8; the phone's texts are Latin-1.
std::string Utf8ToLatin1(std::string_view utf8) { return ToLatin1(text::CodePointsFromUtf8(utf8)); }

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** /*attributes*/) {
  auto& state = *static_cast<Collection*>(data);
  // Inside a suspended element, nested start tags change neither current nor suspended; only the
  // next end tag ends the suspension.
  if (!state.suspended) {
    state.current = ElementOf(name);
    state.suspended = state.current == RingElement::kNone;
  }
  ++state.depth;
}

// No exception may pass through expat: running out of memory stops the parser instead.
template <typename Handler>
void Guarded(Collection& state, Handler handler) {
  try {
    handler();
  } catch (const std::bad_alloc&) {
    state.outOfMemory = true;
    // Stopping for good makes XML_Parse return XML_STATUS_ERROR, and ParseRingList then reads
    // outOfMemory to report kNoMemory.
    XML_StopParser(state.parser, XML_FALSE);
  }
}

void XMLCALL OnCharacters(void* data, const XML_Char* characters, int length) {
  auto& state = *static_cast<Collection*>(data);
  if (state.suspended) return;
  if (state.current != RingElement::kDisplayName && state.current != RingElement::kFileName) {
    return;
  }
  // Room left in the buffer, since expat may hand an element's text over in several chunks: with
  // 250 bytes held and a chunk of 10, 5 bytes are appended and the rest dropped.
  const size_t room = kTextCapacity - std::min(kTextCapacity, state.text.size());
  Guarded(state, [&] {
    state.text.append(characters, std::min(room, static_cast<size_t>(std::max(length, 0))));
  });
}

void XMLCALL OnEnd(void* data, const XML_Char* /*name*/) {
  auto& state = *static_cast<Collection*>(data);
  if (!state.suspended) {
    Guarded(state, [&] {
      // The display name is converted to Latin-1 before it is cut to kRingDisplayNameLength
      // characters; the file name stays UTF-8 and is cut by bytes.
      if (state.current == RingElement::kDisplayName) {
        state.list->displayNames.push_back(
            Utf8ToLatin1(state.text).substr(0, kRingDisplayNameLength));
      } else if (state.current == RingElement::kFileName) {
        state.list->fileNames.emplace_back(text::Utf8Prefix(state.text, kRingFileNameLength));
      }
    });
  }
  --state.depth;
  // Every end tag ends collection and suspension, whichever element it closes.
  state.current = RingElement::kNone;
  state.text.clear();
  state.suspended = false;
}

// Deleter for ParserHandle, so the parser is freed on every return of ParseRingList.
struct ParserFree {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using ParserHandle = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserFree>;

}  // namespace

size_t RingList::LongestFileName() const {
  size_t longest = 0;
  for (const std::string& name : fileNames) longest = std::max(longest, name.size());
  return longest;
}

RingListParse ParseRingList(std::string_view text, RingList& list) {
  list.Clear();
  RingListParse result;
  const ParserHandle parser(XML_ParserCreate(nullptr));
  if (!parser) {
    result.status = RingListParse::kNoMemory;
    return result;
  }
  Collection state;
  state.parser = parser.get();
  state.list = &list;
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnCharacters);
  // One piece that is not the last: what only shows at the end of the input (an unclosed
  // root, nothing at all) is no error.
  if (XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_FALSE) ==
      XML_STATUS_ERROR) {
    // Checked first: a parser stopped by Guarded also reports an error that is no fault of the
    // text.
    if (state.outOfMemory) {
      result.status = RingListParse::kNoMemory;
      return result;
    }
    result.status = RingListParse::kFormatError;
    result.errorText = XML_ErrorString(XML_GetErrorCode(parser.get()));
    result.line = static_cast<int>(XML_GetCurrentLineNumber(parser.get()));
    return result;
  }
  // The list keeps its entries on a mismatch; ReadRingList is what clears them.
  if (list.displayNames.size() != list.fileNames.size()) result.status = RingListParse::kNotMatched;
  return result;
}

bool ReadRingList(const std::string& path, RingList& list, MessagePort& messages) {
  list.Clear();
  const std::optional<RegularFile> file = OpenRegularFile(path);
  // No message when the file cannot be opened.
  if (!file) return false;
  const auto noMemory = [&] {
    list.Clear();
    messages.MessageBox(texts::Format(texts::kRingListNoMemory, path.c_str()), kWarningCaption,
                        MessageIcon::kWarning);
    return false;
  };
  // expat takes at most INT_MAX bytes in one piece.
  if (file->Size() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
    return noMemory();
  }
  RingListParse parse;
  // A bad_alloc from reserving the whole file or from parsing outside the callbacks ends in the
  // same warning.
  try {
    std::string text;
    text.reserve(static_cast<size_t>(file->Size()));
    // A read failure returns false without a message; the list is still empty from the Clear
    // above.
    if (!file->ReadAtMost(static_cast<size_t>(file->Size()), text)) return false;
    parse = ParseRingList(text, list);
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
  switch (parse.status) {
    case RingListParse::kOk:
      return true;
    case RingListParse::kNoMemory:
      return noMemory();
    case RingListParse::kFormatError:
      // Entries collected before the error are no list the user made: they are dropped
      // so that no tone is matched with one of them.
      list.Clear();
      messages.MessageBox(texts::Format(texts::kRingListFormatError, parse.errorText.c_str(),
                                        parse.line, path.c_str()),
                          {}, MessageIcon::kNone);
      return false;
    case RingListParse::kNotMatched:
      list.Clear();
      messages.MessageBox(texts::Format(texts::kRingListNotMatched, path.c_str()), {},
                          MessageIcon::kNone);
      return false;
  }
  // Reached only for a status outside the enumerators.
  return false;
}

// For example, C:\tones\list.xml gives C:\tones\, while /list.xml and list.xml give an empty
// folder.
std::string RingListFolder(std::string_view path) {
  const size_t last = path.find_last_of("/\\");
  if (last == std::string_view::npos || last == 0) return {};
  return std::string(path.substr(0, last + 1));
}

bool IsFullPath(std::string_view fileName) {
  return fileName.find(':') != std::string_view::npos || fileName.starts_with('/');
}

// A full path is returned without a length check; otherwise a 120-byte folder and a 10-byte name
// make 130 bytes, over kRingPathLength, and give an empty path.
std::string RingToneFilePath(std::string_view listPath, std::string_view fileName) {
  if (IsFullPath(fileName)) return std::string(fileName);
  const std::string folder = RingListFolder(listPath);
  if (folder.size() + fileName.size() > kRingPathLength) return {};
  return folder + std::string(fileName);
}

}  // namespace mivo::pages
