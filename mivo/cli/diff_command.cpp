/*
 * Compares two sides, each a configuration file or a history revision named MAC@N, and prints the
 * change set as text or as JSON. Diff loads each argument into a Side. An argument that parses as
 * a revision name is fetched from the history store, and anything else is read as Open reads a
 * file, starting from the defaults. The store opened by a revision load stays in Diff. Its digest
 * key goes to CompareSettings along with each side's security digests, and file sides have none.
 */
#include "cli/diff_command.h"

#include <iostream>
#include <optional>

#include "changes/change_json.h"
#include "changes/change_render.h"
#include "changes/settings_comparison.h"
#include "changes/settings_text.h"
#include "cli/console_ui.h"
#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "cli/session.h"
#include "settings/config_file.h"
#include "text/terminal.h"

namespace mivo::cli {
namespace {

// One side of the comparison: a configuration file as Open reads it, or a revision of
// the history with the digests that stand for its security settings.
struct Side {
  PhoneSettings settings;
  std::optional<changes::SecurityDigests> security;
};

class Diff {
 public:
  explicit Diff(Session& session) : m_session(session) {}

  // kExitOk with `side` filled, or the status of the failure after its message.
  int Load(const std::string& argument, Side& side) {
    // A revision name is tried first, so an argument of the MAC@N form is always looked up in the
    // history, never read as a file.
    if (const std::optional<history::RevisionName> name = history::ParseRevisionName(argument)) {
      return LoadRevision(*name, side);
    }
    return LoadFile(argument, side);
  }

  // When neither side was a revision, m_store is null and a default-constructed DigestKey is used.
  changes::DigestKey Key() const { return m_store ? m_store->DigestKey() : changes::DigestKey(); }

 private:
  int LoadRevision(const history::RevisionName& name, Side& side) {
    m_store = m_session.History();
    // A null store gives kExitHistory without a message here.
    if (!m_store) return kExitHistory;
    const history::Result<std::optional<history::Revision>> found =
        m_store->FindRevision(name.mac, name.number);
    // A store error gives status 9 with its text. A missing revision gives status 3, naming the
    // store's location.
    if (!found) {
      std::cerr << "mivo-cli: " << text::EscapeForTerminal(found.error()) << '\n';
      return kExitHistory;
    }
    if (!*found) {
      std::cerr << "mivo-cli: " << name.mac << "@" << name.number << ": no such revision in "
                << text::EscapeForTerminal(m_store->Location()) << '\n';
      return kExitFile;
    }
    // `side` holds the defaults already: the revision's text goes straight onto them.
    changes::ApplyConfigurationText(side.settings, (*found)->settingsText);
    side.security = std::move((*found)->security);
    return kExitOk;
  }

  // As Open reads a file: bad lines are reported and skipped, a phone book line past
  // PhBook_Count ends the reading.
  static int LoadFile(const std::string& file, Side& side) {
    const std::string shown = text::EscapeForTerminal(file);
    ConsoleSettingsUi ui(std::cerr, shown, SettingDialogResult::kSkip, true);
    SettingsBuffer buffer;
    if (!ReadFile(file, buffer, ui)) return kExitFile;
    int stoppedAt = 0;
    if (LoadBuffer(side.settings, LoadMode::kOpen, buffer, ui, &stoppedAt) ==
        LoadOutcome::kStoppedAtPhoneBook) {
      std::cerr << "mivo-cli: " << shown << ":" << stoppedAt
                << ": phone book line beyond PhBook_Count; this line and the rest of the file "
                   "are not read\n";
    }
    // The loaded values are committed, and the phone book and speed dial are synced in commit
    // mode. The compared settings are then the committed ones.
    side.settings.CommitAll();
    SyncPhoneBookAndSpeedDial(side.settings, SyncMode::kCommit, nullptr);
    return kExitOk;
  }

  Session& m_session;
  history::HistoryStore* m_store = nullptr;
};

}  // namespace

void SetupDiff(CLI::App& command, DiffOptions& options) {
  command.description(
      "Show what differs from A to B, each a configuration file or a revision of the history "
      "(MAC@N): every setting with its old and new value, grouped by the tab that shows it, "
      "phone book entries added, removed and changed, and security settings by name only; "
      "changes that lower a profile's security come first. \"0 changes\" when they hold the "
      "same. Exit status: 0 done (whether or not they differ), 2 bad option, 3 a file cannot "
      "be read or a revision is not in the history, 9 the history database cannot be used");
  command.add_option("A", options.from, "Configuration file or revision MAC@N")->required();
  command.add_option("B", options.to, "Configuration file or revision MAC@N")->required();
  command.add_flag("--json", options.json,
                   "Print the changes as one JSON object (\"format\": 1) instead of text");
}

// A is loaded before B, so a failure on A returns its status before B is read. Each Side starts
// from default PhoneSettings.
int RunDiff(const DiffOptions& options, Session& session) {
  Diff diff(session);
  Side from;
  Side to;
  if (const int status = diff.Load(options.from, from); status != kExitOk) return status;
  if (const int status = diff.Load(options.to, to); status != kExitOk) return status;
  // A side without digests is passed as nullptr.
  const changes::ChangeSet changes =
      changes::CompareSettings({from.settings, from.security ? &*from.security : nullptr},
                               {to.settings, to.security ? &*to.security : nullptr}, diff.Key());
  // The status is whatever PrintData returns for the rendered text. The JSON form also carries
  // both arguments as given.
  return PrintData(options.json ? changes::RenderChangesJson(changes, options.from, options.to)
                                : changes::RenderChangesText(changes));
}

}  // namespace mivo::cli
