/*
 * Declares the import subcommand and runs it as a phone operation. An ImportWork writes the
 * imported settings to OUT, prints them as JSON, or both, and the shared runner carries out the
 * work under the import audit name.
 */
#include "cli/import_command.h"

#include <iostream>

#include "cli/batch_works.h"
#include "cli/exit_codes.h"
#include "cli/phone_operation.h"
#include "operations/audit_trail.h"

namespace mivo::cli {

void SetupImport(CLI::App& command, ImportOptions& options) {
  command.description(
      std::string("Log in, import the phone's settings as the Import button does and write "
                  "them to OUT as Save writes a configuration file, or, with --json, print them "
                  "as one JSON object (\"format\": 1, \"settings\" by name, \"phone_book\"; "
                  "never security settings); give -o, --json or both.") +
      kPhoneCommandStatuses);
  command.add_option("-o,--output", options.output, "Configuration file to write")
      ->type_name("OUT");
  command.add_flag("--json", options.json, "Print the settings as one JSON object");
  AddBatchOptions(command, options.batch);
}

int RunImport(const ImportOptions& options, Session& session) {
  // At least one of -o and --json is required. The check runs before RunPhoneOperation, so giving
  // neither ends with kExitUsage before the phone operation starts.
  if (options.output.empty() && !options.json) {
    std::cerr << "mivo-cli: import: give -o OUT, --json or both" << std::endl;
    return kExitUsage;
  }
  ImportWork work(options.output, false, options.json);
  // The work's settings are handed to the runner by pointer, so the work must live until
  // RunPhoneOperation returns, which it does as a local here.
  return RunPhoneOperation(session, options.batch, work, options.output,
                           std::string(operations::audit::kImport), &work.settings());
}

}  // namespace mivo::cli
