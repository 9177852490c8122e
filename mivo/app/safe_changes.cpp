#include "app/safe_changes.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <utility>

#include "app/app_services.h"
#include "app/link_listeners.h"
#include "app/safe_changes_texts.h"
#include "history/store_location.h"
#include "link/phone_link_status.h"
#include "link/qt/link_session.h"
#include "link/replies.h"
#include "operations/audit_trail.h"
#include "operations/log_history.h"
#include "settings/settings_messages.h"

namespace mivo::app {
namespace {

using link::PhoneLinkState;

// States in which the phone may be changed: what was imported before is old afterwards.
bool MayChangeThePhone(PhoneLinkState state) {
  switch (state) {
    case PhoneLinkState::Online:
    case PhoneLinkState::ImportReceiving:
    case PhoneLinkState::ImportRequested:
      return false;
    default:
      return true;
  }
}

bool LoggedIn(PhoneLinkState state) {
  return link::IsBusyGroup(state) && state != PhoneLinkState::BootCodeMode;
}

}  // namespace

CSafeChanges::CSafeChanges(AppServices& app) : m_app(app), m_timers(std::make_unique<QObject>()) {
  m_app.Listeners().Add(*this);
}

CSafeChanges::~CSafeChanges() {
  m_app.Listeners().Remove(*this);
  m_timers.reset();  // no retry or warning runs from here on
  WriteHeldLogin();
  WritePendingRows(true);
}

history::HistoryStore* CSafeChanges::Store() {
  std::string location = history::StoreLocation(m_storeOption);
  if (location.empty()) location = SavedStoreLocation();
  if (m_store && location == m_storeLocation) return m_store.get();
  if (m_store) m_storesBefore.push_back(std::move(m_store));
  auto opened = history::OpenHistoryStore(location);
  if (!opened) {
    m_storeProblem = opened.error();
    return nullptr;
  }
  m_storeProblem.clear();
  m_store = std::move(*opened);
  m_storeLocation = location;
  return m_store.get();
}

std::string CSafeChanges::PhoneMac() const {
  link::LinkSession* session = m_app.Session();
  if (session == nullptr) return {};
  return history::NormalizeMac(session->link().status().GetMacAddress()).value_or("");
}

void CSafeChanges::KeepPhoneSettings(const PhoneSettings& settings) {
  m_phoneMac = PhoneMac();
  if (m_phoneMac.empty()) return;
  m_phone = settings;
}

std::optional<PhoneSettings> CSafeChanges::PhoneSettingsNow() const {
  if (!m_phone || m_phoneMac.empty() || m_phoneMac != PhoneMac()) return std::nullopt;
  return m_phone;
}

void CSafeChanges::Audit(std::string_view operation, std::string result,
                         std::vector<std::string> changed) {
  AuditAt(history::CurrentStamp(), operation, std::move(result), std::move(changed));
}

void CSafeChanges::AuditAt(history::Stamp stamp, std::string_view operation, std::string result,
                           std::vector<std::string> changed) {
  m_pendingRows.push_back({std::move(stamp), PhoneMac(), std::string(operation), std::move(result),
                           std::move(changed), 0});
  if (m_pendingRows.size() == 1) WritePendingRows(m_timers == nullptr);
}

void CSafeChanges::WritePendingRows(bool closing) {
  // When the program closes, the rows still waiting share one write wait of the store.
  const auto deadline = std::chrono::steady_clock::now() + history::kDefaultWriteWait;
  while (!m_pendingRows.empty()) {
    PendingRow& row = m_pendingRows.front();
    history::HistoryStore* store = Store();
    std::string problem = m_storeProblem;
    if (store != nullptr) {
      // Never wait inside the event loop (a phone's keep-alive runs on it): a history that
      // another process is writing is tried again from a timer, for the store's write wait.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      store->SetWriteWait(closing ? std::max(left, std::chrono::milliseconds(0))
                                  : std::chrono::milliseconds(0));
      const history::Result<int64_t> added = operations::audit::Append(
          *store, row.stamp, row.mac, row.operation, row.result, row.changed);
      store->SetWriteWait(history::kDefaultWriteWait);
      if (added) {
        m_pendingRows.pop_front();
        continue;
      }
      if (!closing && added.busy() && ++row.tries < history::kDefaultWriteWait / kRowRetry) {
        QTimer::singleShot(kRowRetry, m_timers.get(), [this] { WritePendingRows(); });
        return;
      }
      problem = added.error();
    }
    TellLostRow(row, problem);
    m_pendingRows.pop_front();
  }
  if (closing && !m_lostRows.empty()) {
    // No window is left to show the warning in.
    std::cerr << "mivo: " << messages::Format(texts::kAuditNotKept, m_lostRows.c_str());
    m_lostRows.clear();
  }
}

void CSafeChanges::TellLostRow(const PendingRow& row, const std::string& problem) {
  // Told once the hook that wrote it has returned: the row may come from inside a reply or
  // a link state change, where a modal box would open a loop in the middle of them.
  const bool first = m_lostRows.empty();
  m_lostRows += messages::Format(texts::kAuditRowLost, row.operation.c_str(), row.result.c_str(),
                                 problem.c_str());
  if (first && m_timers != nullptr) {
    QTimer::singleShot(0, m_timers.get(), [this] {
      const std::string rows = std::exchange(m_lostRows, {});
      m_app.Messages().MessageBox(messages::Format(texts::kAuditNotKept, rows.c_str()),
                                  kWarningCaption, MessageIcon::kWarning);
    });
  }
}

void CSafeChanges::WriteHeldLogin() {
  if (!m_heldLogin) return;
  HeldLogin row = std::move(*m_heldLogin);
  m_heldLogin.reset();
  AuditAt(std::move(row.stamp), row.operation, std::move(row.result), {});
}

void CSafeChanges::OnLogEntry(LogType type) {
  // Exports write their own row (with the names of the settings they change).
  const std::string ok(operations::audit::kOk);
  if (type == LogType::kImport) Audit(operations::audit::kImport, ok);
  if (type == LogType::kFirmwareUpload) Audit(operations::audit::kFirmware, ok);
  if (type == LogType::kFactoryReset) Audit(operations::audit::kFactoryReset, ok);
}

void CSafeChanges::OnTransferFailed(std::string_view operation, bool phoneReported) {
  Audit(operation,
        std::string(phoneReported ? operations::audit::kPhoneError : operations::audit::kLinkLost));
}

void CSafeChanges::OnAdminPasswordChanged() {
  Audit(operations::audit::kAdminPassword, std::string(operations::audit::kOk));
}

void CSafeChanges::OnPhoneReply(const PhoneReply& reply) {
  if (reply.Confirms("login")) {
    WriteHeldLogin();
    const std::optional<std::int32_t> status = link::ConfirmationStatus(reply.Line(), "login");
    m_heldLogin =
        HeldLogin{history::CurrentStamp(), std::string(operations::audit::kLogin),
                  std::string(status == 0 ? operations::audit::kOk : operations::audit::kRefused)};
    if (!PhoneMac().empty()) WriteHeldLogin();
    return;
  }
  // The link has taken the phone's MAC before the reply reaches its listeners.
  if (reply.Confirms("getmac")) WriteHeldLogin();
}

void CSafeChanges::OnLinkStateChanged(PhoneLinkState state) {
  const auto last = static_cast<PhoneLinkState>(m_lastState);
  m_lastState = static_cast<int>(state);
  if (state == last) return;
  // A link that goes down before the MAC came still has its login row.
  if (state == PhoneLinkState::Offline) WriteHeldLogin();
  if (MayChangeThePhone(state)) m_phone.reset();
  if (LoggedIn(state)) m_loggedIn = true;
  if (state == PhoneLinkState::Offline && m_loggedIn) {
    m_loggedIn = false;
    Audit(operations::audit::kLogout,
          std::string(last == PhoneLinkState::Closing ? operations::audit::kOk
                                                      : operations::audit::kLinkLost));
  }
}

}  // namespace mivo::app
