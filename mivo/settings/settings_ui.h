#pragma once

#include <string>
#include <string_view>

#include "ports/log_port.h"
#include "ports/message_port.h"
#include "ports/window_port.h"

namespace mivo {

class PhoneSettings;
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

// The port through which the settings core talks to the user and to the rest of the
// program: message boxes and error dialogs, window notifications (hint 3 after a
// document's settings were replaced, hint 6 after the application-wide set was
// refreshed), the log, and what is its own below. Runs on the GUI thread; each dialog
// call is modal, so other events can re-enter the program while it runs. Tests implement
// it with scripted fakes; the Qt program with message boxes and its dialogs.
class SettingsUi : public MessagePort, public WindowPort, public LogPort {
 public:
  // The setting error dialog for one bad line of a file being loaded in export or
  // open mode. Must return kClose when no document is active. The line passed is a copy:
  // it stays valid while the dialog runs.
  virtual SettingDialogAnswer ShowSettingError(const ParsedSettingLine& line,
                                               const SettingErrorContext& context) = 0;

  // Whether the automatic import after a login is running (import mode then only
  // refreshes the Current Phone Settings window).
  virtual bool AutomaticImportRunning() = 0;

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

  // Phone book and speed dial synchronisation, pull mode: the pages of the active
  // phone preference window store their lists into the set's working values. Without
  // such a window there is nothing to pull.
  virtual void PullPhoneBookAndSpeedDial(PhoneSettings& settings) = 0;
};

}  // namespace mivo
