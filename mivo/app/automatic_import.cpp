/*
 * Joins the link's listener list on construction and leaves it on destruction. A login
 * confirmation it was told to await starts a hidden preference window running the import. Ending
 * hands that window to m_endedWindow for deferred deletion, so a new import may start before the
 * old window is gone.
 */
#include "app/automatic_import.h"

#include "app/app_services.h"
#include "app/link_listeners.h"
#include "app/mivo_object_id.h"
#include "app/phone_preference.h"
#include "app/preference_transfers.h"
#include "link/qt/link_session.h"
#include "operations/login_operation.h"
#include "settings/settings_ui.h"

namespace mivo::app {

AutomaticImport::AutomaticImport(AppServices& app) : m_app(app) { m_app.Listeners().Add(*this); }

AutomaticImport::~AutomaticImport() {
  m_app.Listeners().Remove(*this);
  DeleteWindows();
}

void AutomaticImport::DeleteWindows() {
  delete m_window.data();
  delete m_endedWindow.data();
}

CPhonePreference* AutomaticImport::Window() const { return m_window; }

void AutomaticImport::Start() {
  // Only one hidden window at a time.
  if (m_window != nullptr || m_app.Session() == nullptr) return;
  m_window = new CPhonePreference(m_app, CMivoObjectID::Window(), nullptr, true);
  // A false return means the import never started, so it ends at once. Otherwise its completion
  // callback ends it.
  if (!m_window->Transfers().RunAutomaticImport([this] { End(); })) End();
}

void AutomaticImport::End() {
  if (m_window == nullptr) return;
  m_endedWindow = m_window;
  m_window = nullptr;
  // Deferred so the window is not deleted inside its own callback.
  m_endedWindow->deleteLater();
}

void AutomaticImport::OnPhoneReply(const PhoneReply& reply) {
  link::LinkSession* session = m_app.Session();
  // Acts on one confirmation per ExpectAutomaticLogin(true), because the flag is cleared next.
  if (!m_awaitingLogin || session == nullptr || !reply.Confirms("login")) return;
  m_awaitingLogin = false;
  if (operations::AutomaticLoginConfirmed(reply, session->channel(), session->link(),
                                          m_app.Messages())) {
    Start();
  }
  m_app.Ports().RedrawStatusBar();
}

}  // namespace mivo::app
