#pragma once

#include <QPointer>

#include "operations/operation_hooks.h"
#include "ports/phone_reply.h"

namespace mivo::app {

class AppServices;
class CPhonePreference;

// The automatic import of the phone's current settings that follows every login: a
// hidden, frameless phone preference window runs the import and refreshes the Current
// Phone Settings window. That window is none of the user's: it does not count toward
// their limit of five, and it never acts on or closes one of theirs. It hears the link
// from the program's list of listeners (the login a reconnect sends by itself). GUI thread
// only.
class AutomaticImport final : public operations::OperationHooks {
 public:
  explicit AutomaticImport(AppServices& app);
  ~AutomaticImport() override;
  AutomaticImport(const AutomaticImport&) = delete;
  AutomaticImport& operator=(const AutomaticImport&) = delete;

  // Deletes the window now, also one whose deferred deletion has not run yet (the
  // application ends).
  void DeleteWindows();
  // Starts it; ignored while one runs or before the link session exists.
  void Start();
  // Ends it: its window is deleted later, never inside the caller.
  void End();
  // The hidden window while it runs, else nullptr.
  CPhonePreference* Window() const;

  // The Login command is about to run with that link: off-line with the admin login flag
  // set (Change Phone), the connect logs in by itself, and its confirmation starts the
  // import as a login in the window does.
  void ExpectAutomaticLogin(bool expected) { m_awaitingLogin = expected; }

  // The awaited login confirmation (a refusal is shown and the connection closed) starts
  // the import. May open dialogs.
  void OnPhoneReply(const PhoneReply& reply) override;
  void OnTftpEvent(TransferKind) override {}
  void OnLinkStateChanged(link::PhoneLinkState) override {}
  void OnTimer(int) override {}

  // Windows opened while set are hidden and ask nothing when closed.
  int Flag() const { return m_flag; }
  void SetFlag(int flag) { m_flag = flag; }

 private:
  AppServices& m_app;
  QPointer<CPhonePreference> m_window;
  // An ended import's window until its deferred deletion ran (or the application ends).
  QPointer<CPhonePreference> m_endedWindow;
  bool m_awaitingLogin = false;
  int m_flag = 0;
};

}  // namespace mivo::app
