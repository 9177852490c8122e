/*
 * Registers factory-reset: help text ending in the shared phone-command statuses, the batch
 * options, and a run that gives a FactoryResetWork to RunPhoneOperation with an empty argument and
 * the factory-reset audit name.
 */
#include "cli/factory_reset_command.h"

#include "cli/batch_works.h"
#include "cli/phone_operation.h"
#include "operations/audit_trail.h"

namespace mivo::cli {

void SetupFactoryReset(CLI::App& command, FactoryResetOptions& options) {
  command.description(
      std::string("Log in and ask the phone to reset itself to its factory defaults; the "
                  "phone then powers down.") +
      kPhoneCommandStatuses);
  AddBatchOptions(command, options.batch);
}

int RunFactoryReset(const FactoryResetOptions& options, Session& session) {
  FactoryResetWork work;
  return RunPhoneOperation(session, options.batch, work, "",
                           std::string(operations::audit::kFactoryReset));
}

}  // namespace mivo::cli
