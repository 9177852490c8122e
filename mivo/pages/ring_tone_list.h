#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pages/ring_list.h"
#include "ports/message_port.h"

namespace mivo {
class PhoneSettings;
}

// The ring tone list of the Phone Settings tab and of the wizard's ring tone page, and the
// rules that turn its selection into the ring tone settings (RingToneIndex, RingToneName,
// RingToneFile) and a chosen ring list file into LocalRingListFilename. No widget: the
// pages show RingToneChoice in a drop-down list. Texts are the phone's 8-bit texts, paths
// bytes as the file system takes them. GUI thread only; the calls that take a MessagePort
// may show modal boxes.

namespace mivo::pages {

// The items of a ring tone list and the selected position (-1: none). Items 0 and 1 are
// the built-in tones Ring 1 and Ring 2, item k from 2 on is entry k - 2 of the ring list,
// and a last item may hold the current RingToneName when no other item begins with it.
struct RingToneChoice {
  std::vector<std::string> items;
  int selected = -1;

  // The selected item's text; empty when none is selected.
  std::string SelectedText() const;
};

// The name of built-in tone 1 or 2: "Ring 1", "Ring 2".
std::string BuiltInRingName(int number);

// The position of the first item that begins with `text`, ignoring case; -1 when none does.
// Every item begins with the empty text.
int FindItemBeginningWith(const std::vector<std::string>& items, std::string_view text);

// The text a page shows as the current tone when it refreshes: Ring 1 or Ring 2 for a
// RingToneIndex of 1 or 2, otherwise RingToneName (working values).
std::string CurrentRingToneText(const PhoneSettings& settings);

// Fill ring tone list: RingToneIndex becomes 3; `list` is rebuilt from the built-in tones
// and, when `ringListPath` is not empty and its file reads well, the display names of
// `ringList` (CR and LF as blanks); then RingToneName when no item begins with it. An empty
// path leaves no entries in `ringList`. The first item that begins with `current` is
// selected and applied with `settings` (ApplyRingToneSelection, `display` gets its text).
// When no item begins with it, nothing is selected, RingToneName becomes that of
// `application` (the settings last imported from the phone; unchanged without them) and
// RingToneFile empty. Returns the bytes of the longest file name of the ring list.
size_t FillRingToneList(PhoneSettings& settings, std::string_view ringListPath, RingList& ringList,
                        RingToneChoice& list, std::string_view current, std::string& display,
                        const PhoneSettings* application, MessagePort& messages);

// Apply ring tone selection: `display` takes the selected item's text. With `settings`,
// RingToneIndex becomes the selected position + 1, RingToneName the text and RingToneFile
// empty; then, looking up the first item that begins with the text: a built-in tone sets
// the index 1 or 2; a ring list entry sets the index 4 and RingToneFile (and `filePath`
// when given) to the entry's path (RingToneFilePath with `ringListPath`); the current name
// added after the list sets the index 3. Without
// `settings` only `display` and `filePath` change; `filePath` is emptied first.
void ApplyRingToneSelection(PhoneSettings* settings, std::string_view ringListPath,
                            const RingList& ringList, const RingToneChoice& list,
                            std::string& display, std::string* filePath = nullptr);

// Set ring list path, after the user chose the file `path`: fills the list with it (the
// current tone is `display`), then stores it in LocalRingListFilename. A path longer than
// 127 bytes, or a folder that together with the list's longest file name is, gives "Ring
// list filename and path is too long!" and stores an empty path. Returns the path stored,
// which the page's path field shows.
std::string SetRingListPath(PhoneSettings& settings, std::string path, RingList& ringList,
                            RingToneChoice& list, std::string& display,
                            const PhoneSettings* application, MessagePort& messages);

}  // namespace mivo::pages
