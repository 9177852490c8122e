/*
 * Writes serialized settings to a file or to standard output, and checks whether standard output
 * took everything written to it. WriteSettings and other commands use StandardOutputWritten to
 * choose between kExitOk and kExitFile, while FinishStandardOutput adds the message on standard
 * error.
 */
#include "cli/output.h"

#include <cstdio>
#include <iostream>

#include "cli/exit_codes.h"
#include "ports/message_port.h"
#include "settings/config_file.h"
#include "settings/file_replace.h"
#include "settings/phone_settings.h"
#include "settings/settings_messages.h"

namespace mivo::cli {

int WriteSettings(PhoneSettings& settings, const std::string& path, MessagePort& ui) {
  const std::string text = WriteToText(settings);
  if (!path.empty()) {
    // When the file cannot be replaced, the warning goes through ui and the status is kExitFile;
    // nothing is written to standard output then.
    if (ReplaceFileContents(path, text)) return kExitOk;
    ui.MessageBox(messages::Format(messages::kUnableToWrite, path.c_str()), kWarningCaption,
                  MessageIcon::kWarning);
    return kExitFile;
  }
  std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  return StandardOutputWritten() ? kExitOk : kExitFile;
}

bool StandardOutputWritten() {
  std::cout.flush();
  // std::cout writes through stdout; a write that failed leaves its error flag set.
  return std::cout && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

int FinishStandardOutput(int status) {
  if (StandardOutputWritten()) return status;
  std::cerr << "mivo-cli: cannot write to standard output\n";
  // A status that already reports a failure is kept; only kExitOk becomes kExitFile.
  return status == kExitOk ? kExitFile : status;
}

}  // namespace mivo::cli
