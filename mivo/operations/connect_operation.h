#pragma once

#include <functional>
#include <string>

#include "link/command_channel.h"
#include "link/phone_link_status.h"
#include "operations/operation_hooks.h"
#include "ports/message_port.h"

namespace mivo::operations {

// Who logs in: the administrator with the phone's own administrator account, or the user
// with the password given.
struct ConnectCredentials {
  bool admin = true;
  std::string password;  // for the user account
};

// The phone's identity as it answered after the login.
struct PhoneIdentity {
  std::string mac;
  std::string firmware;
  std::string bsp;
  std::string boot;
};

enum class ConnectOutcome {
  kRunning,
  kDone,          // logged in, identity read, the work (if any) ended, logged out
  kFailed,        // not connected, link lost, or an answer that did not come
  kLoginRefused,  // the login refused: unknown user name, invalid password, another status
  kBootCode,      // the phone runs only its boot code
};

// A whole visit to the phone, as `mivo-cli connect` and the batch commands make it: wait
// for the phone's mode, log in, wait for its MAC address and versions, log out and close.
// A state machine without I/O of its own: it is driven by the window notifications of the
// link (the window the mode asks for, reply lines, link state changes) and by ticks, and
// acts through the channel. Create it before the Login command connects, so that a mode
// reply arriving at once is not missed. GUI thread only; its calls may open dialogs.
class ConnectOperation final : public OperationHooks {
 public:
  static constexpr int kTickMs = 100;

  ConnectOperation(link::CAsyncClientWnd& channel, link::PhoneLink& link, MessagePort& ui,
                   ConnectCredentials credentials, int replyTimeoutMs);

  // Called once the outcome is no longer kRunning (from inside the event that ended it).
  void SetOnFinished(std::function<void()> onFinished) { m_onFinished = std::move(onFinished); }

  // Work to do while logged in (an export, an import, ...): called once the identity is
  // known, instead of logging out at once; with `inBootCode`, also called (without a
  // login) when the phone runs only its boot code. The work ends the visit by EndWork.
  // While it runs no reply time-out applies; a lost link ends the visit as kFailed.
  void SetWork(std::function<void()> start, bool inBootCode) {
    m_work = std::move(start);
    m_workInBootCode = inBootCode;
  }
  // Ends the work: logs out and closes (`logout` false: closes at once, as after a
  // request the phone answers by closing). The outcome becomes kDone.
  void EndWork(bool logout);
  bool InWork() const { return m_step == Step::kWorking; }

  // Events, as the link's window notifications deliver them.
  void OnWindowOpened(int commandId);
  void OnPhoneReply(const PhoneReply& reply) override;
  void OnLinkStateChanged(link::PhoneLinkState state) override;
  // A visit serves no files.
  void OnTftpEvent(TransferKind) override {}
  // The visit has one timer: its tick.
  void OnTimer(int) override { OnTick(); }
  // Every kTickMs: an answer that has not come within the reply time-out ends the visit.
  void OnTick();

  // Ends the visit as failed when the Login command could not reach the phone.
  void OnConnectFailed();

  ConnectOutcome outcome() const { return m_outcome; }
  // What went wrong, for the user; empty when a dialog already said it.
  const std::string& failure() const { return m_failure; }
  // Valid when the outcome is kDone.
  const PhoneIdentity& identity() const { return m_identity; }

 private:
  enum class Step { kAwaitMode, kAwaitLogin, kAwaitIdentity, kWorking, kAwaitLogout, kEnded };

  void Enter(Step step);
  void Finish(ConnectOutcome outcome, std::string failure = {});
  void Close();

  link::CAsyncClientWnd& m_channel;
  link::PhoneLink& m_link;
  MessagePort& m_ui;
  ConnectCredentials m_credentials;
  int m_replyTimeoutMs;

  Step m_step = Step::kAwaitMode;
  int m_waitedMs = 0;
  bool m_closing = false;
  bool m_macSeen = false;
  bool m_versionsSeen = false;
  ConnectOutcome m_outcome = ConnectOutcome::kRunning;
  std::string m_failure;
  PhoneIdentity m_identity;
  std::function<void()> m_onFinished;
  std::function<void()> m_work;
  bool m_workInBootCode = false;
};

}  // namespace mivo::operations
