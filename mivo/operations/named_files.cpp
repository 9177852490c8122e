/*
 * Collects the files an export makes the phone read, checking each one first. The ring tone must
 * be named by the ring list and be a readable file. The firmware image is checked only when the
 * upgrade is set to Enable. The first problem shows one warning and yields nullopt.
 */
#include "operations/named_files.h"

#include <algorithm>

#include "operations/operation_texts.h"
#include "pages/ring_list.h"
#include "ports/message_port.h"
#include "settings/phone_settings.h"
#include "settings/regular_file.h"
#include "settings/settings_messages.h"
#include "settings/settings_validation.h"

namespace mivo::operations {
namespace {

// A missing parameter gives an empty string, which the checks below treat as not set.
std::string ValueOf(const PhoneSettings& settings, std::string_view name) {
  const int row = settings.FindParameter(name);
  return row < 0 ? std::string() : settings.CommittedValueText(row);
}

// Whether the ring list file at `ringList` names `toneFile` (as the Phone Settings tab
// makes a tone's path of it). A list that cannot be read names nothing.
bool RingListNames(const std::string& ringList, const std::string& toneFile, MessagePort& ui) {
  // An empty list path names nothing and leads to the not-listed warning.
  if (ringList.empty()) return false;
  pages::RingList list;
  if (!pages::ReadRingList(ringList, list, ui)) return false;
  return std::any_of(list.fileNames.begin(), list.fileNames.end(), [&](const std::string& name) {
    // Compares exact path strings built from the list's location and each name.
    return pages::RingToneFilePath(ringList, name) == toneFile;
  });
}

void Warn(MessagePort& ui, const std::string& text) {
  ui.MessageBox(text, kWarningCaption, MessageIcon::kWarning);
}

}  // namespace

std::optional<std::vector<std::string>> CheckNamedFiles(const PhoneSettings& settings,
                                                        MessagePort& ui) {
  std::vector<std::string> files;
  const std::string ringTone = ValueOf(settings, "RingToneFile");
  if (!ringTone.empty()) {
    const std::string ringList = ValueOf(settings, "LocalRingListFilename");
    if (!RingListNames(ringList, ringTone, ui)) {
      Warn(ui, messages::Format(texts::kRingToneNotListed, ringTone.c_str(), ringList.c_str()));
      return std::nullopt;
    }
    if (!IsReadableRegularFile(ringTone)) {
      Warn(ui, messages::Format(messages::kRingToneMissing, ringTone.c_str()));
      return std::nullopt;
    }
    files.push_back(ringTone);
  }
  // Only the exact text "Enable" turns the firmware check on.
  if (ValueOf(settings, "NewFirmwareImageUpgrade") == "Enable") {
    const std::string image = ValueOf(settings, "NewFirmwareImageFilename");
    if (!CheckFirmwareImageFile(image, ui)) return std::nullopt;
    files.push_back(image);
  }
  return files;
}

}  // namespace mivo::operations
