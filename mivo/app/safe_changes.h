#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/safe_changes_options.h"
#include "history/history_store.h"
#include "link/phone_link_status.h"
#include "operations/operation_hooks.h"
#include "ports/log_port.h"
#include "ports/phone_reply.h"
#include "settings/phone_settings.h"

class QObject;

namespace mivo::app {

class AppServices;

// What the program keeps to make changes to a phone safe: the history store of this user
// (opened at first use, shared with mivo-cli), the phone's settings as last imported when
// nothing has changed the phone since, and the audit rows of what the program does to a
// phone (logins, logouts, imports, firmware uploads, factory resets, admin password
// changes; exports write their own). It hears every reply and link state as a listener of
// the link. GUI thread only.
class CSafeChanges final : public operations::OperationHooks {
 public:
  explicit CSafeChanges(AppServices& app);
  ~CSafeChanges() override;
  CSafeChanges(const CSafeChanges&) = delete;
  CSafeChanges& operator=(const CSafeChanges&) = delete;

  static SafeChangesOptions Options() { return SafeChangesOptions::Load(); }

  // Where Store() opens the history: mivo's --store (empty: MIVO_STORE, else the store
  // chosen in Safe Changes Options, else this user's SQLite file).
  void SetStoreOption(std::string option) { m_storeOption = std::move(option); }

  // The store, opened at the first call and again when the place above changed (a store
  // opened before stays open until the program ends: an export under way keeps it);
  // nullptr when it cannot be used (StoreProblem() says why; a later call tries again).
  history::HistoryStore* Store();
  const std::string& StoreProblem() const { return m_storeProblem; }

  // The settings of the phone connected now (committed), as an import or read-back just
  // gave them; forgotten when anything may change the phone (an export, a firmware upload,
  // a reset, the link going down).
  void KeepPhoneSettings(const PhoneSettings& settings);
  // The kept settings when they belong to the phone connected now; nullopt otherwise.
  std::optional<PhoneSettings> PhoneSettingsNow() const;
  // The MAC of the phone connected now as the history writes it; empty when unknown.
  std::string PhoneMac() const;

  // One audit row, stamped now, for the phone connected now (empty `mac`: none). Written
  // without waiting: while another process writes the history, the row waits (after the
  // rows before it) and is tried again from a timer. A row that a store cannot keep (or no
  // store can be used) is lost, but never silently: a warning names it, once the hook that
  // wrote it has returned; the program goes on. Rows still waiting when the program closes
  // are tried once more, within one write wait of the store; those lost then are named on
  // standard error.
  void Audit(std::string_view operation, std::string result, std::vector<std::string> changed = {});

  // Hooks of the program: a log entry was added (its type), the admin password was
  // changed, a reply line or a link state change reached the views.
  void OnLogEntry(LogType type);
  // An import or firmware upload the user started ended without success: its row, as
  // mivo-cli writes it ("phone error" when the phone reported the failure, else "link
  // lost": the link went down or the phone stopped answering). A success is a row through
  // its log entry.
  void OnTransferFailed(std::string_view operation, bool phoneReported);
  void OnAdminPasswordChanged();

  // OperationHooks: a login's confirmation is an audit row, stamped when it came and
  // written once the phone has said its MAC (the program asks for it after the login), or
  // without it when the link goes down first; the link's states tell when the kept
  // settings are old and when a logged-in session ended.
  void OnPhoneReply(const PhoneReply& reply) override;
  void OnLinkStateChanged(link::PhoneLinkState state) override;
  void OnTftpEvent(TransferKind) override {}
  void OnTimer(int) override {}

 private:
  struct PendingRow {
    history::Stamp stamp;
    std::string mac;
    std::string operation;
    std::string result;
    std::vector<std::string> changed;
    int tries = 0;
  };
  // A login's row until the phone has said its MAC.
  struct HeldLogin {
    history::Stamp stamp;
    std::string operation;
    std::string result;
  };
  static constexpr std::chrono::milliseconds kRowRetry{100};

  // Puts a row, for the phone connected now, after the rows waiting for the history.
  void AuditAt(history::Stamp stamp, std::string_view operation, std::string result,
               std::vector<std::string> changed);
  // Writes the login row held back for the phone's MAC, if any.
  void WriteHeldLogin();
  // Writes the waiting rows in order; a busy history is tried again from a timer, or,
  // when the program closes, not at all: each row is then tried once.
  void WritePendingRows(bool closing = false);
  void TellLostRow(const PendingRow& row, const std::string& problem);

  AppServices& m_app;
  std::unique_ptr<history::HistoryStore> m_store;
  std::string m_storeLocation;  // of m_store
  std::vector<std::unique_ptr<history::HistoryStore>> m_storesBefore;
  std::string m_storeProblem;
  std::string m_storeOption;
  std::optional<PhoneSettings> m_phone;
  std::string m_phoneMac;
  int m_lastState = 0;
  bool m_loggedIn = false;
  std::optional<HeldLogin> m_heldLogin;
  std::deque<PendingRow> m_pendingRows;  // audit rows waiting for the history, in order
  std::string m_lostRows;                // audit rows not kept, not yet told
  std::unique_ptr<QObject> m_timers;     // context of the retry and warning timers
};

}  // namespace mivo::app
