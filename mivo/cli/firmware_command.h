#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "cli/batch_options.h"

namespace mivo::cli {

class Session;

// firmware IMAGE and the batch options: upload a firmware image as the Upload Firmware
// Image window does, also to a phone in boot code mode; one audit row.
struct FirmwareOptions {
  WrittenBatchOptions batch;
  std::string image;
};

void SetupFirmware(CLI::App& command, FirmwareOptions& options);
int RunFirmware(const FirmwareOptions& options, Session& session);

}  // namespace mivo::cli
