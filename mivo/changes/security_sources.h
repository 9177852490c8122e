#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "changes/settings_comparison.h"
#include "changes/settings_digest.h"
#include "settings/phone_settings.h"

namespace mivo::changes {

// Where the security settings of an export come from. A saved configuration file never
// holds them, so a document opened from one sends the defaults of a new document (Open,
// no keys, no lock password) for every setting nobody gave: the guard below stops that
// from silently opening a secured phone.

// Names of settings of the security list, as the schema spells them.
using SecurityNames = std::set<std::string, std::less<>>;

// The network profile (1 to 4) a row of the table belongs to; 0 for any other row.
int ProfileOfRow(int row);

// The names, as the schema spells them, of the security settings `text` (configuration-file
// lines) names, whatever the values; a legacy name stands for the profile 1 setting it maps to.
SecurityNames SecurityNamesIn(std::string_view text);

// The security settings whose committed value in `document` is not that of a new document:
// somebody entered them (in the window, the wizard, or by an import). A document opened
// from a saved file holds the defaults until then.
SecurityNames SecurityNamesEntered(const PhoneSettings& document);

// Where the security settings of an export come from, for SecurityGuard.
struct SecuritySources {
  // Named by the file or a secrets file, or entered in the window: a change of one of
  // them is what the user asked for, also one that lowers security.
  SecurityNames given;
  // Taken from a stored revision's digests (the default, or what the phone holds): a
  // change of one is asked for unless it lowers security.
  SecurityNames restored;
  // A stored revision's values that could not be taken from anywhere, in table order:
  // the export cannot bring them back, whether it changes them or not.
  std::vector<std::string> unrestored;
};

// The guard over the security settings an export sends. Every security change in
// `changes` that the sources do not ask for gets its reason in `lowers` (when it has none
// yet): a setting nobody gave is sent as the default; an unrestored one as well. Returns,
// in table order, every security setting the export must not send without the user's
// consent: those changes, the restored changes that lower security, and every unrestored
// setting. Empty when the export may go.
std::vector<std::string> SecurityGuard(ChangeSet& changes, const SecuritySources& sources);

// The network profiles (1 to 4), in order, that settings of `names` belong to.
std::vector<int> ProfilesOf(const std::vector<std::string>& names);

// Whether `names` holds a setting of the phone lock (ResetPhoneLockPW, ChangePhoneLockPW,
// PhoneLockPW).
bool NamesPhoneLock(const std::vector<std::string>& names);

// "1", "1 and 3", "1, 2 and 4".
std::string ProfileList(const std::vector<int>& profiles);

// Why a secrets text must be refused, or nullopt: every line other than comments and
// empty lines must set a setting of the security list to a value that passes its check.
// The reason names the line by its number and the setting by its name, never its value.
std::optional<std::string> SecretsProblem(std::string_view text);

// Which security values of a stored revision an export of it can send again.
struct SecurityRestore {
  SecurityNames restored;                 // taken from the default or the phone
  std::vector<std::string> unknownNames;  // values found nowhere, in table order
};

// Sets the security settings of `document` (working values) to those of a stored
// revision, known only by their keyed digests `revision`: a value whose digest is that
// of the setting's default, or that of the value `phone` holds now, is taken; settings
// named in `given` (from a secrets file) are left as the document holds them; any other
// is unknown and left at the document's value. Commit the document afterwards.
// A revision without digests (none kept) restores nothing and finds every value unknown.
SecurityRestore RestoreSecuritySettings(PhoneSettings& document, const SecurityDigests& revision,
                                        const PhoneSettings& phone, DigestKey key,
                                        const std::set<std::string, std::less<>>& given);

}  // namespace mivo::changes
