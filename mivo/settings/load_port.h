#pragma once

#include <string>
#include <string_view>

#include "ports/message_port.h"

namespace mivo {

struct ParsedSettingLine;

// Result of the setting error dialog ("Unknown Setting"). Values are the dialog's.
enum class SettingDialogResult : int { kApply = 1, kClose = 2, kSkip = 5, kDelete = 7 };

struct SettingDialogAnswer {
  SettingDialogResult result = SettingDialogResult::kClose;
  // For kApply: the corrected line, parameter, "=", value, CR LF (the dialog has
  // already refused lines of 256 characters or more).
  std::string correctedLine;
};

// Where a bad line sits, for the dialog and for reports.
struct SettingErrorContext {
  int lineNumber = 0;   // 1-based physical line number in the buffer text
  size_t restSize = 0;  // bytes of settings text outside the failing line
};

// What loading configuration text needs from the user, and nothing more: the messages of
// the file checks (a file that cannot be read, too large, holding a zero byte), the
// setting error dialog for each bad line of a file loaded in export or open mode, and the
// questions of import mode about the phone's bad lines. The program answers with its
// dialogs, mivo-cli with its terminal, the bench's check by collecting the bad lines.
// Runs on the GUI thread; each dialog call is modal, so other events can re-enter the
// program while it runs.
class LoadPort : public MessagePort {
 public:
  // The setting error dialog for one bad line of a file being loaded in export or
  // open mode. Must return kClose when no document is active. The line passed is a copy:
  // it stays valid while the dialog runs.
  virtual SettingDialogAnswer ShowSettingError(const ParsedSettingLine& line,
                                               const SettingErrorContext& context) = 0;

  // How many boxes of bad lines a load of the phone's settings shows before it asks
  // SkipFurtherImportErrors (and again after as many more).
  static constexpr int kImportBoxesBeforeAsking = 3;

  // Asked while the phone's settings are loaded (import mode), after the first few boxes
  // of bad lines: whether the rest of this load's bad lines go without a box each, to be
  // listed once by ShowSkippedImportLines. Modal. The default asks the user (Yes skips);
  // a front end whose messages do not wait for anyone may answer true without asking.
  virtual bool SkipFurtherImportErrors();

  // The phone's bad lines skipped without a box, each ended by CR LF, once the load has
  // ended. Modal. The default shows them in one warning box.
  virtual void ShowSkippedImportLines(std::string_view lines);
};

}  // namespace mivo
