#include "cli/bench_run.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "changes/settings_digest.h"
#include "cli/batch_works.h"
#include "cli/exit_codes.h"
#include "cli/export_target.h"
#include "cli/guarded_work.h"
#include "cli/signal_wait.h"
#include "fleet/bench_plan.h"
#include "fleet/bench_report.h"
#include "operations/file_export_document.h"
#include "settings/file_replace.h"
#include "status/bench_observer.h"
#include "text/eight_bit.h"
#include "text/terminal.h"

namespace mivo::cli {
namespace {

using fleet::PhoneAction;

class Bench;

// One visit to the phone at the link address: what the planner decides for it, and the
// work that does it (a firmware upload, or the guarded export of its rendered file).
class BenchWork final : public BatchWork {
 public:
  explicit BenchWork(Bench& bench) : m_bench(bench) {}
  // The rendered file holds the phone's secrets: it goes with the visit.
  ~BenchWork() override {
    std::error_code ignored;
    if (!m_file.empty()) std::filesystem::remove(m_file, ignored);
  }
  BenchWork(const BenchWork&) = delete;
  BenchWork& operator=(const BenchWork&) = delete;

  void Start(BatchContext& context) override;
  void OnPhoneReply(const PhoneReply& line) override {
    if (m_inner) m_inner->OnPhoneReply(line);
  }
  void OnTftpEvent(TransferKind kind) override {
    if (m_inner) m_inner->OnTftpEvent(kind);
  }
  void OnLinkStateChanged(link::PhoneLinkState state) override {
    ShowLinkState(state);
    if (m_inner) m_inner->OnLinkStateChanged(state);
  }
  void OnTimer(int id) override {
    if (m_inner) m_inner->OnTimer(id);
  }
  void OnPosted(int commandId, int message) override {
    if (m_inner) m_inner->OnPosted(commandId, message);
  }

  bool seen() const { return m_seen; }
  const fleet::Sighting& sighting() const { return m_sighting; }
  const fleet::BenchPlanner::Decision& decision() const { return m_decision; }
  const fleet::InventoryRow* row() const { return m_row; }
  const std::string& renderedDigest() const { return m_digest; }
  // The guarded export, once it ran; null otherwise.
  const operations::GuardedExport* exportRun() const {
    return m_guarded != nullptr ? m_guarded->run() : nullptr;
  }
  // Why the export could not start (its file could not be made); empty otherwise.
  const std::string& problem() const { return m_problem; }

  // The step the observers last heard of, and its progress.
  void Show(const std::string& step, int progress);
  void ShowProgress(int percent) {
    if (!m_shown.empty()) Show(m_shown, percent);
  }

 private:
  void StartExport(BatchContext& context);
  // The guarded export's steps as the link shows them: an import before the upload plans
  // it, the upload exports, an import after it reads back.
  void ShowLinkState(link::PhoneLinkState state);

  Bench& m_bench;
  bool m_seen = false;
  fleet::Sighting m_sighting;
  fleet::BenchPlanner::Decision m_decision;
  const fleet::InventoryRow* m_row = nullptr;
  std::optional<fleet::RenderedPhone> m_rendered;
  std::string m_digest;
  std::string m_problem;
  std::string m_file;
  std::unique_ptr<operations::FileExportDocument> m_document;
  GuardedWork* m_guarded = nullptr;
  std::unique_ptr<BatchWork> m_inner;
  std::string m_shown;
  bool m_uploading = false;
};

class Bench {
 public:
  Bench(const BenchRequest& request, history::HistoryStore& store)
      : m_request(request),
        m_store(store),
        m_planner(request.force, request.firmwareImage.empty() ? "" : request.firmwareVersion),
        m_folder("mivo-bench") {
    m_clock.start();
  }

  int Run();

  fleet::BenchPlanner& planner() { return m_planner; }
  const BenchRequest& request() const { return m_request; }
  history::HistoryStore& store() { return m_store; }
  int64_t runId() const { return m_runId; }
  const std::string& folder() const { return m_folder.path(); }

  // The file the phone of `row` gets, rendered once per visit.
  fleet::RenderedPhone Render(const fleet::InventoryRow& row) const {
    return fleet::RenderPhone(*m_request.inventory, row, *m_request.templates);
  }
  std::string Digest(const std::string& text) const {
    return changes::Hex(changes::SecurityValueDigest(m_store.DigestKey(), "bench", text));
  }
  bool AlreadyDone(const std::string& mac, const std::string& digest) {
    const auto revisions = m_store.Revisions(mac);
    const auto rows = m_store.BenchPhones({}, mac);
    if (!revisions || !rows) return false;
    const int last = revisions->empty() ? 0 : revisions->back().number;
    return fleet::AlreadyDone(*rows, last, digest);
  }
  // `mac` is the phone's text when it is no MAC address; `step` is escaped already.
  void Step(const std::string& mac, const std::string& step) {
    std::cerr << "mivo-cli: bench: " << text::EscapeLatin1ForTerminal(mac) << ": " << step
              << std::endl;
  }
  status::BenchObserver* observer() const { return m_request.observer; }

 private:
  bool Begin();
  void Visit();
  void AfterVisit(const BenchWork& work, int status, const std::string& messages);
  void AddRow(history::BenchPhone row, std::vector<std::string> settings = {});
  history::BenchPhone NewRow(const BenchWork& work) const;
  bool WriteReport();
  // Waits `milliseconds` unless a signal ends the run first.
  void Wait(int milliseconds);

  const BenchRequest& m_request;
  history::HistoryStore& m_store;
  fleet::BenchPlanner m_planner;
  TemporaryFolder m_folder;
  QElapsedTimer m_clock;
  std::optional<fleet::ReportFormat> m_format;
  std::vector<int64_t> m_runs;
  std::vector<history::BenchPhone> m_rows;  // of the report: earlier runs' first
  int64_t m_runId = 0;
  int m_handled = 0;
  int m_done = 0;
  int m_failed = 0;
  int m_skipped = 0;
  bool m_stop = false;
  std::string m_lastNote;  // the last note of a visit that found no phone
  int m_status = kExitOk;
  qint64 m_visitStart = 0;
  // The phone whose firmware was sent, waiting for its restart: its version before and
  // when its first visit began.
  std::string m_uploaded;
  std::string m_uploadedBefore;
  qint64 m_firmwareStart = 0;
  QEventLoop* m_waiting = nullptr;
};

void BenchWork::Start(BatchContext& context) {
  const link::PhoneLinkStatus& status = context.link().status();
  m_seen = true;
  m_sighting.mac = history::NormalizeMac(status.GetMacAddress()).value_or(status.GetMacAddress());
  m_sighting.firmware = status.GetFirmwareVersion();
  m_row = m_bench.request().inventory->Find(m_sighting.mac);
  auto alreadyDone = [this] {
    m_rendered = m_bench.Render(*m_row);
    m_digest = m_rendered->errors.empty() ? m_bench.Digest(m_rendered->text) : std::string();
    return m_bench.AlreadyDone(m_sighting.mac, m_digest);
  };
  m_decision = m_bench.planner().Decide(
      m_sighting, [this] { return m_row != nullptr; }, alreadyDone);
  switch (m_decision.action) {
    case PhoneAction::kUploadFirmware:
      m_bench.Step(m_sighting.mac, "firmware " +
                                       text::EscapeLatin1ForTerminal(m_sighting.firmware) + " -> " +
                                       text::EscapeForTerminal(m_bench.request().firmwareVersion));
      Show("firmware", 0);
      m_inner = std::make_unique<FirmwareWork>(m_bench.request().firmwareImage);
      m_inner->Start(context);
      return;
    case PhoneAction::kExport:
      StartExport(context);
      return;
    default:
      // Nothing beyond the login that told who it is.
      context.End(kExitOk, true);
  }
}

void BenchWork::StartExport(BatchContext& context) {
  if (!m_rendered) {
    m_rendered = m_bench.Render(*m_row);
    m_digest = m_rendered->errors.empty() ? m_bench.Digest(m_rendered->text) : std::string();
  }
  std::string compact = m_sighting.mac;
  std::erase(compact, ':');
  const std::string file = m_bench.folder() + "/" + compact + ".txt";
  m_file = file;
  Target target;
  if (!m_rendered->errors.empty()) {
    m_problem = m_rendered->errors.front();
  } else if (m_bench.folder().empty() || !ReplaceFileContents(file, m_rendered->text)) {
    m_problem = "cannot write the rendered file to a temporary folder";
  } else if (LoadTarget(file, "", "", target) != kExitOk) {
    m_problem = "the rendered file cannot be read back";
  }
  if (!m_problem.empty()) {
    context.End(kExitFile, true);
    return;
  }
  m_bench.Step(m_sighting.mac, "export");
  Show("plan", -1);
  m_document = std::make_unique<operations::FileExportDocument>(file, std::move(target.settings),
                                                                target.fileText);
  auto guarded =
      std::make_unique<GuardedWork>(&m_bench.store(),
                                    operations::GuardedExportRequest::BenchExport(
                                        target.given, m_bench.request().force, m_bench.runId()),
                                    *m_document);
  m_guarded = guarded.get();
  m_inner = std::move(guarded);
  m_inner->Start(context);
}

void BenchWork::Show(const std::string& step, int progress) {
  m_shown = step;
  if (status::BenchObserver* observer = m_bench.observer()) {
    observer->OnStep(1, {m_sighting.mac, m_row != nullptr ? m_row->group : "", m_sighting.firmware},
                     step, progress);
  }
}

void BenchWork::ShowLinkState(link::PhoneLinkState state) {
  using link::PhoneLinkState;
  if (m_guarded == nullptr) return;
  if (state == PhoneLinkState::ExportRequested || state == PhoneLinkState::ExportSending) {
    m_uploading = true;
    if (m_shown != "export") Show("export", -1);
  } else if (m_uploading && (state == PhoneLinkState::ImportRequested ||
                             state == PhoneLinkState::ImportReceiving)) {
    if (m_shown != "read-back") Show("read-back", -1);
  }
}

int Bench::Run() {
  if (!Begin()) return m_status;
  SignalWatch watch;
  watch.SetOnSignal([this](int) {
    if (!m_stop) std::cerr << "mivo-cli: bench: stopping after the current phone's step\n";
    m_stop = true;
    if (m_waiting != nullptr) m_waiting->quit();
  });
  std::cerr << "mivo-cli: bench: run " << m_runId << ": plug in a phone" << std::endl;
  while (!m_stop && (m_request.maxPhones == 0 || m_handled < m_request.maxPhones)) Visit();
  if (const auto ended = m_store.EndBenchRun(m_runId, history::CurrentStamp().time); !ended) {
    std::cerr << "mivo-cli: " << text::EscapeForTerminal(ended.error()) << '\n';
    m_status = kExitHistory;
  }
  std::cerr << "mivo-cli: bench: run " << m_runId << " ended: " << m_done << " done, " << m_failed
            << " failed, " << m_skipped << " skipped" << std::endl;
  if (m_status == kExitOk && m_failed > 0) m_status = kExitBenchFailures;
  return m_status;
}

bool Bench::Begin() {
  if (!m_request.report.empty()) {
    m_format = fleet::ReportFormatOf(m_request.report);
    std::error_code error;
    if (std::filesystem::exists(m_request.report, error)) {
      const std::optional<std::string> text = fleet::DiskFiles()(m_request.report);
      if (text) m_runs = fleet::RunsOfReport(*m_format, *text);
    }
    if (!m_runs.empty()) {
      const auto earlier = m_store.BenchPhones(m_runs, "");
      if (earlier) m_rows = *earlier;
    }
  }
  const auto run = m_store.StartBenchRun(history::CurrentStamp().time);
  if (!run) {
    std::cerr << "mivo-cli: " << text::EscapeForTerminal(run.error()) << '\n';
    m_status = kExitHistory;
    return false;
  }
  m_runId = *run;
  m_runs.push_back(m_runId);
  if (status::BenchObserver* observer = m_request.observer) {
    const link::LinkEndpoints& phone = m_request.batch.connect.endpoints;
    observer->OnRunStarted(m_runId);
    observer->OnPortAdded(1, "phone " + phone.phoneAddress + ":" + std::to_string(phone.phonePort));
  }
  if (m_folder.path().empty()) {
    std::cerr << "mivo-cli: cannot make a temporary folder for the rendered files\n";
    m_status = kExitFile;
    return false;
  }
  if (!WriteReport()) {
    m_status = kExitFile;
    return false;
  }
  return true;
}

void Bench::Visit() {
  // Messages of a visit that finds no phone would repeat every second: they are shown
  // only when a phone answered.
  std::ostringstream messages;
  std::ostringstream data;
  BatchUi ui(data, messages, "", true, false);
  BenchWork work(*this);
  ui.SetProgressListener([&work](int percent) { work.ShowProgress(percent); });
  m_visitStart = m_clock.elapsed();
  const int status = RunBatch(m_request.batch, work, ui, messages);
  AfterVisit(work, status, messages.str());
}

history::BenchPhone Bench::NewRow(const BenchWork& work) const {
  history::BenchPhone row;
  row.run = m_runId;
  row.mac = work.sighting().mac;
  row.group = work.row() != nullptr ? work.row()->group : "";
  row.firmwareBefore = work.sighting().firmware;
  row.durationMs = m_clock.elapsed() - m_visitStart;
  return row;
}

void Bench::AfterVisit(const BenchWork& work, int status, const std::string& messages) {
  if (!work.seen()) {
    if (status == kExitLoginRefused) {
      // A password refused is refused by every phone: the run ends.
      std::cerr << messages;
      m_status = kExitLoginRefused;
      m_stop = true;
      return;
    }
    // Said once while it stays so, not at every attempt.
    const std::string note =
        status == kExitBootCode ? messages : std::string("mivo-cli: bench: waiting for a phone\n");
    if (note != m_lastNote) std::cerr << note << std::flush;
    m_lastNote = note;
    m_planner.NoPhone();
    Wait(1000);
    return;
  }
  m_lastNote.clear();
  if (m_request.batch.timing) {
    // MIVO_CLI_TIMING: the time of each visit to a phone, and its part in pauses.
    const size_t at = messages.rfind("mivo-cli: timing:");
    if (at != std::string::npos) std::cerr << messages.substr(at);
  }
  const fleet::BenchPlanner::Decision& decision = work.decision();
  if (decision.abandoned) {
    history::BenchPhone row;
    row.run = m_runId;
    row.mac = decision.abandoned->mac;
    if (const fleet::InventoryRow* gone = m_request.inventory->Find(row.mac))
      row.group = gone->group;
    row.result = "failed";
    row.step = "restart";
    row.error = "did not come back after the firmware upload";
    row.firmwareBefore = decision.abandoned->firmwareBefore;
    row.firmwareAction = "uploaded";
    row.durationMs = m_visitStart - m_firmwareStart;
    m_uploaded.clear();
    AddRow(row);
  }
  history::BenchPhone row = NewRow(work);
  std::vector<std::string> settings;
  const PhoneAction action = decision.action;
  if (action == PhoneAction::kStillThere || action == PhoneAction::kAwaitRestart) {
    Wait(1000);
    return;
  }
  if (action != PhoneAction::kExport || status != kExitOk) std::cerr << messages;
  switch (action) {
    case PhoneAction::kNotInInventory:
      row.result = "not in inventory";
      break;
    case PhoneAction::kAlreadyDone:
      row.result = "already done";
      break;
    case PhoneAction::kFirmwareMismatch:
      row.result = "failed";
      row.step = "firmware";
      row.error = "restarted with firmware " + work.sighting().firmware + ", not " +
                  m_planner.firmwareVersion();
      row.firmwareAfter = work.sighting().firmware;
      break;
    case PhoneAction::kUploadFirmware:
      if (status == kExitOk) {
        m_planner.FirmwareSent(row.mac, row.firmwareBefore);
        m_uploaded = row.mac;
        m_uploadedBefore = row.firmwareBefore;
        m_firmwareStart = m_visitStart;
        std::cerr << "mivo-cli: bench: " << text::EscapeLatin1ForTerminal(row.mac)
                  << ": firmware sent; waiting for the phone to restart" << std::endl;
        if (m_request.observer != nullptr) {
          m_request.observer->OnStep(1, {row.mac, row.group, row.firmwareBefore}, "restart", -1);
        }
        return;
      }
      row.result = "failed";
      row.step = "firmware";
      row.error = "the upload ended with status " + std::to_string(status);
      row.firmwareAction = "upload failed";
      break;
    case PhoneAction::kExport: {
      const operations::GuardedExport* run = work.exportRun();
      if (run == nullptr) {
        row.result = "failed";
        row.step = "render";
        row.error = work.problem().empty() ? "the export did not start" : work.problem();
      } else {
        const fleet::RowOutcome outcome = fleet::ExportOutcome(run->report());
        row.result = outcome.result;
        row.step = outcome.step;
        row.error = outcome.error;
        row.changed = static_cast<int>(run->report().changes.ChangedNames().size());
        row.revision = run->report().revision;
        // The names of what changed, or of what the phone failed to take.
        settings = run->report().changes.ChangedNames();
        if (const std::optional<changes::ReadBack>& readBack = run->report().readBack;
            readBack && !readBack->Verified()) {
          settings = readBack->differences.ChangedNames();
          for (const changes::RejectedSetting& rejected : readBack->rejected) {
            settings.push_back(rejected.name);
          }
        }
        if (!run->report().historyWarnings.empty()) m_status = kExitHistory;
      }
      row.renderedDigest = work.renderedDigest();
      row.firmwareAfter = work.sighting().firmware;
      if (!m_planner.firmwareVersion().empty()) row.firmwareAction = "up to date";
      break;
    }
    case PhoneAction::kStillThere:
    case PhoneAction::kAwaitRestart:
      break;
  }
  if (!m_uploaded.empty() && m_uploaded == row.mac) {
    // The phone restarted after its firmware upload: one row for both visits.
    row.firmwareAction = "uploaded";
    row.firmwareBefore = m_uploadedBefore;
    row.durationMs = m_clock.elapsed() - m_firmwareStart;
    m_uploaded.clear();
  }
  AddRow(std::move(row), std::move(settings));
}

void Bench::AddRow(history::BenchPhone row, std::vector<std::string> settings) {
  row.time = history::CurrentStamp().time;
  if (status::BenchObserver* observer = m_request.observer) {
    status::PhoneResult result;
    result.mac = row.mac;
    result.group = row.group;
    result.result = row.result;
    result.step = row.step;
    result.error = row.error;
    result.settings = std::move(settings);
    result.firmware = row.firmwareAfter.empty() ? row.firmwareBefore : row.firmwareAfter;
    result.durationMs = row.durationMs;
    observer->OnResult(1, result);
  }
  if (const auto added = m_store.AddBenchPhone(row); !added) {
    std::cerr << "mivo-cli: " << text::EscapeForTerminal(added.error()) << '\n';
    m_status = kExitHistory;
  }
  m_planner.Handled(row.mac);
  ++m_handled;
  if (row.result == "provisioned" || row.result == "unchanged") {
    ++m_done;
  } else if (row.result == "failed") {
    ++m_failed;
  } else {
    ++m_skipped;
  }
  std::ostringstream line;
  line << "mivo-cli: bench: " << text::EscapeLatin1ForTerminal(row.mac);
  if (!row.group.empty()) line << " (" << text::EscapeForTerminal(row.group) << ")";
  line << ": " << row.result;
  if (row.result == "provisioned") line << ", " << row.changed << " settings changed";
  if (!row.step.empty()) {
    line << " at " << row.step << ": " << text::EscapeForTerminal(text::Utf8OrLatin1(row.error));
  }
  line << " (" << row.durationMs << " ms); " << m_done << " done, " << m_failed << " failed, "
       << m_skipped << " skipped; unplug it and plug in the next phone";
  std::cerr << line.str() << std::endl;
  m_rows.push_back(std::move(row));
  if (!WriteReport()) m_status = kExitFile;
  // The operator unplugs it now: no need to log into it again at once.
  Wait(1000);
}

bool Bench::WriteReport() {
  if (!m_format) return true;
  if (ReplaceFileContents(m_request.report, fleet::WriteReport(*m_format, m_runs, m_rows))) {
    return true;
  }
  std::cerr << "mivo-cli: cannot write " << text::EscapeForTerminal(m_request.report) << '\n';
  return false;
}

void Bench::Wait(int milliseconds) {
  if (m_stop) return;
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  m_waiting = &loop;
  loop.exec();
  m_waiting = nullptr;
}

}  // namespace

int ProvisionPhones(const BenchRequest& request, history::HistoryStore& store) {
  Bench bench(request, store);
  return bench.Run();
}

}  // namespace mivo::cli
