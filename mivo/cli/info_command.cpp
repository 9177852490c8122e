/*
 * Declares the info subcommand and runs it as a phone operation with an ImportWork that is given
 * no output path. Its second argument is true here where import passes false, and its third
 * chooses JSON output.
 */
#include "cli/info_command.h"

#include "cli/batch_works.h"
#include "cli/phone_operation.h"
#include "operations/audit_trail.h"

namespace mivo::cli {

void SetupInfo(CLI::App& command, InfoOptions& options) {
  command.description(
      std::string("Log in, import the phone's settings as the automatic import after a login "
                  "does, and print what the Current Phone Settings window shows, as "
                  "\"Name: value\" lines or, with --json, one JSON object (\"format\": 1, "
                  "then the same names).") +
      kPhoneCommandStatuses);
  command.add_flag("--json", options.json, "Print one JSON object");
  AddBatchOptions(command, options.batch);
}

int RunInfo(const InfoOptions& options, Session& session) {
  ImportWork work("", true, options.json);
  // Unlike import's call, this one passes an empty output path and no settings pointer, and the
  // audit row is named kInfo.
  return RunPhoneOperation(session, options.batch, work, "", std::string(operations::audit::kInfo));
}

}  // namespace mivo::cli
