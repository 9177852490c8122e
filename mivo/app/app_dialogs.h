#pragma once

#include "app/dialog_provider.h"
#include "ports/message_port.h"
#include "settings/settings_ui.h"

namespace mivo::app {

// The program's dialogs and ports as its windows reach them: the ports the cores call
// (message boxes, the link's and the windows' notifications, the log, the setting error
// dialog), their message part, and the dialog provider (file dialogs, the error dialogs).
// GUI thread only; every dialog is modal, so events re-enter while it is open.
class AppDialogs {
 public:
  virtual ~AppDialogs() = default;

  virtual SettingsUi& Ports() = 0;
  virtual MessagePort& Messages() = 0;
  virtual DialogProvider& Provider() = 0;
};

}  // namespace mivo::app
