#include "cli/apply_command.h"

#include <iostream>
#include <optional>

#include "changes/change_plan.h"
#include "changes/security_sources.h"
#include "cli/exit_codes.h"
#include "cli/session.h"
#include "settings/regular_file.h"
#include "text/terminal.h"

namespace mivo::cli {
namespace {

// The plan file, opened without waiting (a FIFO or a device is refused) and read up to
// one byte more than any plan holds; nullopt when it cannot be read.
std::optional<std::string> PlanFileText(const std::string& path) {
  const std::optional<RegularFile> file = OpenRegularFile(path);
  std::string text;
  if (!file || !file->ReadAtMost(changes::kMaxPlanSize + 1, text)) return std::nullopt;
  return text;
}

}  // namespace

void SetupApply(CLI::App& command, ApplyOptions& options) {
  command.description(
      std::string("Export the file a plan (plan --out) was made for, as export does, but only "
                  "when the file, the phone and its settings are still those the plan was made "
                  "against and the export makes exactly the plan's changes; otherwise nothing "
                  "is sent (status 11).") +
      kSafeCommandStatuses);
  command.add_option("PLAN", options.plan, "Plan file written by plan --out")->required();
  AddSafeOptions(command, options.safe, true);
}

int RunApply(const ApplyOptions& options, Session& session) {
  const std::optional<std::string> text = PlanFileText(options.plan);
  std::string error;
  const std::optional<changes::ChangePlan> plan =
      text ? changes::ReadPlan(*text, error) : std::nullopt;
  if (!plan) {
    std::cerr << "mivo-cli: " << text::EscapeForTerminal(options.plan) << ": "
              << (text ? "no plan: " + text::EscapeForTerminal(error)
                       : std::string("cannot be read as a regular file"))
              << '\n';
    return kExitFile;
  }
  // The file is read once here: its digest is checked on this text, and this text is sent.
  Target target;
  if (const int status =
          LoadTarget(plan->targetPath, options.safe.secrets, options.safe.inventory, target);
      status != kExitOk) {
    return status;
  }
  if (changes::Sha256Hex(target.fileText) != plan->targetSha256) {
    std::cerr << "mivo-cli: refused: " << text::EscapeForTerminal(plan->targetPath)
              << " changed since the plan was made; nothing was sent (make a new plan)\n";
    return kExitDrift;
  }
  history::HistoryStore* store = session.History();
  if (store == nullptr) return kExitHistory;
  return RunGuarded(
      session, options.safe,
      operations::GuardedExportRequest::Apply(*plan, target.given, options.safe.consent()), target,
      store, {"apply", plan->targetPath, false});
}

}  // namespace mivo::cli
