#pragma once

#include <string>

#include "cli/batch_options.h"

namespace mivo {
class PhoneSettings;
}

namespace mivo::cli {

class BatchWork;
class Session;

// What import, info, firmware and factory-reset share: the end of their help and their run.

// The exit statuses, at the end of each command's help.
extern const char kPhoneCommandStatuses[];

// Reaches the phone with the batch options, runs the work there and appends its audit row
// (`operation`) to the history; with `imported`, a successful import also keeps the
// phone's settings as a revision. `file` is the file the work writes, named in questions.
// Returns the command's exit status.
int RunPhoneOperation(Session& session, const WrittenBatchOptions& written, BatchWork& work,
                      const std::string& file, const std::string& operation,
                      const PhoneSettings* imported = nullptr);

}  // namespace mivo::cli
