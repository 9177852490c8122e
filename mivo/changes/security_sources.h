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
// no keys) for every profile whose settings nobody gave: the guard below stops that
// from silently opening a secured phone.

// The network profile (1 to 4) a row of the table belongs to; 0 for any other row.
int ProfileOfRow(int row);

// The profiles whose security settings `text` (configuration-file lines) names, whatever
// the values: a line of ProfN_Authentication ... ProfN_WEPkey4_EncryptionBit, or of a
// legacy name that stands for one of profile 1's.
std::set<int> ProfilesWithSecurityIn(std::string_view text);

// The names, as the schema spells them, of the security settings `text` names.
std::set<std::string, std::less<>> SecurityNamesIn(std::string_view text);

// The profiles whose security settings in `document` (committed values) are not all those
// of a new document: somebody entered them (in the window, the wizard, or by an import).
// A document opened from a saved file holds the defaults until then.
std::set<int> ProfilesWithSecurityEntered(const PhoneSettings& document);

// The profiles, in order, whose security settings `changes` change although they are not
// in `given`: an export would send them as the defaults. Empty when the export may go.
std::vector<int> ProfilesLeftOpen(const ChangeSet& changes, const std::set<int>& given);

// "1", "1 and 3", "1, 2 and 4".
std::string ProfileList(const std::vector<int>& profiles);

// Why a secrets text must be refused, or nullopt: every line other than comments and
// empty lines must set a setting of the security list to a value that passes its check.
// The reason names the line by its number and the setting by its name, never its value.
std::optional<std::string> SecretsProblem(std::string_view text);

// Which security values of a stored revision an export of it can send again.
struct SecurityRestore {
  std::set<int> unknownProfiles;          // profiles with a value that could not be found
  std::vector<std::string> unknownNames;  // every such setting, phone lock ones included
};

// Sets the security settings of `document` (working values) to those of a stored
// revision, known only by their keyed digests `revision`: a value whose digest is that
// of the setting's default, or that of the value `phone` holds now, is taken; settings
// named in `given` (from a secrets file) are left as the document holds them; any other
// is unknown and left at the document's value. Commit the document afterwards.
SecurityRestore RestoreSecuritySettings(PhoneSettings& document, const SecurityDigests& revision,
                                        const PhoneSettings& phone, DigestKey key,
                                        const std::set<std::string, std::less<>>& given);

}  // namespace mivo::changes
