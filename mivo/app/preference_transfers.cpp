#include "app/preference_transfers.h"

#include "app/app_services.h"
#include "app/dialog_provider.h"
#include "app/progress_pane_bar.h"
#include "app/safe_changes.h"
#include "app/safe_transfers.h"
#include "app/transfer_window.h"
#include "changes/settings_text.h"
#include "link/qt/link_session.h"
#include "operations/audit_trail.h"

namespace mivo::app {

CPreferenceTransfers::CPreferenceTransfers(AppServices& app, TransferWindow& view, bool automatic)
    : m_app(app),
      m_view(view),
      m_automatic(automatic),
      m_tftp(app),
      m_offers(app),
      m_exportTimers([this](int id) {
        if (m_export) m_export->OnTimer(id);
      }),
      m_importTimers([this](int id) {
        if (m_import) m_import->OnTimer(id);
        NoteImportEnd();
      }) {}

CPreferenceTransfers::~CPreferenceTransfers() {
  // A window closed while its export runs (the program exits) serves its files no longer.
  if (m_export && m_export->outcome() == operations::TransferOutcome::kRunning) {
    m_offers.WithdrawAll();
  }
}

bool CPreferenceTransfers::MakeOperations() {
  if (m_export) return true;
  link::LinkSession* session = m_app.Session();
  if (session == nullptr || m_app.MainWindow() == nullptr) return false;
  m_bar = std::make_unique<CProgressPaneBar>(m_app);
  SettingsUi& ui = m_app.Ports();
  m_export.emplace(operations::ExportPorts{session->channel(), session->link(), ui, m_exportTimers,
                                           m_tftp, m_offers, *m_bar, *this, m_app.Buffer(),
                                           m_app.AppSettings()});
  m_import.emplace(operations::ImportPorts{session->channel(), session->link(), ui, m_importTimers,
                                           m_tftp, *m_bar, m_app.Buffer(), m_app.AppSettings()},
                   static_cast<operations::ImportDocument&>(*this), m_automatic);
  m_changePhone.emplace(session->channel(), session->link(), m_app.Messages(),
                        static_cast<operations::MainWindowCommands&>(*this));
  // Compare with Phone and the export with its nets; not for the automatic import.
  if (!m_automatic) {
    m_safe = std::make_unique<CSafeTransfers>(m_app, m_view);
    m_safe->Bind(
        operations::ExportPorts{session->channel(), session->link(), ui, m_exportTimers, m_tftp,
                                m_offers, *m_bar, *this, m_app.Buffer(), m_app.AppSettings()},
        static_cast<operations::ExportDocument&>(*this));
  }
  return true;
}

const operations::ExportOperation* CPreferenceTransfers::Export() const {
  if (m_lastExportSafe && m_safe && m_safe->LastRun() && m_safe->LastRun()->exportOperation()) {
    return m_safe->LastRun()->exportOperation();
  }
  return m_export ? &*m_export : nullptr;
}

bool CPreferenceTransfers::Running() const {
  using operations::TransferOutcome;
  return (m_export && m_export->outcome() == TransferOutcome::kRunning) ||
         (m_import && m_import->outcome() == TransferOutcome::kRunning) ||
         (m_safe && m_safe->Running());
}

void CPreferenceTransfers::RunExport() {
  if (!MakeOperations()) return;
  m_lastExportSafe = m_safe && CSafeChanges::Options().AnyOn();
  if (m_lastExportSafe) {
    m_safe->RunExport();
  } else {
    m_export->Start(*this);
  }
}

void CPreferenceTransfers::RunCompare() {
  if (MakeOperations() && m_safe) m_safe->RunCompare();
}

void CPreferenceTransfers::RunImport() {
  if (MakeOperations() && m_import->Start()) m_importPending = !m_automatic;
}

void CPreferenceTransfers::NoteImportEnd() {
  using operations::TransferOutcome;
  if (!m_importPending || !m_import) return;
  const TransferOutcome outcome = m_import->outcome();
  if (outcome == TransferOutcome::kRunning) return;
  m_importPending = false;
  if (outcome != TransferOutcome::kSucceeded) {
    m_app.SafeChanges().OnTransferFailed(operations::audit::kImport,
                                         outcome == TransferOutcome::kFailed);
  }
}

bool CPreferenceTransfers::RunAutomaticImport(std::function<void()> ended) {
  m_automaticEnded = std::move(ended);
  return MakeOperations() && m_import->Start();
}

void CPreferenceTransfers::RunChangePhone() {
  if (MakeOperations()) m_changePhone->Start();
}

void CPreferenceTransfers::OnPhoneReply(const PhoneReply& reply) {
  if (!m_export) return;
  m_export->OnPhoneReply(reply);
  m_import->OnPhoneReply(reply);
  m_changePhone->OnPhoneReply(reply);
  NoteImportEnd();
}

void CPreferenceTransfers::OnTftpEvent(TransferKind kind) {
  if (!m_export) return;
  m_export->OnTftpEvent(kind);
  m_import->OnTftpEvent(kind);
  NoteImportEnd();
}

void CPreferenceTransfers::OnLinkStateChanged(link::PhoneLinkState state) {
  if (!m_export) return;
  m_export->OnLinkStateChanged(state);
  m_import->OnLinkStateChanged(state);
  NoteImportEnd();
}

std::string CPreferenceTransfers::Path() const { return m_view.Path(); }

PhoneSettings& CPreferenceTransfers::Settings() { return m_view.Settings(); }

bool CPreferenceTransfers::PhoneBookEmpty() const {
  // The list of the Phone Book tab as it stands: the export saves an edited window first,
  // so that list, not the book last saved, is what the phone gets.
  return m_view.PhoneBookEmpty();
}

bool CPreferenceTransfers::NeedsSave() const { return m_view.NeedsSave(); }

bool CPreferenceTransfers::Save() {
  // The export says what it does next; the save's own message would only be in the way.
  return m_view.Save(false);
}

void CPreferenceTransfers::RefreshPages() { m_view.OnSettingsReplaced(); }

void CPreferenceTransfers::ResetPhoneLockPage() {
  // The phone lock page is reset with the phone book's reload (OnImportFinished); the
  // hidden window of the automatic import, which has no reload, is closed right after.
}

void CPreferenceTransfers::ReloadPhoneBook() { m_view.OnImportFinished(); }

void CPreferenceTransfers::CloseHiddenWindow() {
  // Deleted later: the window owns the operation that calls here.
  if (!m_automatic) return;
  // The settings buffer holds what the phone sent: its settings as they are now.
  if (m_import && m_import->outcome() == operations::TransferOutcome::kSucceeded) {
    m_app.SafeChanges().KeepPhoneSettings(changes::SettingsFromText(m_app.Buffer().Text()));
  }
  if (m_automaticEnded) m_automaticEnded();
}

void CPreferenceTransfers::TookPhoneSettings() {
  // The files an export would let the phone read; what the user picks later differs.
  const PhoneSettings& settings = m_view.Settings();
  m_phonePaths.clear();
  for (const char* name : {"RingToneFile", "NewFirmwareImageFilename"}) {
    const int row = settings.FindParameter(name);
    if (row >= 0 && !settings.WorkingText(row).empty()) {
      m_phonePaths.emplace_back(settings.WorkingText(row));
    }
  }
}

void CPreferenceTransfers::ShowUnknownSettings(std::string_view text) {
  m_app.Provider().UnknownSettings(
      &m_view.Widget(), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void CPreferenceTransfers::IssueLoginCommand() { m_app.RunLoginCommand(); }

}  // namespace mivo::app
