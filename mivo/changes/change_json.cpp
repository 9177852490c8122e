/*
 * Turns change sets and read-backs into members of a JSON object, and reads change members back
 * while refusing anything WriteChangesMembers would not write. Writing walks the settings, then
 * the phone book entries. Each setting takes its tab, section and label from PlaceOfName, and its
 * values are converted from Latin-1. Reading fetches members through Typed, rebuilds each item
 * with ReadSetting or ReadPhoneBookChange, and checks "count" last. Both directions share the key
 * and word arrays, so field order and change kinds match on write and read.
 */
#include "changes/change_json.h"

#include <array>

#include "changes/setting_places.h"
#include "settings/phone_settings.h"
#include "text/eight_bit.h"

namespace mivo::changes {

using text::JsonValue;
using text::JsonWriter;

namespace {

// Indexed by position in PhoneBookRecord::fields, index 0 being the name; entries are written and
// read in this order.
constexpr std::array<std::string_view, 5> kRecordKeys = {"name", "office_number", "home_number",
                                                         "cell_number", "email_address"};
// A word's position is its RecordChange value in both directions (cast to size_t on write, cast
// back on read), so this order must follow the enum's.
constexpr std::array<std::string_view, 3> kRecordChangeWords = {"added", "removed", "changed"};

void WriteRecord(JsonWriter& json, std::string_view key, const PhoneBookRecord& record) {
  json.Key(key);
  json.BeginObject();
  for (size_t field = 0; field < kRecordKeys.size(); ++field) {
    json.MemberLatin1(kRecordKeys[field], record.fields[field]);
  }
  json.EndObject();
}

// Without a place, "tab", "section" and "label" are written as empty strings.
void WriteSetting(JsonWriter& json, const SettingChange& change) {
  const std::optional<SettingPlace> place = PlaceOfName(change.name);
  json.BeginObject();
  json.Member("name", change.name);
  json.Member("tab", place ? TabCaption(place->tab) : std::string_view());
  json.Member("section", place ? std::string_view(place->section) : std::string_view());
  json.Member("label", place ? place->label : std::string_view());
  json.MemberBool("security", change.security);
  // A security setting gets neither "old" nor "new", so its values never reach the JSON.
  if (!change.security) {
    json.MemberLatin1("old", change.before);
    json.MemberLatin1("new", change.after);
  }
  // Written only for a non-empty reason, so an absent member means the change does not lower
  // security.
  if (!change.lowers.empty()) json.Member("lowers_security", change.lowers);
  json.EndObject();
}

// Reading.

const JsonValue* Typed(const JsonValue& object, std::string_view key, JsonValue::Type type,
                       std::string& error) {
  // Sets `error` and returns null on failure. Callers look up several members before checking, so
  // when more than one fails, `error` names the last one looked up.
  const JsonValue* value = object.Find(key);
  if (value == nullptr || value->type != type) {
    error = "member \"" + std::string(key) + "\" missing or of the wrong type";
    return nullptr;
  }
  return value;
}

bool ReadLatin1(const JsonValue& object, std::string_view key, std::string& out,
                std::string& error) {
  const JsonValue* value = Typed(object, key, JsonValue::Type::kString, error);
  if (value == nullptr) return false;
  // Fails for any character above U+00FF, leaving `out` untouched.
  std::optional<std::string> latin1 = text::Latin1FromUtf8(value->text);
  if (!latin1) {
    error = "member \"" + std::string(key) + "\" holds a character beyond Latin-1";
    return false;
  }
  out = std::move(*latin1);
  return true;
}

bool ReadRecord(const JsonValue& change, std::string_view key, PhoneBookRecord& record,
                std::string& error) {
  const JsonValue* object = Typed(change, key, JsonValue::Type::kObject, error);
  if (object == nullptr) return false;
  // Stops at the first bad field, which can leave `record` partly filled.
  for (size_t field = 0; field < kRecordKeys.size(); ++field) {
    if (!ReadLatin1(*object, kRecordKeys[field], record.fields[field], error)) return false;
  }
  return true;
}

bool ReadSetting(const JsonValue& object, SettingChange& change, std::string& error) {
  const JsonValue* name = Typed(object, "name", JsonValue::Type::kString, error);
  const JsonValue* security = Typed(object, "security", JsonValue::Type::kBool, error);
  if (name == nullptr || security == nullptr) return false;
  // Only names known to the placement table are taken; the refused name is echoed through
  // Utf8OrLatin1.
  if (!PlaceOfName(name->text)) {
    error = "unknown setting \"" + text::Utf8OrLatin1(name->text) + "\"";
    return false;
  }
  change.name = name->text;
  change.security = security->boolean;
  // The flag must agree with PhoneSettings' own list. Otherwise flagging a plain setting would
  // drop its values, and unflagging a security setting would let a value through.
  if (change.security != PhoneSettings::IsSecuritySetting(change.name)) {
    error = "setting \"" + change.name + "\" is marked wrongly as security setting or not";
    return false;
  }
  if (change.security) {
    // Any "old" or "new", whatever its type, is refused for a security setting.
    if (object.Find("old") != nullptr || object.Find("new") != nullptr) {
      error = "security setting \"" + change.name + "\" carries a value";
      return false;
    }
  } else if (!ReadLatin1(object, "old", change.before, error) ||
             !ReadLatin1(object, "new", change.after, error)) {
    return false;
  }
  if (const JsonValue* lowers = object.Find("lowers_security")) {
    // An empty reason is refused because WriteSetting never writes one; an empty `lowers` means
    // "does not lower".
    if (lowers->type != JsonValue::Type::kString || lowers->text.empty()) {
      error = "member \"lowers_security\" of the wrong type";
      return false;
    }
    change.lowers = lowers->text;
  }
  return true;
}

bool ReadPhoneBookChange(const JsonValue& object, PhoneBookChange& change, std::string& error) {
  const JsonValue* word = Typed(object, "change", JsonValue::Type::kString, error);
  if (word == nullptr) return false;
  size_t kind = 0;
  while (kind < kRecordChangeWords.size() && kRecordChangeWords[kind] != word->text) ++kind;
  if (kind == kRecordChangeWords.size()) {
    error = "unknown phone book change \"" + text::Utf8OrLatin1(word->text) + "\"";
    return false;
  }
  change.kind = static_cast<RecordChange>(kind);
  // "added" carries only "new", "removed" only "old", and "changed" both. For example, "removed"
  // gives kind 1: "old" is read and "new" is not.
  if (change.kind != RecordChange::kAdded && !ReadRecord(object, "old", change.before, error)) {
    return false;
  }
  return change.kind == RecordChange::kRemoved || ReadRecord(object, "new", change.after, error);
}

}  // namespace

void WriteChangesMembers(JsonWriter& json, const ChangeSet& changes) {
  // "count" and "lowers_security" are derived from the set. The reader checks "count" against what
  // it rebuilt and does not read "lowers_security" at all.
  json.Member("count", static_cast<int64_t>(changes.Count()));
  json.MemberBool("lowers_security", changes.LowersSecurity());
  json.Key("settings");
  json.BeginArray();
  for (const SettingChange& change : changes.settings) WriteSetting(json, change);
  json.EndArray();
  json.Key("phone_book");
  json.BeginArray();
  for (const PhoneBookChange& change : changes.phoneBook) {
    json.BeginObject();
    json.Member("change", kRecordChangeWords[static_cast<size_t>(change.kind)]);
    if (change.kind != RecordChange::kAdded) WriteRecord(json, "old", change.before);
    if (change.kind != RecordChange::kRemoved) WriteRecord(json, "new", change.after);
    json.EndObject();
  }
  json.EndArray();
}

void WriteReadBackMembers(JsonWriter& json, const ReadBack& readBack) {
  json.MemberBool("verified", readBack.Verified());
  json.Key("rejected");
  json.BeginArray();
  for (const RejectedSetting& rejected : readBack.rejected) {
    json.BeginObject();
    json.Member("name", rejected.name);
    json.MemberBool("security", rejected.security);
    // The rejected value appears only for a setting outside the security list.
    if (!rejected.security) json.MemberLatin1("value", rejected.value);
    json.EndObject();
  }
  json.EndArray();
  json.Key("differences");
  json.BeginObject();
  // The differences are nested as one object holding the same members a change set writes.
  WriteChangesMembers(json, readBack.differences);
  json.EndObject();
}

std::string RenderChangesJson(const ChangeSet& changes, std::string_view from,
                              std::string_view to) {
  std::string out;
  JsonWriter json(out);
  json.BeginObject();
  json.Member("format", 1);
  json.Member("from", from);
  json.Member("to", to);
  WriteChangesMembers(json, changes);
  json.EndObject();
  // The trailing LF comes after the closing brace.
  return out + "\n";
}

bool ReadChangesMembers(const JsonValue& object, ChangeSet& changes, std::string& error) {
  const JsonValue* count = Typed(object, "count", JsonValue::Type::kNumber, error);
  const JsonValue* settings = Typed(object, "settings", JsonValue::Type::kArray, error);
  const JsonValue* phoneBook = Typed(object, "phone_book", JsonValue::Type::kArray, error);
  // All three members are looked up before any is used, so `error` names the last failing one.
  if (count == nullptr || settings == nullptr || phoneBook == nullptr) return false;
  // Cleared before filling. On a later refusal, `changes` holds only the items read up to that
  // point.
  changes = {};
  for (const JsonValue& item : settings->items) {
    SettingChange change;
    if (item.type != JsonValue::Type::kObject) {
      error = "a setting change is no object";
      return false;
    }
    if (!ReadSetting(item, change, error)) return false;
    changes.settings.push_back(std::move(change));
  }
  for (const JsonValue& item : phoneBook->items) {
    PhoneBookChange change;
    if (item.type != JsonValue::Type::kObject) {
      error = "a phone book change is no object";
      return false;
    }
    if (!ReadPhoneBookChange(item, change, error)) return false;
    changes.phoneBook.push_back(std::move(change));
  }
  // Compared after everything is read, so a count that disagrees with the items refuses the whole
  // set.
  if (count->Integer() != static_cast<int64_t>(changes.Count())) {
    error = "\"count\" does not match the changes";
    return false;
  }
  return true;
}

}  // namespace mivo::changes
