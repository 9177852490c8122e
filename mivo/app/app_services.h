#pragma once

#include "app/app_admin.h"
#include "app/app_dialogs.h"
#include "app/app_link.h"
#include "app/app_windows.h"

namespace mivo::app {

// The application as the program reaches it, by role: dialogs and ports (app_dialogs.h),
// the link (app_link.h), windows and file commands (app_windows.h), admin and log
// (app_admin.h). Implemented by CMivoApp. A window's view gets the roles from its base
// (CMivoFormView's Ui(), Link(), Windows(), Admin()) and includes the role headers it
// uses; this header is for those who make windows and helpers. Every call runs on the GUI
// thread.
class AppServices : public AppDialogs, public AppLink, public AppWindows, public AppAdmin {
 public:
  ~AppServices() override = default;
};

}  // namespace mivo::app
