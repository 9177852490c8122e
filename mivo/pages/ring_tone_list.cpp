/*
 * Builds the ring tone drop-down from the two built-in tones, the ring list's display names and
 * the current tone name. It maps the selection onto RingToneIndex, RingToneName and RingToneFile
 * in the working settings. FillRingToneList rebuilds the items, reading the ring list file through
 * ReadRingList, then selects and applies the current tone through ApplyRingToneSelection.
 * SetRingListPath runs that fill for a newly chosen file, then checks and stores its path. Items
 * are matched by case-insensitive prefix, so the first item that begins with a text wins.
 */
#include "pages/ring_tone_list.h"

#include <algorithm>

#include "pages/phone_options_rows.h"
#include "pages/phone_settings_texts.h"
#include "settings/phone_settings.h"

namespace mivo::pages {
namespace {

// RingToneIndex values this code writes: 1 and 2 for the built-in tones, 3 for a tone no ring list
// entry gives, 4 for a tone from the ring list file.
constexpr int kIndexBuiltIn1 = 1;
constexpr int kIndexNotListed = 3;
constexpr int kIndexListed = 4;

// ASCII only: Latin-1 letters above 127 compare by exact byte.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return Lower(a) == Lower(b); });
}

// One blank per character, so "A\r\nB" becomes "A  B" with two blanks.
std::string WithBlanksForLineBreaks(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  return text;
}

}  // namespace

std::string RingToneChoice::SelectedText() const {
  // Covers a selection of -1 as well as a position past the items.
  if (selected < 0 || selected >= static_cast<int>(items.size())) return {};
  return items[static_cast<size_t>(selected)];
}

std::string BuiltInRingName(int number) {
  return texts::Format(texts::kBuiltInRingFormat, std::string(texts::kBuiltInRingWord).c_str(),
                       number);
}

// The built-ins come first, so a text such as "ring" finds item 0 before any list entry.
int FindItemBeginningWith(const std::vector<std::string>& items, std::string_view text) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (BeginsWithIgnoringCase(items[i], text)) return static_cast<int>(i);
  }
  return -1;
}

std::string CurrentRingToneText(const PhoneSettings& settings) {
  const int index = settings.WorkingNumber(kRowRingToneIndex);
  if (index == 1 || index == 2) return BuiltInRingName(index);
  return std::string(settings.WorkingText(kRowRingToneName));
}

size_t FillRingToneList(PhoneSettings& settings, std::string_view ringListPath, RingList& ringList,
                        RingToneChoice& list, std::string_view current, std::string& display,
                        const PhoneSettings* application, MessagePort& messages) {
  // `current` may be `display` itself, which the apply below rewrites.
  const std::string wanted(current);
  // Set before anything else so that it stays 3 when nothing gets selected below.
  settings.SetWorkingNumber(kRowRingToneIndex, kIndexNotListed);
  list.items = {BuiltInRingName(1), BuiltInRingName(2)};
  list.selected = -1;
  if (ringListPath.empty()) {
    // Entries of an earlier list would otherwise lend their files to the current name.
    ringList.Clear();
  } else if (ReadRingList(std::string(ringListPath), ringList, messages)) {
    for (const std::string& name : ringList.displayNames) {
      list.items.push_back(WithBlanksForLineBreaks(name));
    }
  }
  // Taken right after reading, before an item is added from RingToneName.
  const size_t longest = ringList.LongestFileName();
  const std::string name(settings.WorkingText(kRowRingToneName));
  // Appending the current name lets the selection below find a tone no list holds: "Chime" gives
  // Ring 1, Ring 2, the list's names, then Chime.
  if (!name.empty() && FindItemBeginningWith(list.items, name) < 0) list.items.push_back(name);
  // An empty `current` selects item 0, since every item begins with the empty text.
  list.selected = FindItemBeginningWith(list.items, wanted);
  if (list.selected >= 0) {
    ApplyRingToneSelection(&settings, ringListPath, ringList, list, display);
  } else {
    // Without application settings RingToneName keeps its working value; RingToneIndex stays 3.
    if (application != nullptr) {
      settings.SetWorkingText(kRowRingToneName, application->CommittedText(kRowRingToneName));
    }
    settings.SetWorkingText(kRowRingToneFile, "");
  }
  return longest;
}

void ApplyRingToneSelection(PhoneSettings* settings, std::string_view ringListPath,
                            const RingList& ringList, const RingToneChoice& list,
                            std::string& display, std::string* filePath) {
  display = list.SelectedText();
  if (filePath != nullptr) filePath->clear();
  if (settings != nullptr) {
    // Provisional index; the lookup below overwrites it whenever an item begins with the text.
    settings->SetWorkingNumber(kRowRingToneIndex, list.selected + 1);
    settings->SetWorkingText(kRowRingToneName, display);
    settings->SetWorkingText(kRowRingToneFile, "");
  }
  // The lookup goes by text and not by position: a list entry named "Ring 1" resolves to item 0
  // and so to the built-in index 1.
  const int k = FindItemBeginningWith(list.items, display);
  if (k < 0) return;
  if (k <= 1) {
    if (settings != nullptr) settings->SetWorkingNumber(kRowRingToneIndex, kIndexBuiltIn1 + k);
    return;
  }
  // Items from 2 on map to ring list entries: item 4 is entry 2.
  const auto entry = static_cast<size_t>(k - 2);
  if (entry >= ringList.fileNames.size()) {
    // The current name added after the list: a tone the list does not hold, whatever its
    // position (which may be past 4, no value of the index).
    if (settings != nullptr) settings->SetWorkingNumber(kRowRingToneIndex, kIndexNotListed);
    return;
  }
  // Empty when the joined path exceeds kRingPathLength; RingToneFile is then empty while the index
  // is 4.
  const std::string path = RingToneFilePath(ringListPath, ringList.fileNames[entry]);
  if (settings != nullptr) {
    settings->SetWorkingNumber(kRowRingToneIndex, kIndexListed);
    settings->SetWorkingText(kRowRingToneFile, path);
  }
  if (filePath != nullptr) *filePath = path;
}

std::string SetRingListPath(PhoneSettings& settings, std::string path, RingList& ringList,
                            RingToneChoice& list, std::string& display,
                            const PhoneSettings* application, MessagePort& messages) {
  // `display` is both the current tone and the output, and FillRingToneList copies it first. The
  // file is read and the list filled before the length check below.
  const size_t longest =
      FillRingToneList(settings, path, ringList, list, display, display, application, messages);
  // A 100-byte folder and a 30-byte longest file name make 130 bytes, over kRingPathLength, so the
  // path is refused while the list keeps the entries just read.
  if (path.size() > kRingPathLength || longest + RingListFolder(path).size() > kRingPathLength) {
    messages.MessageBox(texts::kRingListPathTooLong, {}, MessageIcon::kNone);
    path.clear();
  }
  // After a refusal the stored and returned path is empty.
  settings.SetWorkingText(kRowLocalRingListFilename, path);
  return path;
}

}  // namespace mivo::pages
