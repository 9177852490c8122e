#pragma once

#include "ports/log_port.h"
#include "ports/window_port.h"
#include "settings/load_port.h"

namespace mivo {

class PhoneSettings;

// The port through which the settings core talks to the user and to the rest of the
// program when it does more than load a text (LoadPort): window notifications (hint 3
// after a document's settings were replaced, hint 6 after the application-wide set was
// refreshed), the log, the automatic import and the pages' lists. Runs on the GUI thread;
// each dialog call is modal, so other events can re-enter the program while it runs.
// Tests implement it with scripted fakes; the Qt program with message boxes and its
// dialogs.
class SettingsUi : public LoadPort, public WindowPort, public LogPort {
 public:
  // Whether the automatic import after a login is running (import mode then only
  // refreshes the Current Phone Settings window).
  virtual bool AutomaticImportRunning() = 0;

  // Phone book and speed dial synchronisation, pull mode: the pages of the active
  // phone preference window store their lists into the set's working values. Without
  // such a window there is nothing to pull.
  virtual void PullPhoneBookAndSpeedDial(PhoneSettings& settings) = 0;
};

}  // namespace mivo
