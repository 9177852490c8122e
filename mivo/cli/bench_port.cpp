/*
 * Runs one bench port on a thread of its own. Run loops until the hub stops. While the adapter is
 * unusable it waits a second at a time; otherwise Visit runs one batch visit through a PhoneVisit,
 * bound to the port's interface. AfterVisit then sorts the outcome: no phone seen goes to NoPhone,
 * a phone still plugged in or restarting just shows its state, and anything else becomes a row
 * from RowOf. AddRow releases that row's claims, audits it, tells the observer and hands it to the
 * hub. Adapter state, the event context and the wake flag are shared with the main thread; Wake
 * posts its work onto the port's own thread.
 */
#include "cli/bench_port.h"

#include <pthread.h>

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <sstream>

#include "cli/bench_hub.h"
#include "cli/bench_outcome.h"
#include "cli/bench_visit.h"
#include "cli/exit_codes.h"
#include "fleet/bench_result.h"
#include "link/console_link_ui.h"
#include "link/nl/netlink_config.h"
#include "link/usb_link_address.h"
#include "operations/operation_texts.h"
#include "text/terminal.h"

namespace mivo::cli {
namespace {

using fleet::BenchResult;
using fleet::BenchStep;
using fleet::PhoneAction;

// The pause between attempts, and after each row, while the operator swaps phones.
constexpr int kRetryMs = 1000;

std::string Word(BenchResult result) { return std::string(fleet::ResultText(result)); }
std::string Word(BenchStep step) { return std::string(fleet::StepText(step)); }

// A connection that something on the link accepted, then let an answer wait for too long.
bool Unanswered(const std::string& failure) {
  // Only these three failure texts earn the extra note in NoPhone about a device that connected
  // and then went silent.
  return failure == operations::texts::kNoModeConfirmation ||
         failure == operations::texts::kNoLoginConfirmation ||
         failure == operations::texts::kNoIdentity;
}

// Signals are the main thread's: it ends every port after its step.
void BlockStopSignals() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  // pthread_sigmask changes only the calling thread's mask, so Run calls this first on each port's
  // thread.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
}

}  // namespace

// The planner gets a firmware version only when an image is to be uploaded, so an empty version
// later means no firmware step. A port with no interface name starts usable; a named one stays
// unusable until SetAdapter reports its adapter.
PortSession::PortSession(BenchHub& hub, Config config)
    : m_hub(hub),
      m_config(std::move(config)),
      m_store(hub.store(), m_config.label),
      m_planner(hub.setup().firmwareImage.empty() ? "" : hub.setup().firmwareVersion),
      m_folder("mivo-bench"),
      m_interface(m_config.interfaceName),
      m_usable(m_config.interfaceName.empty()) {
  m_clock.start();
}

PortSession::~PortSession() { Join(); }

void PortSession::Start(std::function<void()> onEnded) {
  // Run and then onEnded both execute on the new thread.
  m_thread.reset(QThread::create([this, onEnded = std::move(onEnded)] {
    Run();
    onEnded();
  }));
  m_thread->start();
}

void PortSession::Join() {
  // A session whose thread was never started returns at once, so the destructor can always call
  // this.
  if (m_thread) m_thread->wait();
}

void PortSession::SetAdapter(const std::string& interfaceName, bool usable) {
  {
    const std::lock_guard lock(m_mutex);
    m_interface = interfaceName;
    m_usable = usable;
  }
  // Wake comes after the lock is released so that a waiting port rechecks the new adapter state at
  // once.
  Wake();
}

bool PortSession::Usable() const {
  const std::lock_guard lock(m_mutex);
  return m_usable;
}

void PortSession::Wake() {
  // This is set before the context is checked. A Wake that arrives while no Wait is running, or
  // before Run has set the context, still makes the next Wait return at once.
  m_wakePending = true;
  const std::lock_guard lock(m_mutex);
  if (m_context == nullptr) return;
  // Runs on the port's thread, also inside a visit's nested loops: a visit whose adapter
  // went away ends at once, as when its link is lost.
  QMetaObject::invokeMethod(
      m_context,
      [this] {
        // A visit still looking for a phone has no step to finish when the run stops.
        if (!Usable() || (m_hub.Stopping() && m_visit != nullptr && !m_visit->seen())) {
          // The abort takes effect in the visit's nested loops on the port's thread. The quit
          // below ends a plain Wait.
          m_abort.Abort();
        }
        if (m_waiting != nullptr) m_waiting->quit();
      },
      Qt::QueuedConnection);
}

void PortSession::Run() {
  BlockStopSignals();
  QObject context;
  {
    const std::lock_guard lock(m_mutex);
    // The context is created on this thread, so work queued on it by Wake runs here.
    m_context = &context;
  }
  if (m_folder.path().empty()) {
    m_hub.console().Error("cannot make a temporary folder for the phones' files");
    // Without a folder no port can work, so the whole run stops and the loop below never starts.
    m_hub.Stop();
  }
  while (!m_hub.Stopping()) {
    if (!Usable()) {
      // m_gone makes this reset and message happen once per unplugging rather than every second.
      if (!m_gone) {
        // Unplugged: the phone on it is gone, the next one is another.
        m_gone = true;
        m_planner.NoPhone();
        m_refusedMac.clear();
        m_lastNote.clear();
        ShowStep("", "", "no phone plugged in");
      }
      Wait(kRetryMs);
      continue;
    }
    m_gone = false;
    Visit();
  }
  // The context is cleared under the lock before it is destroyed, so a later Wake posts nothing to
  // it.
  const std::lock_guard lock(m_mutex);
  m_context = nullptr;
}

void PortSession::Visit() {
  // Messages of a visit that finds no phone would repeat every second: they are shown
  // only when a phone answered.
  std::ostringstream messages;
  std::ostringstream data;
  BatchUi ui(data, messages, "", true, false);
  PhoneVisit visit(
      VisitPort{m_hub, m_store, m_planner, m_config.label, m_config.number, m_refusedMac, m_session,
                m_sessionMac, m_folder.path(),
                [this](const std::string& mac, const std::string& group, const std::string& step) {
                  ShowStep(mac, group, step);
                  m_hub.console().Step(m_config.label, mac + ": " + step);
                  m_hub.SessionStep(m_session, step);
                },
                m_hub.setup().observer});
  ui.SetProgressListener([&visit](int percent) { visit.ShowProgress(percent); });
  BatchOptions options = m_hub.setup().batch;
  std::string interfaceName;
  {
    const std::lock_guard lock(m_mutex);
    interfaceName = m_interface;
  }
  if (!interfaceName.empty()) {
    options.connect.endpoints.interfaceName = interfaceName;
    // The USB link address setup is bound to this port's interface name, and its messages join the
    // visit's messages.
    options.connect.setupUsbLinkAddress = [interfaceName, &messages] {
      link::NetlinkConfig net;
      link::ConsoleLinkUi setupUi(messages);
      return link::SetupUsbLinkAddressOf(net, setupUi, interfaceName);
    };
  }
  // Row durations are measured from this moment; a firmware upload visit also keeps it as the
  // phone's start time.
  m_visitStart = Now();
  BatchVisitReport report;
  // The visit is exposed only while it runs, so Wake can tell whether it has seen a phone yet.
  m_visit = &visit;
  const int status = RunBatchVisit(options, visit, ui, messages, report, &m_abort);
  m_visit = nullptr;
  AfterVisit(visit, status, messages.str(), report);
}

void PortSession::NoPhone(int status, const std::string& messages, const BatchVisitReport& report) {
  if (status == kExitLoginRefused) {
    // A password refused is refused by every phone: the run ends.
    m_hub.console().Messages(m_config.label, messages);
    m_hub.LoginRefused();
    return;
  }
  std::string note = "waiting for a phone";
  // For boot code, the visit's messages themselves become the note.
  if (status == kExitBootCode) {
    note = messages;
  } else if (status == kExitNotConnected && report.answered && Unanswered(report.failure)) {
    // Something answered the connection and then stayed silent: say what it was not told.
    note += "; a device on the link connected, then: " + text::EscapeForTerminal(report.failure) +
            " (it has " + std::to_string(m_hub.setup().batch.connect.replyTimeoutMs / 1000) +
            " s for each answer)";
  }
  // Said once while it stays so, not at every attempt.
  if (note != m_lastNote) {
    if (status == kExitBootCode) {
      m_hub.console().Messages(m_config.label, note);
    } else {
      m_hub.console().Step(m_config.label, note);
    }
  }
  m_lastNote = note;
  ShowStep("", "", status == kExitBootCode ? "the phone runs its boot code" : note);
  // With no phone seen, the planner forgets its current phone and the refused MAC is cleared, so a
  // phone plugged in next starts fresh.
  m_planner.NoPhone();
  m_refusedMac.clear();
  Wait(kRetryMs);
}

void PortSession::AfterVisit(const PhoneVisit& visit, int status, const std::string& messages,
                             const BatchVisitReport& report) {
  if (!visit.seen()) {
    NoPhone(status, messages, report);
    return;
  }
  m_lastNote.clear();
  if (m_hub.setup().batch.timing) {
    // MIVO_CLI_TIMING: the time of each visit to a phone, and its part in pauses.
    const size_t at = messages.rfind("mivo-cli: timing:");
    if (at != std::string::npos) m_hub.console().Messages(m_config.label, messages.substr(at));
  }
  const fleet::BenchPlanner::Decision& decision = visit.decision();
  // An abandoned phone got its firmware but never came back. Its row runs from its upload visit's
  // start to this visit's start.
  if (decision.abandoned) {
    history::BenchPhone row = NewRow(decision.abandoned->mac);
    row.result = Word(BenchResult::kFailed);
    row.step = Word(BenchStep::kRestart);
    row.error = "did not come back after the firmware upload";
    row.firmwareBefore = decision.abandoned->firmwareBefore;
    row.firmwareAction = "uploaded";
    row.durationMs = m_visitStart - decision.abandoned->sinceMs;
    AddRow(std::move(row), true);
  }
  const PhoneAction action = decision.action;
  // A phone held elsewhere that was already reported gets no new row; the port simply retries its
  // claim.
  if (visit.quietlyRefused()) {
    ShowStep(visit.sighting().mac, visit.row() != nullptr ? visit.row()->group : "",
             "refused: being provisioned at " + *visit.heldBy());
    Wait(kRetryMs);
    return;
  }
  // A phone already handled and still plugged in, or restarting after its firmware, gets no row.
  // The port only waits.
  if (visit.badMac().empty() && !visit.heldBy() &&
      (action == PhoneAction::kStillThere || action == PhoneAction::kAwaitRestart)) {
    ShowStep(visit.sighting().mac, visit.row() != nullptr ? visit.row()->group : "",
             action == PhoneAction::kStillThere ? "done; unplug it" : "restarting");
    Wait(kRetryMs);
    return;
  }
  // A clean export stays quiet; every other outcome prints the visit's messages.
  if (action != PhoneAction::kExport || status != kExitOk || !visit.badMac().empty()) {
    m_hub.console().Messages(m_config.label, messages);
  }
  std::optional<history::BenchPhone> row = RowOf(visit, status);
  if (!row) return;
  // The restarted phone's row covers both visits, so its duration counts from the upload visit's
  // start.
  if (decision.restarted && row->mac == decision.restarted->mac) {
    // Back after its firmware upload: one row for both visits.
    row->firmwareAction = "uploaded";
    row->firmwareBefore = decision.restarted->firmwareBefore;
    row->durationMs = Now() - decision.restarted->sinceMs;
  }
  const operations::GuardedExport* run = visit.exportRun();
  std::vector<std::string> settings;
  if (run != nullptr) settings = SettingsInvolved(run->report());
  // The audit flag is set only when no guarded export ran, since a guarded export keeps its own
  // audit.
  AddRow(std::move(*row), run == nullptr, run != nullptr ? RejectedText(run->report()) : "",
         std::move(settings));
}

std::optional<history::BenchPhone> PortSession::RowOf(const PhoneVisit& visit, int status) {
  history::BenchPhone row = NewRow(visit.sighting().mac);
  row.firmwareBefore = visit.sighting().firmware;
  if (!visit.badMac().empty()) {
    // The MAC is cleared so the invalid text never stands as a phone's MAC, and so it never
    // matches the held session in AddRow.
    row.mac.clear();
    row.result = Word(BenchResult::kFailed);
    row.step = Word(BenchStep::kIdentity);
    row.error = "the phone's MAC address \"" + visit.badMac() + "\" is no MAC address";
    return row;
  }
  if (visit.heldBy()) {
    row.result = Word(BenchResult::kRefused);
    row.error = "being provisioned at " + *visit.heldBy();
    return row;
  }
  if (!visit.claimError().empty()) {
    row.result = Word(BenchResult::kFailed);
    row.step = Word(BenchStep::kPlan);
    row.error = "the store could not claim the phone: " + visit.claimError();
    // A claim the store failed is both a row and a history failure, which sets the run's exit
    // status.
    m_hub.HistoryFailed(visit.claimError());
    return row;
  }
  const std::string& version = m_planner.firmwareVersion();
  switch (visit.decision().action) {
    case PhoneAction::kNotInInventory:
      row.result = Word(BenchResult::kNotInInventory);
      return row;
    case PhoneAction::kNotInRun:
      row.result = Word(BenchResult::kNotInRun);
      return row;
    case PhoneAction::kFirmwareMismatch:
      row.result = Word(BenchResult::kFailed);
      row.step = Word(BenchStep::kFirmware);
      row.error = "restarted with firmware " + visit.sighting().firmware + ", not " + version;
      row.firmwareAfter = visit.sighting().firmware;
      return row;
    case PhoneAction::kUploadFirmware:
      // A successful upload writes no row yet. The planner remembers the phone, and its row comes
      // after the restart visit.
      if (status == kExitOk) {
        m_planner.FirmwareSent(row.mac, row.firmwareBefore, m_visitStart);
        m_hub.Audit(row.mac, "firmware", "ok", m_config.label);
        m_hub.console().Note(m_config.label,
                             row.mac + ": firmware sent; waiting for the phone to restart");
        ShowStep(row.mac, row.group, "restarting");
        if (status::BenchObserver* observer = m_hub.setup().observer) {
          observer->OnStep(m_config.number, {row.mac, row.group, row.firmwareBefore}, "restart",
                           -1);
        }
        return std::nullopt;
      }
      row.result = Word(BenchResult::kFailed);
      row.step = Word(BenchStep::kFirmware);
      row.error = "the upload ended with status " + std::to_string(status);
      row.firmwareAction = "upload failed";
      return row;
    case PhoneAction::kExport: {
      const operations::GuardedExport* run = visit.exportRun();
      if (run == nullptr) {
        row.result = Word(BenchResult::kFailed);
        row.step = Word(BenchStep::kRender);
        row.error = visit.problem().empty() ? "the export did not start" : visit.problem();
      } else {
        const operations::GuardedExportReport& report = run->report();
        // The history is consulted only when the export had nothing to change, which decides
        // between "already done" and "unchanged".
        const bool doneBefore = report.outcome == operations::GuardedOutcome::kNothingToChange &&
                                m_hub.DoneBefore(row.mac, visit.renderedDigest());
        const fleet::RowOutcome outcome = ExportOutcome(report, doneBefore);
        row.result = Word(outcome.result);
        row.step = Word(outcome.step);
        row.error = outcome.error;
        row.changed = ChangedByExport(*run);
        row.revision = report.revision;
        row.rejected = RejectedNames(report);
        // Each history warning ends the run with the history status, even though the row itself is
        // kept.
        for (const std::string& warning : report.historyWarnings) m_hub.HistoryFailed(warning);
      }
      row.renderedDigest = visit.renderedDigest();
      row.firmwareAfter = visit.sighting().firmware;
      // "up to date" is recorded only when the run uploads firmware at all.
      if (!version.empty()) row.firmwareAction = "up to date";
      return row;
    }
    case PhoneAction::kStillThere:
    case PhoneAction::kAwaitRestart:
      break;
  }
  // A phone still there or awaiting its restart yields no row.
  return std::nullopt;
}

history::BenchPhone PortSession::NewRow(const std::string& mac) const {
  history::BenchPhone row;
  row.mac = mac;
  // A MAC missing from the inventory leaves the group empty.
  if (const fleet::InventoryRow* listed = m_hub.setup().inventory->Find(mac)) {
    row.group = listed->group;
  }
  row.durationMs = Now() - m_visitStart;
  row.port = m_config.label;
  return row;
}

void PortSession::AddRow(history::BenchPhone row, bool audit, const std::string& rejected,
                         std::vector<std::string> settings) {
  // A refused phone is not done: the port tries its claim again until it is free.
  if (row.result != Word(BenchResult::kRefused)) {
    m_planner.Handled(row.mac);
    m_hub.claims().Release(row.mac, m_config.label);
  }
  // The site session is released only for the phone it was opened for, and only once, since
  // m_session is reset to 0.
  if (!row.mac.empty() && row.mac == m_sessionMac) {
    m_hub.ReleaseSite(m_session, row.result, row.error);
    m_session = 0;
    m_sessionMac.clear();
  }
  if (audit) {
    m_hub.Audit(row.mac, "bench", row.result + (row.error.empty() ? "" : ": " + row.error),
                m_config.label);
  }
  if (status::BenchObserver* observer = m_hub.setup().observer) {
    status::PhoneResult result;
    result.mac = row.mac;
    result.group = row.group;
    result.result = row.result;
    result.step = row.step;
    result.error = row.error;
    result.settings = std::move(settings);
    // The observer gets the firmware read after the visit when there is one, otherwise the
    // firmware seen before.
    result.firmware = row.firmwareAfter.empty() ? row.firmwareBefore : row.firmwareAfter;
    result.durationMs = row.durationMs;
    observer->OnResult(m_config.number, result);
  }
  // The MAC and group are copied because the row is moved into the hub on the next line.
  const std::string mac = row.mac;
  const std::string group = row.group;
  m_hub.AddRow(std::move(row), rejected);
  ShowStep(mac, group, "done; unplug it");
  // The operator unplugs it now: no need to log into it again at once.
  Wait(kRetryMs);
}

void PortSession::ShowStep(const std::string& mac, const std::string& group,
                           const std::string& step) {
  m_hub.console().SetPort(m_config.label, mac, group, step, BenchClockMs());
}

void PortSession::Wait(int milliseconds) {
  // Wait returns at once when the run is stopping or a Wake is pending; exchange also clears the
  // pending flag. Otherwise the loop ends on the timer or on the quit that Wake posts.
  if (m_hub.Stopping() || m_wakePending.exchange(false)) return;
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  m_waiting = &loop;
  loop.exec();
  m_waiting = nullptr;
  // Cleared again so that a Wake that ended this wait does not also cut short the next one.
  m_wakePending = false;
}

}  // namespace mivo::cli
