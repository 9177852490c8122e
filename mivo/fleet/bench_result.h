#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mivo::fleet {

// What became of a phone at the bench: one report row each.
enum class BenchResult {
  kProvisioned,     // its file was exported and read back: it holds it
  kUnchanged,       // it held its file already; nothing was sent
  kAlreadyDone,     // the same, and the history shows a bench's verified export of that file
  kNotInInventory,  // nothing but the login that told who it is, and the logout
  kNotInRun,        // in the inventory but not selected by --limit: the same
  kRefused,         // its MAC was being provisioned on another port at the time: the same
  kFailed,          // at the row's step, with its error
};

// How the counts of a run take a result.
enum class ResultKind { kDone, kFailed, kSkipped };
ResultKind KindOf(BenchResult result);

// The report's words for a result: "provisioned", "unchanged", "already done", "not in
// inventory", "not in this run", "refused", "failed". The one place they are spelled.
std::string_view ResultText(BenchResult result);
// The result a report's word stands for; nullopt for any other text.
std::optional<BenchResult> ResultFromText(std::string_view text);

// Where a phone's visit failed.
enum class BenchStep {
  kNone,
  kIdentity,  // its MAC address could not be read or is no MAC address
  kFirmware,  // the firmware upload, or the version it came back with
  kRestart,   // it did not come back after the firmware upload
  kRender,    // its file could not be made
  kPlan,      // the import and comparison before anything is sent
  kBackup,    // its settings could not be kept before the export
  kExport,    // the export itself
  kReadBack,  // the import after the export, or what it found
};

// The report's words for a step ("" for kNone, "firmware", "restart", "render", "plan",
// "backup", "export", "read-back", "identity").
std::string_view StepText(BenchStep step);

// The result, step and error of one phone's visit, for its report row.
struct RowOutcome {
  BenchResult result = BenchResult::kFailed;
  BenchStep step = BenchStep::kNone;
  std::string error;

  bool operator==(const RowOutcome&) const = default;
};

}  // namespace mivo::fleet
