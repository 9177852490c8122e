#pragma once

#include <string>
#include <string_view>

#include "changes/read_back.h"
#include "changes/settings_comparison.h"
#include "text/json_reader.h"
#include "text/json_writer.h"

namespace mivo::changes {

// The changes as members of the JSON object being written: "count", "lowers_security"
// (true or false), "settings" (one object per change: "name", "tab", "section",
// "label", "security", and "old" and "new" for a setting outside the security list, and
// "lowers_security" with the reason for a change that lowers the phone's security) and
// "phone_book" (one object per entry: "change" added, removed or changed, and its "old"
// and/or "new" entry with "name", "office_number", "home_number", "cell_number",
// "email_address"). Values are converted from Latin-1; security values never appear.
void WriteChangesMembers(text::JsonWriter& json, const ChangeSet& changes);

// A read-back as members of the JSON object being written: "verified" (true or false),
// "rejected" (one object per setting the phone rejected: "name", "security", and "value"
// unless a security setting) and "differences" (an object with the members of
// WriteChangesMembers, "old" the value sent and "new" the value the phone holds).
void WriteReadBackMembers(text::JsonWriter& json, const ReadBack& readBack);

// The document of `mivo-cli diff --json`: "format": 1, "from" and "to" (what was
// compared, as the user named it), then the members above. Ends with LF.
std::string RenderChangesJson(const ChangeSet& changes, std::string_view from, std::string_view to);

// Reads the members written by WriteChangesMembers from `object` back into `changes`.
// Refuses, with a reason in `error`: a missing or mistyped member, a setting name that
// is not in the table or not spelled as the schema spells it, a security setting that
// carries a value or a value of another setting missing, a text beyond Latin-1, an
// unknown entry change, a "count" that does not match the changes. Tab, section and
// label are not read: they follow from the name.
bool ReadChangesMembers(const text::JsonValue& object, ChangeSet& changes, std::string& error);

}  // namespace mivo::changes
