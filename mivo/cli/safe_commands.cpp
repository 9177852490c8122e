// mivo-cli plan, export, apply and rollback: changes to a phone made the safe way, through
// the guarded export of mivo/operations (plan, backup revision, export, read-back, audit).

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "changes/change_plan.h"
#include "changes/change_render.h"
#include "changes/security_sources.h"
#include "changes/settings_text.h"
#include "cli/batch_options.h"
#include "cli/console_ui.h"
#include "cli/core_application.h"
#include "cli/exit_codes.h"
#include "cli/export_target.h"
#include "cli/guarded_report.h"
#include "cli/guarded_work.h"
#include "cli/history_access.h"
#include "cli/link_commands.h"
#include "cli/output.h"
#include "cli/phone_audit.h"
#include "cli/secrets_file.h"
#include "link/replies.h"
#include "operations/file_export_document.h"
#include "operations/operation_texts.h"
#include "settings/config_file.h"
#include "settings/file_replace.h"

namespace mivo::cli {
namespace {

// Help text appended to the descriptions of all four commands registered below, listing the exit
// statuses they can end with.
constexpr char kStatuses[] =
    " Exit status: 0 done (also \"0 changes\"), 1 bad lines in FILE, 2 bad option, 3 a file "
    "could not be read or written or was refused (a secrets file others may read included), 4 "
    "not connected, link lost or no answer in time, 5 login refused or invalid Admin password, "
    "6 phone in boot code mode, 7 the phone or the TFTP server reported an error, 8 a question "
    "answered No (give --yes), 9 the "
    "history database cannot be used, 10 the read-back differs from what was sent, 11 the "
    "phone, its settings, the file or the changes are not those the plan was made for, 12 "
    "refused: profiles would be left with the default security settings (Open, no keys).";

// The options of plan, export, apply and rollback, as written.
struct SafeOptions {
  // Batch options as written on the command line; ResolveBatchOptions turns them into BatchOptions
  // when a command runs.
  WrittenBatchOptions batch;
  // With json, the batch UI writes to a discarded stream, so standard output carries only the JSON
  // document.
  bool json = false;
  // Registered only when AddSafeOptions is called with exports true, so for plan it stays false.
  bool force = false;
  bool allowOpenSecurity = false;
  // Path of the secrets file handed to LoadTarget; empty when --secrets is not given.
  std::string secrets;
  // Registered only by export; for plan, apply and rollback it stays false.
  bool withoutHistory = false;
};

// exports is false only for plan, so plan offers neither --force nor --allow-open-security.
void AddSafeOptions(CLI::App& command, SafeOptions& options, bool exports) {
  command.add_flag("--json", options.json,
                   "Print one JSON object (\"format\": 1) on standard output");
  command
      .add_option("--secrets", options.secrets,
                  "Take the security settings from FILE: lines of the security list only, a "
                  "file nobody but its owner may read or write (mode 0600)")
      ->type_name("FILE");
  if (exports) {
    command.add_flag("--force", options.force, "Export also when the phone holds it already");
    command.add_flag("--allow-open-security", options.allowOpenSecurity,
                     "Export also when profiles whose security settings nobody gave would be "
                     "sent the defaults (Open, no keys)");
  }
  AddBatchOptions(command, options.batch);
}

// Runs the guarded export of `target` and reports it. `store` may be null only for a
// plan or an export told to go on without the history.
int RunGuarded(const SafeOptions& written, operations::GuardedExportRequest request, Target& target,
               history::HistoryStore* store, const ReportSubject& subject,
               operations::GuardedExportReport* finished = nullptr) {
  const BatchOptions options = ResolveBatchOptions(written.batch);
  // With --json only the document goes to standard output.
  std::ostringstream unused;
  BatchUi ui(written.json ? unused : std::cout, std::cerr, target.path, options.yes,
             options.showProgress);
  // The target's settings are moved into the document, so target.settings must not be read after
  // this line; path, given and secretNames are still read below.
  operations::FileExportDocument document(target.path, std::move(target.settings));
  // These fields are filled in for every command from the target and the written options, whatever
  // the caller put in them before.
  request.securityGiven = target.given;
  request.secretNames = target.secretNames;
  request.force = written.force;
  request.allowOpenSecurity = written.allowOpenSecurity;
  // Plan-only runs and JSON runs get no onPlanned callback: a plan prints its changes itself after
  // the run, and JSON keeps standard output for the document.
  if (!written.json && !request.planOnly) request.onPlanned = PrintPlannedChanges;
  GuardedWork work(store, std::move(request), document);
  // Kept in a local so that what EnsureCoreApplication returns stays held for the whole batch
  // below.
  const auto application = EnsureCoreApplication();
  operations::PhoneIdentity identity;
  // identity receives what RunBatch learned of the phone; it is used for the audit row when the
  // guarded export never started.
  const int status = RunBatch(options, work, ui, std::cerr, &identity);
  const operations::GuardedExport* run = work.run();
  if (run == nullptr) {
    // The phone was never reached beyond the login: its audit row, if any, is the login's.
    AuditBatchCommand(subject.operation, status, identity);
    return status;
  }
  // The report is copied out for callers such as plan, which build their output from it after this
  // returns.
  if (finished != nullptr) *finished = run->report();
  // Plan prints nothing here; its caller prints either the changes or the plan document once it
  // has checked the outcome.
  if (subject.operation != "plan") {
    PrintGuardedReport(run->report(), subject, written.json);
    if (written.json) PrintGuardedJson(run->report(), subject);
  }
  return status;
}

// The history for an export: the store, or without one nullptr and `status` kExitHistory
// unless --without-history lets the export go on.
std::unique_ptr<history::SqliteHistoryStore> HistoryForExport(bool withoutHistory, int& status) {
  // status starts at kExitOk, and only a missing store without --without-history changes it.
  status = kExitOk;
  // With --without-history, a missing store gives null instead of an error, and the export goes on
  // with no backup revision and no audit row.
  if (withoutHistory) return OpenHistoryOrWarn();
  auto store = OpenHistory();
  if (!store) {
    std::cerr << "mivo-cli: nothing sent: without the history there is no backup of the "
                 "phone's settings; give --without-history to export anyway\n";
    status = kExitHistory;
  }
  return store;
}

// Reads the whole file in binary mode. ok tells whether the input stream is still usable
// afterwards, so a file that cannot be opened gives ok false and apply reports it as "cannot be
// read".
std::string FileContents(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  ok = static_cast<bool>(in) || in.eof();
  return text.str();
}

// plan FILE.

struct PlanOptions {
  SafeOptions safe;
  std::string file;
  std::string out;
};

int RunPlan(const PlanOptions& options) {
  Target target;
  if (const int status = LoadTarget(options.file, options.safe.secrets, target);
      status != kExitOk) {
    return status;
  }
  // The store is owned here, and RunGuarded gets only its raw pointer, which may be null without
  // --out.
  std::unique_ptr<history::SqliteHistoryStore> store;
  if (options.out.empty()) {
    store = OpenHistoryOrWarn();
  } else if (store = OpenHistory(); !store) {
    std::cerr << "mivo-cli: a plan file needs the history (its digest key)\n";
    return kExitHistory;
  }
  const std::string sha256 = changes::Sha256Hex(target.fileText);
  const std::string absolute = std::filesystem::absolute(options.file).lexically_normal();
  operations::GuardedExportRequest request;
  // planOnly keeps the onPlanned callback out of the run, and the subject "plan" keeps RunGuarded
  // from printing its report.
  request.planOnly = true;
  request.auditOperation = "plan";
  const ReportSubject subject{"plan", options.file, false};
  operations::GuardedExportReport report;
  const int status =
      RunGuarded(options.safe, std::move(request), target, store.get(), subject, &report);
  // Anything short of kPlanned leaves nothing to record, so the run's status is returned
  // unchanged.
  if (status != kExitOk || report.outcome != operations::GuardedOutcome::kPlanned) return status;

  const changes::ChangePlan plan{report.mac, report.phoneDigest, absolute, sha256, report.changes};
  const std::string document = changes::WritePlan(plan);
  // The plan file is written before anything is printed, so a failed write gives kExitFile and no
  // output.
  if (!options.out.empty() && !ReplaceFileContents(options.out, document)) {
    std::cerr << "mivo-cli: cannot write " << EscapeControlCharacters(options.out) << '\n';
    return kExitFile;
  }
  PrintOpenSecurityNote(report, subject);
  return PrintData(options.safe.json ? document : changes::RenderChangesText(report.changes));
}

// export FILE.

struct ExportOptions {
  SafeOptions safe;
  std::string file;
};

int RunExport(const ExportOptions& options) {
  Target target;
  if (const int status = LoadTarget(options.file, options.safe.secrets, target);
      status != kExitOk) {
    return status;
  }
  int status = kExitOk;
  // The export stops here with kExitHistory when the store is missing and --without-history was
  // not given.
  const auto store = HistoryForExport(options.safe.withoutHistory, status);
  if (status != kExitOk) return status;
  // No expected MAC, digest or changes are set, unlike in apply and rollback.
  operations::GuardedExportRequest request;
  return RunGuarded(options.safe, std::move(request), target, store.get(),
                    {"export", options.file, false});
}

// apply PLAN.

struct ApplyOptions {
  SafeOptions safe;
  std::string plan;
};

int RunApply(const ApplyOptions& options) {
  bool ok = false;
  const std::string text = FileContents(options.plan, ok);
  std::string error;
  const std::optional<changes::ChangePlan> plan =
      ok ? changes::ReadPlan(text, error) : std::nullopt;
  if (!plan) {
    std::cerr << "mivo-cli: " << EscapeControlCharacters(options.plan) << ": "
              << (ok ? "no plan: " + EscapeControlCharacters(error) : "cannot be read") << '\n';
    return kExitFile;
  }
  Target target;
  // The target is the file the plan names by its absolute path, not a file given on this command
  // line.
  if (const int status = LoadTarget(plan->targetPath, options.safe.secrets, target);
      status != kExitOk) {
    return status;
  }
  // The file's digest is checked before the store is opened or the phone reached, so a changed
  // file returns kExitDrift with nothing sent.
  if (changes::Sha256Hex(target.fileText) != plan->targetSha256) {
    std::cerr << "mivo-cli: refused: " << EscapeControlCharacters(plan->targetPath)
              << " changed since the plan was made; nothing was sent (make a new plan)\n";
    return kExitDrift;
  }
  // Unlike plan, apply requires the store; without it nothing is sent (kExitHistory).
  const auto store = OpenHistory();
  if (!store) return kExitHistory;
  operations::GuardedExportRequest request;
  // These are the MAC, settings digest and changes recorded in the plan; the guarded export is
  // given them to check the connected phone against.
  request.expectedMac = plan->mac;
  request.expectedPhoneDigest = plan->phoneDigest;
  request.expectedChanges = plan->changes;
  request.auditOperation = "apply";
  return RunGuarded(options.safe, std::move(request), target, store.get(),
                    {"apply", plan->targetPath, false});
}

// rollback MAC --to N.

struct RollbackOptions {
  SafeOptions safe;
  std::string mac;
  int to = 0;
};

int RunRollback(const RollbackOptions& options) {
  const std::string mac = MacArgument(options.mac);
  if (mac.empty()) return kExitUsage;
  // Rollback needs the store, because the revision comes from it.
  const auto store = OpenHistory();
  if (!store) return kExitHistory;
  const history::Result<std::optional<history::Revision>> found =
      store->FindRevision(mac, options.to);
  // A store error is reported with its message as kExitHistory, and a missing revision as
  // kExitFile.
  if (!found) {
    std::cerr << "mivo-cli: " << EscapeControlCharacters(found.error()) << '\n';
    return kExitHistory;
  }
  if (!*found) {
    std::cerr << "mivo-cli: " << mac << "@" << options.to << ": no such revision in "
              << EscapeControlCharacters(store->path()) << '\n';
    return kExitFile;
  }
  const history::Revision& revision = **found;
  // The export reads the revision from a file, as it reads any document.
  const TemporaryFolder folder("mivo-rollback");
  std::string compact = mac;
  std::erase(compact, ':');
  const std::string file =
      folder.path() + "/" + compact + "-" + std::to_string(options.to) + ".txt";
  if (folder.path().empty() || !ReplaceFileContents(file, revision.settingsText)) {
    std::cerr << "mivo-cli: cannot write the revision to a temporary file\n";
    return kExitFile;
  }
  Target target;
  if (const int status = LoadTarget(file, options.safe.secrets, target); status != kExitOk) {
    return status;
  }
  operations::GuardedExportRequest request;
  // restoreSecurity points into `revision`, which refers into `found`; both stay alive until
  // RunGuarded returns below.
  request.restoreSecurity = &revision.security;
  // The revision belongs to this MAC, so the request carries it as the phone expected; per the
  // help, another phone is refused with status 11.
  request.expectedMac = mac;
  request.auditOperation = "rollback";
  request.revisionOperation = std::string(history::kOperationRollback);
  const std::string what = "revision " + std::to_string(options.to) + " of " + mac;
  return RunGuarded(options.safe, std::move(request), target, store.get(),
                    {"rollback", what, true});
}

void AddPlan(CLI::App& app) {
  // The options live in a shared_ptr captured by the callback, so the variables CLI11 fills during
  // parsing are still alive when the callback runs.
  auto options = std::make_shared<PlanOptions>();
  CLI::App* command = app.add_subcommand(
      "plan",
      std::string("Log in, import the phone's settings (as the automatic import does) and show "
                  "what an export of FILE would change on it, as diff shows it: every setting "
                  "with its old and new value, phone book entries, security settings by name "
                  "only; \"0 changes\" when the phone holds FILE already. Nothing but the import "
                  "reaches the phone; FILE is not rewritten. --out keeps the plan, with a "
                  "digest of the phone's settings, for apply.") +
          kStatuses);
  // FILE is required here, so CLI11 itself rejects a plan without it.
  command->add_option("FILE", options->file, "Configuration file to plan the export of")
      ->required();
  command->add_option("--out", options->out, "Write the plan (JSON) to PLAN for apply")
      ->type_name("PLAN");
  AddSafeOptions(*command, options->safe, false);
  // The run's exit status goes to FinishCommand.
  command->callback([options] { FinishCommand(RunPlan(*options)); });
}

void AddExport(CLI::App& app) {
  auto options = std::make_shared<ExportOptions>();
  CLI::App* command = app.add_subcommand(
      "export",
      std::string("Log in and export FILE to the phone the safe way: FILE is checked as check "
                  "does (bad lines printed, nothing sent); the phone's settings are imported "
                  "and compared with what the export sends (shown on standard error); nothing "
                  "to change ends with \"0 changes\" and nothing sent; profiles whose security "
                  "settings FILE does not name and the export would set to the defaults are "
                  "refused (status 12); the phone's settings are kept as a backup revision in "
                  "the history; FILE is exported as the Export button does (its security "
                  "settings appended, the settings the phone rejects printed on standard output "
                  "with their count on standard error); the phone's settings are imported again "
                  "and every value sent compared (differences on standard output, status 10).") +
          kStatuses);
  command->add_option("FILE", options->file, "Configuration file to export")->required();
  // Only export offers --without-history; it is read by HistoryForExport.
  command->add_flag("--without-history", options->safe.withoutHistory,
                    "Export also when the history database cannot be used (no backup "
                    "revision, no audit row; a warning says so)");
  AddSafeOptions(*command, options->safe, true);
  command->callback([options] { FinishCommand(RunExport(*options)); });
}

void AddApply(CLI::App& app) {
  auto options = std::make_shared<ApplyOptions>();
  CLI::App* command = app.add_subcommand(
      "apply",
      std::string("Export the file a plan (plan --out) was made for, as export does, but only "
                  "when the file, the phone and its settings are still those the plan was made "
                  "against and the export makes exactly the plan's changes; otherwise nothing "
                  "is sent (status 11).") +
          kStatuses);
  command->add_option("PLAN", options->plan, "Plan file written by plan --out")->required();
  AddSafeOptions(*command, options->safe, true);
  command->callback([options] { FinishCommand(RunApply(*options)); });
}

void AddRollback(CLI::App& app) {
  auto options = std::make_shared<RollbackOptions>();
  CLI::App* command = app.add_subcommand(
      "rollback",
      std::string("Bring the phone MAC back to revision N of the history: a guarded export of "
                  "that revision (plan, backup, export, read-back). The history keeps security "
                  "settings only as digests: a value that is the default or what the phone "
                  "holds now is sent again; any other must come from --secrets, else the "
                  "rollback is refused (status 12) unless --allow-open-security. Refused "
                  "(status 11) when the phone connected is another one.") +
          kStatuses);
  command->add_option("MAC", options->mac, "The phone's MAC address")->required();
  command->add_option("--to", options->to, "The revision to bring back")
      ->required()
      ->check(CLI::PositiveNumber)
      ->type_name("N");
  AddSafeOptions(*command, options->safe, true);
  command->callback([options] { FinishCommand(RunRollback(*options)); });
}

}  // namespace

// Registers plan, export, apply and rollback on app. Each command's work runs from its CLI11
// callback once parsing is done.
void addSafeChangeCommands(CLI::App& app) {
  AddPlan(app);
  AddExport(app);
  AddApply(app);
  AddRollback(app);
}

}  // namespace mivo::cli
