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

std::string Profiles(const std::vector<int>& profiles) {
  return (profiles.size() == 1 ? "profile " : "profiles ") + changes::ProfileList(profiles);
}

std::string OpenSecurityReason(const operations::GuardedExportReport& report,
                               const ReportSubject& subject) {
  return "the security settings of " + Profiles(report.openProfiles) +
         " would be sent as the defaults (Open, no keys): " +
         (subject.revision ? subject.what +
                                 " holds values for them that are neither the defaults nor "
                                 "what the phone holds now (the history keeps only their "
                                 "digests)"
                           : text::EscapeForTerminal(subject.what) + " names none of them") +
         "; give them with --secrets FILE (mode 0600), or --allow-open-security to send the "
         "defaults";
}

// A line the phone rejected, for output: a security setting by its name only.
std::string Shown(const std::string& line) {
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
  if (report.backupRevision != 0) {
    Say("backup: revision " + std::to_string(report.backupRevision) + " of " + report.mac +
        " (mivo-cli show " + report.mac + "@" + std::to_string(report.backupRevision) + ")");
  }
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
    case GuardedOutcome::kReadBackDiffers: {
      const std::string text = changes::RenderReadBackText(*report.readBack);
      if (json) {
        std::cerr << text;
      } else {
        PrintData(text);
      }
      Say("read-back: the phone does not hold what was sent" + revision);
      break;
    }
    default:
      break;
  }
  for (const std::string& warning : report.historyWarnings) {
    Say("warning: history: " + text::EscapeForTerminal(warning));
  }
}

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
  if (report.uploaded && report.outcome != GuardedOutcome::kLinkLost &&
      report.outcome != GuardedOutcome::kNoAnswer) {
    json.Number(report.phoneStatus);
  } else {
    json.Null();
  }
  json.Key("phone_rejected");
  json.BeginArray();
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
  json.EndObject();
  PrintData(out + "\n");
}

}  // namespace mivo::cli
