/*
 * Builds terminal text from change sets and read-backs. GroupChanges sorts settings into a list of
 * those that lower security and into per-tab lists using PlaceOfName. RenderChangesText then
 * prints the lowering list, each tab with its lines, and the count from CountText. Every value
 * passes through Quoted, which converts Latin-1 to UTF-8 and escapes it for the terminal; security
 * settings print fixed texts in place of values. RenderReadBackText prints rejected settings,
 * differing settings and differing phone book entries, then a count of differences.
 */
#include "changes/change_render.h"

#include "changes/change_groups.h"
#include "changes/changes_texts.h"
#include "changes/setting_places.h"
#include "settings/settings_messages.h"
#include "text/eight_bit.h"
#include "text/terminal.h"

namespace mivo::changes {
namespace {

// A value in double quotes, UTF-8, with ", \ and control characters escaped.
std::string Quoted(std::string_view latin1) {
  return text::QuotedForTerminal(text::Utf8FromLatin1(latin1));
}

std::string Heading(const SettingChange& change) { return SettingHeading(change.name); }

void AppendSettingLine(std::string& out, const SettingChange& change) {
  out += "  " + Heading(change) + ": ";
  if (change.security) {
    out += std::string(texts::kSecurityChanges);
  } else {
    out += Quoted(change.before) + " -> " + Quoted(change.after);
  }
  out += '\n';
}

// The fields of an entry after its name, those that are not empty.
std::string RecordFields(const PhoneBookRecord& record) {
  std::string text;
  // Starts at field 1 because the caller prints the name. For example, office "100", an empty home
  // number and cell "200" give: Office Number "100", Cellphone Number "200". The result is empty
  // when every field is empty.
  for (size_t field = 1; field < record.fields.size(); ++field) {
    if (record.fields[field].empty()) continue;
    text += text.empty() ? ": " : ", ";
    text += std::string(texts::kPhoneBookLabels[field]) + " " + Quoted(record.fields[field]);
  }
  return text;
}

// The fields that differ between two entries of one name.
std::string FieldChanges(const PhoneBookRecord& before, const PhoneBookRecord& after) {
  std::string text;
  // Starts at field 0, so a name that differs is listed too.
  for (size_t field = 0; field < before.fields.size(); ++field) {
    if (before.fields[field] == after.fields[field]) continue;
    text += text.empty() ? ": " : ", ";
    text += std::string(texts::kPhoneBookLabels[field]) + " " + Quoted(before.fields[field]) +
            " -> " + Quoted(after.fields[field]);
  }
  return text;
}

}  // namespace

std::string SettingHeading(std::string_view name) {
  const std::optional<SettingPlace> place = PlaceOfName(name);
  std::string heading;
  // With a place but an empty section, the heading is "Label (name)"; without a place, it is
  // "(name)".
  if (place && !place->section.empty()) heading = place->section + " / ";
  if (place) heading += std::string(place->label) + " ";
  return heading + "(" + std::string(name) + ")";
}

std::string PhoneBookChangeText(const PhoneBookChange& change) {
  switch (change.kind) {
    case RecordChange::kAdded:
      return std::string(texts::kRecordAdded) + " " + Quoted(change.after.Name()) +
             RecordFields(change.after);
    case RecordChange::kRemoved:
      return std::string(texts::kRecordRemoved) + " " + Quoted(change.before.Name()) +
             RecordFields(change.before);
    case RecordChange::kChanged:
      // The changed line is built after the switch.
      break;
  }
  return std::string(texts::kRecordChanged) + " " + Quoted(change.before.Name()) +
         FieldChanges(change.before, change.after);
}

GroupedChanges GroupChanges(const ChangeSet& changes) {
  GroupedChanges grouped;
  for (const SettingChange& change : changes.settings) {
    // A setting without a place can still be listed here even though it appears under no tab.
    if (!change.lowers.empty()) grouped.lowering.push_back(change);
  }
  // Every tab scans all settings, so settings keep their order within each tab, and tabs come out
  // in index order.
  for (int index = 0; index < kPreferenceTabCount; ++index) {
    TabChanges tab{static_cast<PreferenceTab>(index), {}, {}};
    for (const SettingChange& change : changes.settings) {
      const std::optional<SettingPlace> place = PlaceOfName(change.name);
      if (place && place->tab == tab.tab) tab.settings.push_back(change);
    }
    // Phone book entries go only under the Phone Book tab, whether or not it has settings.
    if (tab.tab == PreferenceTab::kPhoneBook) tab.phoneBook = changes.phoneBook;
    // Tabs with nothing to show are left out.
    if (!tab.settings.empty() || !tab.phoneBook.empty()) grouped.tabs.push_back(std::move(tab));
  }
  return grouped;
}

namespace {

// "old" -> "new" of each field that differs, labelled.
std::string FieldPairs(const PhoneBookRecord& before, const PhoneBookRecord& after) {
  std::string text;
  for (size_t field = 0; field < before.fields.size(); ++field) {
    if (before.fields[field] == after.fields[field]) continue;
    // No leading ": " here; kEntryDiffers supplies it.
    if (!text.empty()) text += ", ";
    text += std::string(texts::kPhoneBookLabels[field]) + " " +
            messages::Format(texts::kSentHeld, Quoted(before.fields[field]).c_str(),
                             Quoted(after.fields[field]).c_str());
  }
  return text;
}

std::string ReadBackRecordLine(const PhoneBookChange& change) {
  std::string line = "  " + std::string(texts::kPhoneBookPrefix);
  switch (change.kind) {
    // In the differences, "old" is what was sent and "new" what the phone holds. So a removed
    // entry was sent and is not held, and an added entry is held but was not sent.
    case RecordChange::kRemoved:
      return line + messages::Format(texts::kEntryNotHeld, Quoted(change.before.Name()).c_str());
    case RecordChange::kAdded:
      return line + messages::Format(texts::kEntryNotSent, Quoted(change.after.Name()).c_str());
    case RecordChange::kChanged:
      break;
  }
  return line + messages::Format(texts::kEntryDiffers, Quoted(change.before.Name()).c_str(),
                                 FieldPairs(change.before, change.after).c_str());
}

}  // namespace

std::string RenderReadBackText(const ReadBack& readBack) {
  // An empty string when the phone holds what was sent.
  if (readBack.Verified()) return {};
  std::string out = std::string(texts::kReadBackDiffers) + "\n";
  for (const RejectedSetting& rejected : readBack.rejected) {
    // A temporary change carrying only name and security, since Heading reads only the name.
    out += "  " + Heading({rejected.name, rejected.security, {}, {}, {}}) + ": " +
           std::string(texts::kRejectedByPhone);
    if (!rejected.security) out += " " + Quoted(rejected.value);
    out += '\n';
  }
  for (const SettingChange& change : readBack.differences.settings) {
    out += "  " + Heading(change) + ": ";
    out += change.security ? std::string(texts::kSecurityHeldOther)
                           : messages::Format(texts::kSentHeld, Quoted(change.before).c_str(),
                                              Quoted(change.after).c_str());
    out += '\n';
  }
  for (const PhoneBookChange& change : readBack.differences.phoneBook) {
    out += ReadBackRecordLine(change) + '\n';
  }
  // Rejected settings count together with the differences. A total of 1 takes the singular text,
  // and 0 cannot occur past the Verified check only if Verified covers both lists.
  const size_t count = readBack.rejected.size() + readBack.differences.Count();
  return out +
         (count == 1 ? std::string(texts::kOneDifference)
                     : messages::Format(texts::kDifferences, count)) +
         "\n";
}

std::string CountText(size_t count) {
  // 0 and 1 have their own texts; for example, 5 becomes "5 changes".
  if (count == 0) return std::string(texts::kNoChanges);
  if (count == 1) return std::string(texts::kOneChange);
  return messages::Format(texts::kChanges, count);
}

std::string RenderChangesText(const ChangeSet& changes) {
  const GroupedChanges grouped = GroupChanges(changes);
  std::string out;
  if (!grouped.lowering.empty()) {
    out += std::string(texts::kLowersSecurity) + "\n";
    for (const SettingChange& change : grouped.lowering) {
      // The reason and the name only, without the tab heading; the change is listed again under
      // its tab.
      out += "  " + change.lowers + " (" + change.name + ")\n";
    }
  }
  for (const TabChanges& tab : grouped.tabs) {
    out += std::string(TabCaption(tab.tab)) + "\n";
    for (const SettingChange& change : tab.settings) AppendSettingLine(out, change);
    for (const PhoneBookChange& change : tab.phoneBook) {
      out += "  " + PhoneBookChangeText(change) + "\n";
    }
  }
  // The count covers every change, including those that fall under no tab.
  return out + CountText(changes.Count()) + "\n";
}

}  // namespace mivo::changes
