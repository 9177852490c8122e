/*
 * Turns a guarded export's report into what a bench row and the people watching the bench get: the
 * row's result, step and error, the names of the rejected settings and a text of them for the
 * operator, the count of settings the export changed, and the names of the settings involved. When
 * the report holds a read-back, each function relies on the read-back's findings. Without one,
 * they use the phone's own rejected lines or the planned changes.
 */
#include "cli/bench_outcome.h"

#include "changes/settings_comparison.h"

namespace mivo::cli {

using fleet::BenchResult;
using fleet::BenchStep;
using operations::GuardedOutcome;

// The text is computed once and reused by every failing case. Outcomes that leave the switch fall
// to the plan step below.
fleet::RowOutcome ExportOutcome(const operations::GuardedExportReport& report, bool doneBefore) {
  const std::string text = operations::GuardedResultText(report);
  switch (report.outcome) {
    case GuardedOutcome::kVerified:
      return {BenchResult::kProvisioned, BenchStep::kNone, ""};
    case GuardedOutcome::kNothingToChange:
      return {doneBefore ? BenchResult::kAlreadyDone : BenchResult::kUnchanged, BenchStep::kNone,
              ""};
    case GuardedOutcome::kHistoryFailed:
      // A history failure counts against the backup step. The report's own problem replaces the
      // generic text when there is one.
      return {BenchResult::kFailed, BenchStep::kBackup,
              report.problem.empty() ? text : report.problem};
    case GuardedOutcome::kStopped:
    case GuardedOutcome::kExportFailed:
      return {BenchResult::kFailed, BenchStep::kExport, text};
    case GuardedOutcome::kReadBackFailed:
    case GuardedOutcome::kReadBackDiffers:
    case GuardedOutcome::kUploaded:  // the bench always reads back: not verified
      return {BenchResult::kFailed, BenchStep::kReadBack, text};
    case GuardedOutcome::kLinkLost:
    case GuardedOutcome::kNoAnswer:
    case GuardedOutcome::kInterrupted:
      // A lost link or silence after the upload is blamed on the export step. Before the upload,
      // it is blamed on the plan step.
      return {BenchResult::kFailed, report.uploaded ? BenchStep::kExport : BenchStep::kPlan, text};
    case GuardedOutcome::kImportFailed:
    case GuardedOutcome::kDrift:
    case GuardedOutcome::kSecurityRefused:
    case GuardedOutcome::kPlanned:
    case GuardedOutcome::kRunning:
      break;
  }
  return {BenchResult::kFailed, BenchStep::kPlan,
          report.problem.empty() ? text : text + ": " + report.problem};
}

std::vector<std::string> RejectedNames(const operations::GuardedExportReport& report) {
  std::vector<std::string> names;
  if (report.readBack) {
    for (const changes::RejectedSetting& rejected : report.readBack->rejected) {
      names.push_back(rejected.name);
    }
    return names;
  }
  for (const std::string& line : report.phoneRejected) {
    // For example, "Volume = 5" gives "Volume " and, once trimmed, "Volume". A line without '=' is
    // kept whole, so a name that still contains a space is dropped.
    std::string name = line.substr(0, line.find('='));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
    if (!name.empty() && name.find(' ') == std::string::npos) names.push_back(name);
  }
  return names;
}

std::string RejectedText(const operations::GuardedExportReport& report) {
  std::string text;
  if (report.readBack) {
    for (const changes::RejectedSetting& rejected : report.readBack->rejected) {
      text += (text.empty() ? "" : ", ") + rejected.name;
      // A security setting adds only its name, so its value never reaches the operator's text.
      if (!rejected.security) text += "=" + rejected.value;
    }
    return text;
  }
  for (const std::string& name : RejectedNames(report)) text += (text.empty() ? "" : ", ") + name;
  return text;
}

int ChangedByExport(const operations::GuardedExport& run) {
  const GuardedOutcome outcome = run.outcome();
  // Only an upload that was verified, or read back with differences, has changes worth counting.
  // Every other case counts 0.
  if (!run.report().uploaded ||
      (outcome != GuardedOutcome::kVerified && outcome != GuardedOutcome::kReadBackDiffers)) {
    return 0;
  }
  const changes::ChangeSet read =
      changes::CompareSettings({run.phoneSettings()}, {run.heldSettings()});
  return static_cast<int>(read.ChangedNames().size());
}

std::vector<std::string> SettingsInvolved(const operations::GuardedExportReport& report) {
  const std::optional<changes::ReadBack>& readBack = report.readBack;
  // With no read-back, or a verified one, the planned changes are the settings involved.
  if (!readBack || readBack->Verified()) return report.changes.ChangedNames();
  std::vector<std::string> names = readBack->differences.ChangedNames();
  for (const changes::RejectedSetting& rejected : readBack->rejected) {
    names.push_back(rejected.name);
  }
  return names;
}

}  // namespace mivo::cli
