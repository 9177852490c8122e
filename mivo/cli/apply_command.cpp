#include "cli/apply_command.h"

#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "changes/change_plan.h"
#include "changes/security_sources.h"
#include "cli/exit_codes.h"
#include "cli/output.h"
#include "cli/session.h"

namespace mivo::cli {
namespace {

std::string FileContents(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  ok = static_cast<bool>(in) || in.eof();
  return text.str();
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
  if (const int status = LoadTarget(plan->targetPath, options.safe.secrets, target);
      status != kExitOk) {
    return status;
  }
  if (changes::Sha256Hex(target.fileText) != plan->targetSha256) {
    std::cerr << "mivo-cli: refused: " << EscapeControlCharacters(plan->targetPath)
              << " changed since the plan was made; nothing was sent (make a new plan)\n";
    return kExitDrift;
  }
  history::SqliteHistoryStore* store = session.History();
  if (store == nullptr) return kExitHistory;
  operations::GuardedExportRequest request;
  request.expectedMac = plan->mac;
  request.expectedPhoneDigest = plan->phoneDigest;
  request.expectedChanges = plan->changes;
  request.auditOperation = "apply";
  return RunGuarded(session, options.safe, std::move(request), target, store,
                    {"apply", plan->targetPath, false});
}

}  // namespace mivo::cli
