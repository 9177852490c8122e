#include "cli/firmware_command.h"

#include <iostream>

#include "cli/batch_works.h"
#include "cli/exit_codes.h"
#include "cli/phone_operation.h"
#include "link/replies.h"
#include "operations/audit_trail.h"
#include "operations/operation_texts.h"

namespace mivo::cli {

void SetupFirmware(CLI::App& command, FirmwareOptions& options) {
  command.description(
      std::string("Upload the firmware image IMAGE as the Upload Firmware Image window does "
                  "(the image checks first; the phone is sent the path in lower case), also "
                  "when the phone runs only its boot code.") +
      kPhoneCommandStatuses);
  command.add_option("IMAGE", options.image, "Firmware image file (.bin or .pkc)")->required();
  AddBatchOptions(command, options.batch);
}

int RunFirmware(const FirmwareOptions& options, Session& session) {
  // The path goes into a request line to the phone: refused before anything is sent when
  // a control character in it would start a request of its own.
  if (link::HasControlCharacter(options.image)) {
    std::cerr << "mivo-cli: " << operations::texts::kImagePathHasControlCharacter << std::endl;
    return kExitFile;
  }
  FirmwareWork work(options.image);
  return RunPhoneOperation(session, options.batch, work, "",
                           std::string(operations::audit::kFirmware));
}

}  // namespace mivo::cli
