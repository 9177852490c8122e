/*
 * Turns an operations::GuardedExportReport into what the user sees: text lines on standard error,
 * or one JSON object through PrintData. A ReportSubject names what was exported and whether it
 * came from a history revision, which shapes the reason given when open security blocks an export.
 * PrintPlannedChanges and PrintOpenSecurityNote print the planned changes and, when profiles would
 * be sent open, a note. PrintGuardedReport gives the backup, the outcome, the history warnings and
 * what went unrecorded, in that order.
 */
#include "cli/guarded_report.h"

#include <iostream>

#include "changes/change_json.h"
#include "changes/change_render.h"
#include "changes/security_sources.h"
#include "cli/history_access.h"
#include "settings/config_line.h"
#include "text/terminal.h"

namespace mivo::cli {
namespace {

using operations::GuardedOutcome;

// Singular only for exactly one profile: {3} gives "profile " and {1, 2} gives "profiles ", each
// followed by ProfileList's rendering.
std::string Profiles(const std::vector<int>& profiles) {
  return (profiles.size() == 1 ? "profile " : "profiles ") + changes::ProfileList(profiles);
}

// What the guard stopped: "the security settings of profiles 1 and 2 would be sent as the
// defaults (Open, no keys)", "the phone lock password would be sent as the default
// (none)", or both joined by "and".
std::string WouldBeSent(const operations::GuardedExportReport& report) {
  // Either part may be empty; when both are present they are joined by " and ", and when neither
  // is, the result is empty.
  std::string what;
  const std::vector<int> profiles = changes::ProfilesOf(report.openSecurity);
  if (!profiles.empty()) {
    what = "the security settings of " + Profiles(profiles) +
           " would be sent as the defaults (Open, no keys)";
  }
  if (changes::NamesPhoneLock(report.openSecurity)) {
    if (!what.empty()) what += " and ";
    what += "the phone lock password would be sent as the default (none)";
  }
  return what;
}

std::string OpenSecurityReason(const operations::GuardedExportReport& report,
                               const ReportSubject& subject) {
  std::string why;
  // There are three reasons: a revision holding values that can be restored neither as defaults
  // nor from the phone, a revision older than those settings, or a file and --secrets that do not
  // give them. Only the last case escapes subject.what.
  if (subject.revision && !report.unrestored.empty()) {
    std::string names;
    for (const std::string& name : report.unrestored) names += (names.empty() ? "" : ", ") + name;
    why = subject.what + " holds values for " + names +
          " that are neither the defaults nor what the phone holds now (the history keeps only "
          "their digests)";
  } else if (subject.revision) {
    why = subject.what + " is from before they were set";
  } else {
    why = text::EscapeForTerminal(subject.what) + " and --secrets do not give them";
  }
  // Each reason ends with the two ways past the guard: --secrets or --allow-open-security.
  return WouldBeSent(report) + ": " + why +
         "; give them with --secrets FILE (mode 0600), or --allow-open-security to send the "
         "defaults";
}

// A line the phone rejected, for output: a security setting by its name only.
std::string Shown(const std::string& line) {
  // Parsed against a default PhoneSettings only to find the line's row; a security setting is
  // reduced to its parameter name so that its value is not shown, and an unparsed line (row below
  // zero) is shown whole.
  const PhoneSettings schema;
  ParsedSettingLine parsed;
  const int row = ParseLine(line, schema, parsed);
  if (row >= 0 && parsed.security) return std::string(schema.Parameter(row).Name());
  return line;
}

void Say(const std::string& text) { std::cerr << "mivo-cli: " << text << '\n'; }

}  // namespace

void PrintPlannedChanges(const operations::GuardedExportReport& report) {
  if (!report.changes.Empty()) std::cerr << changes::RenderChangesText(report.changes);
}

void PrintOpenSecurityNote(const operations::GuardedExportReport& report,
                           const ReportSubject& subject) {
  if (report.openProfiles.empty()) return;
  Say("note: an export would be refused: " + OpenSecurityReason(report, subject));
}

void PrintGuardedReport(const operations::GuardedExportReport& report, const ReportSubject& subject,
                        bool json) {
  // A backup revision of 0 means none was made; otherwise the line gives the show command that
  // displays it.
  if (report.backupRevision != 0) {
    Say("backup: revision " + std::to_string(report.backupRevision) + " of " + report.mac +
        " (mivo-cli show " + report.mac + "@" + std::to_string(report.backupRevision) + ")");
  }
  // Suffix for the verified, interrupted and read-back-differs lines; it is empty when the
  // report's revision is 0.
  const std::string revision = report.revision != 0
                                   ? "; the phone's settings are revision " +
                                         std::to_string(report.revision) + " of " + report.mac
                                   : std::string();
  switch (report.outcome) {
    case GuardedOutcome::kNothingToChange:
      Say("0 changes: the phone holds " + text::EscapeForTerminal(subject.what) +
          " already; nothing was sent (--force exports anyway)");
      break;
    case GuardedOutcome::kSecurityRefused:
      Say("refused: " + OpenSecurityReason(report, subject) + "; nothing was sent");
      break;
    case GuardedOutcome::kDrift:
      Say("refused: " + report.problem + "; nothing was sent (make a new plan)");
      break;
    case GuardedOutcome::kHistoryFailed:
      Say("refused: the phone's settings cannot be kept as a backup revision: " +
          text::EscapeForTerminal(report.problem) + "; nothing was sent");
      break;
    case GuardedOutcome::kImportFailed:
      Say("the phone's settings could not be imported; nothing was sent");
      break;
    case GuardedOutcome::kReadBackFailed:
      Say("read-back: the phone's settings could not be imported again: what it holds is not "
          "verified");
      break;
    case GuardedOutcome::kVerified:
      Say("read-back: the phone holds every value sent" + revision);
      break;
    case GuardedOutcome::kInterrupted:
      // Whether the upload happened decides the message: before it nothing was sent, and after it
      // the settings were sent but not read back.
      if (!report.uploaded) {
        Say("interrupted: nothing was sent");
      } else {
        Say("interrupted: the phone was sent the settings, which were not read back; the "
            "history records the export as interrupted" +
            revision);
      }
      break;
    case GuardedOutcome::kReadBackDiffers: {
      // With `json`, the read-back text goes straight to standard error; otherwise it goes through
      // PrintData.
      const std::string text = changes::RenderReadBackText(*report.readBack);
      if (json) {
        std::cerr << text;
      } else {
        PrintData(text);
      }
      Say("read-back: the phone does not hold what was sent" + revision);
      break;
    }
    // Other outcomes print no outcome line; the warnings and the not-recorded note below still
    // follow.
    default:
      break;
  }
  for (const std::string& warning : report.historyWarnings) {
    Say("warning: history: " + text::EscapeForTerminal(warning));
  }
  // For example, notRecorded {"revision"} reads "the revision of what the phone now holds"; any
  // other entry w reads "the w", and the entries are joined by " and ".
  if (report.ChangedButNotRecorded()) {
    std::string lost;
    for (const std::string& what : report.notRecorded) {
      lost += (lost.empty() ? "" : " and ") +
              (what == "revision" ? std::string("the revision of what the phone now holds")
                                  : "the " + what);
    }
    Say("exported, but not recorded: the history did not keep " + lost +
        " (the warnings above say why); the phone " + report.mac + " was changed all the same");
  }
}

// Writes one object with format 1; members with nothing to report are null or empty arrays rather
// than absent, except problem, which appears only when non-empty.
void PrintGuardedJson(const operations::GuardedExportReport& report, const ReportSubject& subject) {
  std::string out;
  text::JsonWriter json(out);
  json.BeginObject();
  json.Member("format", 1);
  json.Member("operation", subject.operation);
  json.Member("result", operations::GuardedResultText(report));
  json.Member("mac", report.mac);
  json.Member("firmware", report.firmware);
  if (!report.problem.empty()) json.Member("problem", report.problem);
  json.Key("open_security_profiles");
  json.BeginArray();
  for (const int profile : report.openProfiles) json.Number(profile);
  json.EndArray();
  json.Key("open_security_settings");
  json.BeginArray();
  for (const std::string& name : report.openSecurity) json.String(name);
  json.EndArray();
  json.Key("unrestored");
  json.BeginArray();
  for (const std::string& name : report.unrestored) json.String(name);
  json.EndArray();
  json.Key("changes");
  json.BeginObject();
  changes::WriteChangesMembers(json, report.changes);
  json.EndObject();
  json.Key("backup_revision");
  if (report.backupRevision != 0) {
    json.Number(report.backupRevision);
  } else {
    json.Null();
  }
  json.MemberBool("uploaded", report.uploaded);
  json.Key("upload_status");
  // A number only when something was uploaded and the outcome is not link lost, no answer or
  // interrupted; otherwise null.
  if (report.uploaded && report.outcome != GuardedOutcome::kLinkLost &&
      report.outcome != GuardedOutcome::kNoAnswer &&
      report.outcome != GuardedOutcome::kInterrupted) {
    json.Number(report.phoneStatus);
  } else {
    json.Null();
  }
  json.Key("phone_rejected");
  json.BeginArray();
  // Rejected lines pass through Shown, so security settings appear by name only, and they are
  // written as Latin-1.
  for (const std::string& line : report.phoneRejected) json.Latin1(Shown(line));
  json.EndArray();
  json.Key("read_back");
  if (report.readBack) {
    json.BeginObject();
    changes::WriteReadBackMembers(json, *report.readBack);
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("revision");
  if (report.revision != 0) {
    json.Number(report.revision);
  } else {
    json.Null();
  }
  json.Key("history_warnings");
  json.BeginArray();
  for (const std::string& warning : report.historyWarnings) json.String(warning);
  json.EndArray();
  json.Key("not_recorded");
  json.BeginArray();
  // Entries are listed only when something was uploaded; otherwise the array stays empty.
  if (report.uploaded) {
    for (const std::string& what : report.notRecorded) json.String(what);
  }
  json.EndArray();
  json.EndObject();
  PrintData(out + "\n");
}

}  // namespace mivo::cli
