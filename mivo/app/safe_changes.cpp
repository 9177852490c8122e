#include "app/safe_changes.h"

#include <QTimer>
#include <utility>

#include "app/app_services.h"
#include "app/mivo_form_view.h"
#include "app/safe_changes_texts.h"
#include "history/store_location.h"
#include "link/phone_link_status.h"
#include "link/replies.h"
#include "operations/audit_trail.h"
#include "operations/log_history.h"
#include "ports/command_ids.h"
#include "settings/settings_messages.h"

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

// Sees every hint the document broadcasts, as the hidden window of the automatic import
// does; never framed, never shown.
class CSafeChanges::Watch final : public CMivoFormView {
 public:
  Watch(AppServices& app, CSafeChanges& owner)
      : CMivoFormView(app, CMivoObjectID::Window(), kCommandSafeChangesWatch), m_owner(owner) {}

  QString Caption() const override { return {}; }
  void OnPhoneReply(const PhoneReply& reply) override { m_owner.OnPhoneReply(reply); }
  void OnLinkStateChanged(PhoneLinkState state) override { m_owner.OnLinkStateChanged(state); }

 private:
  CSafeChanges& m_owner;
};

CSafeChanges::CSafeChanges(AppServices& app)
    : m_app(app), m_watch(std::make_unique<Watch>(app, *this)) {}

CSafeChanges::~CSafeChanges() = default;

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
  return history::NormalizeMac(m_app.PhoneMac()).value_or("");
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
  m_pendingRows.push_back({history::CurrentStamp(), PhoneMac(), std::string(operation),
                           std::move(result), std::move(changed), 0});
  if (m_pendingRows.size() == 1) WritePendingRows();
}

void CSafeChanges::WritePendingRows() {
  while (!m_pendingRows.empty()) {
    PendingRow& row = m_pendingRows.front();
    history::HistoryStore* store = Store();
    std::string problem = m_storeProblem;
    if (store != nullptr) {
      // Never wait inside the event loop (a phone's keep-alive runs on it): a history that
      // another process is writing is tried again from a timer, for the store's write wait.
      store->SetWriteWait(std::chrono::milliseconds(0));
      const history::Result<int64_t> added = operations::audit::Append(
          *store, row.stamp, row.mac, row.operation, row.result, row.changed);
      store->SetWriteWait(history::kDefaultWriteWait);
      if (added) {
        m_pendingRows.pop_front();
        continue;
      }
      if (added.busy() && ++row.tries < history::kDefaultWriteWait / kRowRetry) {
        QTimer::singleShot(kRowRetry, m_watch.get(), [this] { WritePendingRows(); });
        return;
      }
      problem = added.error();
    }
    TellLostRow(row, problem);
    m_pendingRows.pop_front();
  }
}

void CSafeChanges::TellLostRow(const PendingRow& row, const std::string& problem) {
  // Told once the hook that wrote it has returned: the row may come from inside a reply or
  // a link state change, where a modal box would open a loop in the middle of them.
  const bool first = m_lostRows.empty();
  m_lostRows += messages::Format(texts::kAuditRowLost, row.operation.c_str(), row.result.c_str(),
                                 problem.c_str());
  if (first) {
    QTimer::singleShot(0, m_watch.get(), [this] {
      const std::string rows = std::exchange(m_lostRows, {});
      m_app.Messages().MessageBox(messages::Format(texts::kAuditNotKept, rows.c_str()),
                                  kWarningCaption, MessageIcon::kWarning);
    });
  }
}

void CSafeChanges::OnLogEntry(int type) {
  // Exports write their own row (with the names of the settings they change).
  const std::string ok(operations::audit::kOk);
  if (type == kLogImport) Audit(operations::audit::kImport, ok);
  if (type == kLogFirmware) Audit(operations::audit::kFirmware, ok);
  if (type == operations::kLogFactoryReset) Audit(operations::audit::kFactoryReset, ok);
}

void CSafeChanges::OnTransferFailed(std::string_view operation, bool phoneReported) {
  Audit(operation,
        std::string(phoneReported ? operations::audit::kPhoneError : operations::audit::kLinkLost));
}

void CSafeChanges::OnAdminPasswordChanged() {
  Audit(operations::audit::kAdminPassword, std::string(operations::audit::kOk));
}

void CSafeChanges::OnPhoneReply(const PhoneReply& reply) {
  if (!reply.Confirms("login")) return;
  const std::optional<std::int32_t> status = link::ConfirmationStatus(reply.Line(), "login");
  Audit(operations::audit::kLogin,
        std::string(status == 0 ? operations::audit::kOk : operations::audit::kRefused));
}

void CSafeChanges::OnLinkStateChanged(PhoneLinkState state) {
  const auto last = static_cast<PhoneLinkState>(m_lastState);
  m_lastState = static_cast<int>(state);
  if (state == last) return;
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
