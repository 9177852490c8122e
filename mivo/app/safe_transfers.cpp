/*
 * Runs the guarded export for one transfer window, either as a real export or as a compare that
 * only plans. RunExport and RunCompare each build a request and pass it to Start. Start checks the
 * bound ports and the history store, replaces the previous run, adds the new run to the app's link
 * listeners and starts it. When a run ends, its finished hook removes it from the listeners and
 * posts OnFinished, which may keep the phone settings and then shows either the comparison window
 * or the export's warnings. Bind must come first; until then Start does nothing.
 */
#include "app/safe_transfers.h"

#include <QDialog>
#include <QTimer>

#include "app/app_services.h"
#include "app/changes_window.h"
#include "app/link_listeners.h"
#include "app/safe_changes.h"
#include "app/safe_changes_texts.h"
#include "app/transfer_window.h"
#include "changes/change_render.h"
#include "changes/security_sources.h"
#include "operations/export_operation.h"
#include "settings/config_file.h"
#include "settings/settings_messages.h"
#include "ui_unknown_settings_dialog.h"

namespace mivo::app {
namespace {

using operations::GuardedOutcome;

QString Utf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The differences a read-back found, in a list like "Phone Unknown Settings"; not modal.
void ShowReadBackDifferences(QWidget* parent, const std::string& text) {
  // The dialog lives on the heap and frees itself on close through WA_DeleteOnClose, and it is not
  // modal, so this returns at once; the local ui struct only wires widgets that the dialog owns.
  auto* dialog = new QDialog(parent);
  Ui::CUnknownSettingsDialog ui;
  ui.setupUi(dialog);
  dialog->setObjectName("ReadBackDifferences");
  dialog->setWindowTitle(Utf8(texts::kReadBackTitle));
  dialog->setModal(false);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->resize(640, 320);
  ui.text->setPlainText(Utf8(text));
  dialog->show();
}

}  // namespace

// The timer port's callback forwards each fired id to the current run, and ids that fire while no
// run exists are dropped.
CSafeTransfers::CSafeTransfers(AppServices& app, TransferWindow& view)
    : m_app(app), m_view(view), m_timers([this](int id) {
        if (m_run) m_run->OnTimer(id);
      }) {}

CSafeTransfers::~CSafeTransfers() {
  // The run is taken off the listeners list before the unique_ptr destroys it.
  if (m_run) m_app.Listeners().Remove(*m_run);
}

void CSafeTransfers::Bind(const operations::ExportPorts& ports,
                          operations::ExportDocument& document) {
  // The caller's ports are copied with m_timers in place of their timers, so the run's timers call
  // back through the constructor's lambda to whichever run is current.
  m_ports.emplace(operations::ExportPorts{
      ports.channel, ports.link, ports.ui, m_timers, ports.tftp, ports.files, ports.bar,
      ports.unknownSettings, ports.buffer, ports.applicationSettings, ports.answerSeconds});
  m_document = &document;
}

bool CSafeTransfers::Running() const {
  // A finished run is kept for LastRun, so being busy is judged by its outcome and not by whether
  // a run exists.
  return m_run && m_run->outcome() == GuardedOutcome::kRunning;
}

void CSafeTransfers::RunExport() {
  // The options are read again on each export, so a switch changed between runs applies to the
  // next one.
  const SafeChangesOptions options = CSafeChanges::Options();
  // The lambda captures this, so the request's question calls back into this object while the run
  // lives.
  Start(operations::GuardedExportRequest::WindowExport(
            {options.backup, options.readBack, options.askOpenSecurity},
            m_app.SafeChanges().PhoneSettingsNow(),
            [this](const std::vector<std::string>& names) { return AskOpenSecurity(names); }),
        false);
}

bool CSafeTransfers::AskOpenSecurity(const std::vector<std::string>& names) {
  // Asked on the document as saved for the export: what was entered since counts (the
  // guard took it as given), so `names` were never entered.
  std::string what;
  // For example, names with two profiles and the phone lock give the plural profile text, then
  // kAnd, then the phone-lock text.
  const std::vector<int> profiles = changes::ProfilesOf(names);
  if (!profiles.empty()) {
    what = messages::Format(profiles.size() == 1 ? texts::kNetworkProfile : texts::kNetworkProfiles,
                            changes::ProfileList(profiles).c_str());
  }
  if (changes::NamesPhoneLock(names)) {
    if (!what.empty()) what += texts::kAnd;
    what += texts::kPhoneLockPassword;
  }
  const std::string question = messages::Format(texts::kOpenSecurityQuestion, what.c_str());
  // Only an explicit Yes lets the export send; any other answer returns false.
  return m_app.Messages().Ask(question, kWarningCaption, MessageIcon::kWarning,
                              MessageButtons::kYesNoDefaultNo) == MessageAnswer::kYes;
}

void CSafeTransfers::RunCompare() {
  // What the window's Export would send: an edited window is saved first (the export asks),
  // so the window's values as Save writes them, through the export's check of the file, with
  // the security settings appended. The window stays unsaved.
  std::optional<PhoneSettings> settings = m_view.SettingsToSave();
  // When no settings come back, or the export's check yields no text, nothing is started.
  if (!settings) return;
  std::optional<std::string> text =
      operations::ExportedText(WriteToText(*settings), *settings, m_app.Ports());
  if (!text) return;
  Start(operations::GuardedExportRequest::WindowCompare(std::move(*text),
                                                        changes::SecurityNamesEntered(*settings)),
        true);
}

void CSafeTransfers::Start(operations::GuardedExportRequest request, bool compare) {
  // A second request while a run is going, or any request before Bind, is dropped.
  if (!m_ports || Running()) return;
  history::HistoryStore* store = m_app.SafeChanges().Store();
  // A missing history store stops only an export that keeps a backup; a compare, or an export
  // without a backup, goes on with a null store.
  if (store == nullptr && !compare && request.policy.keepBackup) {
    m_app.Messages().MessageBox(
        messages::Format(texts::kBackupFailed, m_app.SafeChanges().StoreProblem().c_str()),
        kWarningCaption, MessageIcon::kWarning);
    return;
  }
  // This is set before the run starts because OnFinished reads it to choose what to show.
  m_compare = compare;
  // The previous run must leave the listeners list before the assignment below destroys it.
  if (m_run) m_app.Listeners().Remove(*m_run);
  m_run =
      std::make_unique<operations::GuardedExport>(*m_ports, store, std::move(request), *m_document);
  m_run->SetOnFinished([this] {
    // The run hears the link no more; the next run replaces it.
    m_app.Listeners().Remove(*m_run);
    // Shown from the event loop, once the hook that ended the run has returned.
    QTimer::singleShot(0, &m_view.Widget(), [this] { OnFinished(); });
  });
  // The run hears the link itself, whichever window is active, until it finishes.
  m_app.Listeners().Add(*m_run);
  m_run->Start();
  // A run that already ended inside Start() is not left on the listeners list.
  if (!Running()) m_app.Listeners().Remove(*m_run);
}

void CSafeTransfers::OnFinished() {
  if (!m_run) return;
  const GuardedOutcome outcome = m_run->outcome();
  if (m_compare) {
    // A compare shows something only when it reached kPlanned; any other outcome ends quietly.
    if (outcome != GuardedOutcome::kPlanned) return;
    m_app.SafeChanges().KeepPhoneSettings(m_run->phoneSettings());
    ShowComparison();
    return;
  }
  // The held settings are kept only when the read-back ran, whether it matched or not; a failed
  // read-back or backup keeps nothing.
  if (outcome == GuardedOutcome::kVerified || outcome == GuardedOutcome::kReadBackDiffers) {
    m_app.SafeChanges().KeepPhoneSettings(m_run->heldSettings());
  }
  ShowExportResult();
}

void CSafeTransfers::ShowComparison() {
  // QPointer becomes null once the user closes the window, so only a still-open comparison window
  // is closed here.
  if (m_changesWindow) m_changesWindow->close();
  m_changesWindow = new CChangesWindow(
      m_run->report().changes, QString::fromStdString(m_run->report().mac), &m_view.Widget());
  // The view is the parent for ownership, while Qt::Window makes it a separate top-level window.
  m_changesWindow->setWindowFlag(Qt::Window);
  QObject::connect(m_changesWindow, &CChangesWindow::exportRequested, &m_view.Widget(),
                   [this] { m_view.RunExport(); });
  m_changesWindow->show();
  m_changesWindow->activateWindow();
}

void CSafeTransfers::ShowExportResult() {
  const operations::GuardedExportReport& report = m_run->report();
  MessagePort& messages = m_app.Messages();
  // Outcomes not listed show no box here.
  switch (report.outcome) {
    case GuardedOutcome::kHistoryFailed:
      messages.MessageBox(messages::Format(texts::kBackupFailed, report.problem.c_str()),
                          kWarningCaption, MessageIcon::kWarning);
      break;
    case GuardedOutcome::kReadBackFailed:
      messages.MessageBox(texts::kReadBackFailed, kWarningCaption, MessageIcon::kWarning);
      break;
    case GuardedOutcome::kReadBackDiffers:
      // This relies on report.readBack being set whenever the outcome is kReadBackDiffers.
      ShowReadBackDifferences(&m_view.Widget(), changes::RenderReadBackText(*report.readBack));
      break;
    default:
      break;
  }
  // History warnings come after the outcome's box, one modal box each, whatever the outcome.
  for (const std::string& warning : report.historyWarnings) {
    messages.MessageBox(messages::Format(texts::kHistoryWarning, warning.c_str()), kWarningCaption,
                        MessageIcon::kWarning);
  }
}

}  // namespace mivo::app
