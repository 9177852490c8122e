/*
 * Defines the one-phone plan command. SetupPlan registers FILE, --out, the safe options and the
 * fleet options with CLI11, and RunPlan carries the command out. RunPlan first hands over to the
 * fleet form when its options ask for it. Otherwise it loads FILE as the export target, runs the
 * guarded export in plan-only form against the connected phone, and turns the resulting report
 * into a change plan. The plan is written to --out when given, then printed as JSON or as text.
 */
#include "cli/plan_command.h"

#include <filesystem>
#include <iostream>

#include "changes/change_plan.h"
#include "changes/change_render.h"
#include "changes/security_sources.h"
#include "cli/exit_codes.h"
#include "cli/history_access.h"
#include "cli/session.h"
#include "settings/file_replace.h"
#include "text/terminal.h"

namespace mivo::cli {

void SetupPlan(CLI::App& command, PlanOptions& options) {
  command.description(
      std::string("Log in, import the phone's settings (as the automatic import does) and show "
                  "what an export of FILE would change on it, as diff shows it: every setting "
                  "with its old and new value, phone book entries, security settings by name "
                  "only; \"0 changes\" when the phone holds FILE already. Nothing but the import "
                  "reaches the phone; FILE is not rewritten. --out keeps the plan, with a "
                  "digest of the phone's settings, for apply.") +
      kSafeCommandStatuses + kFleetPlanHelp);
  // FILE is not marked required: RunFleetPlanIfAsked gives the usage error when neither FILE nor
  // the fleet's options are given.
  command.add_option("FILE", options.file, "Configuration file to plan the export of");
  command.add_option("--out", options.out, "Write the plan (JSON) to PLAN for apply")
      ->type_name("PLAN");
  AddSafeOptions(command, options.safe, false);
  AddFleetPlanOptions(command, options.fleet);
}

int RunPlan(const PlanOptions& options, Session& session) {
  if (const std::optional<int> status =
          RunFleetPlanIfAsked(options.fleet, options.safe, options.file, options.out, session)) {
    return *status;
  }
  Target target;
  if (const int status =
          LoadTarget(options.file, options.safe.secrets, options.safe.inventory, target);
      status != kExitOk) {
    return status;
  }
  // Without --out the history may be missing (HistoryOrWarn can give null and the plan still
  // runs). A plan file needs the store, so a missing store stops the run here with kExitHistory
  // before the phone is reached.
  history::HistoryStore* store = nullptr;
  if (options.out.empty()) {
    store = session.HistoryOrWarn();
  } else if (store = session.History(); store == nullptr) {
    std::cerr << "mivo-cli: a plan file needs the history (its digest key)\n";
    return kExitHistory;
  }
  // The plan records the digest of FILE's text and FILE's absolute, normalised path, so apply can
  // find the file from any working directory and see whether it changed.
  const std::string sha256 = changes::Sha256Hex(target.fileText);
  const std::string absolute = std::filesystem::absolute(options.file).lexically_normal();
  const ReportSubject subject{"plan", options.file, false};
  operations::GuardedExportReport report;
  const int status =
      RunGuarded(session, options.safe, operations::GuardedExportRequest::Plan(target.given),
                 target, store, subject, &report);
  // A run that ended before kPlanned, for example at the login, has no changes to keep, so the
  // run's own status is returned and nothing is written.
  if (status != kExitOk || report.outcome != operations::GuardedOutcome::kPlanned) return status;

  const changes::ChangePlan plan{report.mac, report.phoneDigest, absolute, sha256, report.changes};
  const std::string document = changes::WritePlan(plan);
  // The plan file is written before anything is printed, so a failed write ends with kExitFile and
  // no output on standard output.
  if (!options.out.empty() && !ReplaceFileContents(options.out, document)) {
    std::cerr << "mivo-cli: cannot write " << text::EscapeForTerminal(options.out) << '\n';
    return kExitFile;
  }
  PrintOpenSecurityNote(report, subject);
  return PrintData(options.safe.json ? document : changes::RenderChangesText(report.changes));
}

}  // namespace mivo::cli
