#include "app/factory_reset_command.h"

#include "app/app_services.h"
#include "link/qt/link_session.h"
#include "operations/firmware_upload.h"

namespace mivo::app {

void OnResetToFactoryDefault(AppServices& app) {
  link::LinkSession* session = app.Session();
  if (session == nullptr) {
    app.CheckPhoneReady(0);  // its message: no phone to reset
    return;
  }
  if (operations::ResetToFactoryDefault(session->channel(), session->link(), app.Ports(),
                                        app.Ports()) &&
      session->channel().IsOpen()) {
    // The phone had not closed yet while the user read that it resets.
    session->channel().Disconnect();
  }
}

}  // namespace mivo::app
