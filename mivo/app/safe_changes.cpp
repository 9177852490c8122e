#include "app/safe_changes.h"

#include "app/app_services.h"
#include "app/link_listeners.h"
#include "history/store_location.h"
#include "link/phone_link_status.h"
#include "link/qt/link_session.h"
#include "link/replies.h"
#include "operations/log_history.h"

namespace mivo::app {
namespace {

using link::PhoneLinkState;

// Log entry types of the phone operations (the log's own numbers).
constexpr int kLogImport = 1;
constexpr int kLogFirmware = 3;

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

CSafeChanges::CSafeChanges(AppServices& app) : m_app(app) { m_app.Listeners().Add(*this); }

CSafeChanges::~CSafeChanges() {
  m_app.Listeners().Remove(*this);
  WritePendingLogin();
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

void CSafeChanges::Audit(std::string operation, std::string result,
                         std::vector<std::string> changed) {
  AuditAt(history::CurrentStamp(), std::move(operation), std::move(result), std::move(changed));
}

void CSafeChanges::AuditAt(history::Stamp stamp, std::string operation, std::string result,
                           std::vector<std::string> changed) {
  history::HistoryStore* store = Store();
  if (store == nullptr) return;
  history::AuditEntry entry;
  entry.stamp = std::move(stamp);
  entry.mac = PhoneMac();
  entry.operation = std::move(operation);
  entry.result = std::move(result);
  entry.changed = std::move(changed);
  store->AddAudit(entry);
}

void CSafeChanges::OnLogEntry(int type) {
  // Exports write their own row (with the names of the settings they change).
  if (type == kLogImport) Audit("import", "ok");
  if (type == kLogFirmware) Audit("firmware", "ok");
  if (type == operations::kLogFactoryReset) Audit("factory-reset", "ok");
}

void CSafeChanges::OnTransferFailed(std::string operation, bool phoneReported) {
  Audit(std::move(operation), phoneReported ? "phone error" : "link lost");
}

void CSafeChanges::OnAdminPasswordChanged() { Audit("admin-password", "ok"); }

void CSafeChanges::WritePendingLogin() {
  if (!m_pendingLogin) return;
  PendingRow row = std::move(*m_pendingLogin);
  m_pendingLogin.reset();
  AuditAt(std::move(row.stamp), std::move(row.operation), std::move(row.result), {});
}

void CSafeChanges::OnPhoneReply(const PhoneReply& reply) {
  if (reply.Confirms("login")) {
    WritePendingLogin();
    const std::optional<std::int32_t> status = link::ConfirmationStatus(reply.Line(), "login");
    m_pendingLogin = PendingRow{history::CurrentStamp(), "login", status == 0 ? "ok" : "refused"};
    if (!PhoneMac().empty()) WritePendingLogin();
    return;
  }
  // The link has taken the phone's MAC before the reply reaches its listeners.
  if (reply.Confirms("getmac")) WritePendingLogin();
}

void CSafeChanges::OnLinkStateChanged(PhoneLinkState state) {
  const auto last = static_cast<PhoneLinkState>(m_lastState);
  m_lastState = static_cast<int>(state);
  if (state == last) return;
  // A link that goes down before the MAC came still has its login row.
  if (state == PhoneLinkState::Offline) WritePendingLogin();
  if (MayChangeThePhone(state)) m_phone.reset();
  if (LoggedIn(state)) m_loggedIn = true;
  if (state == PhoneLinkState::Offline && m_loggedIn) {
    m_loggedIn = false;
    Audit("logout", last == PhoneLinkState::Closing ? "ok" : "link lost");
  }
}

}  // namespace mivo::app
