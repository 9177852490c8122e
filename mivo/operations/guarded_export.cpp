/*
 * Runs a settings export behind guards: it takes the phone's settings as given or through a quiet
 * import into a private set, plans the changes the text would make, refuses on drift, on nothing
 * to change or on unconfirmed open security settings, keeps a backup revision, exports, and can
 * read the settings back to verify them. Events arrive through hooks, and Hook lets Advance move
 * the step machine only from the outermost call. History writes go through a single pending write,
 * which is retried from a timer while the store is busy. Finish settles the outcome once, writes
 * the audit row, and EndRun then marks the run finished and calls m_onFinished.
 */
#include "operations/guarded_export.h"

#include <algorithm>

#include "changes/security_sources.h"
#include "changes/settings_text.h"
#include "history/revision_record.h"
#include "operations/operation_texts.h"
#include "settings/config_file.h"
#include "settings/settings_messages.h"
#include "text/lines.h"

namespace mivo::operations {

// The set an import fills; no window behind it.
class GuardedExport::ImportTarget final : public ImportDocument {
 public:
  PhoneSettings& Settings() override { return settings; }
  // The import's window refreshes have nothing to act on here, so these overrides do nothing.
  void RefreshPages() override {}
  void ResetPhoneLockPage() override {}
  void ReloadPhoneBook() override {}
  void CloseHiddenWindow() override {}

  // The settings imported, committed as the phone holds them.
  PhoneSettings Take() {
    // Commits every group, with the phone book and speed dial also named explicitly, so the taken
    // set reads as committed.
    settings.CommitAll();
    settings.Commit(CommitGroup::kPhoneBook);
    settings.Commit(CommitGroup::kSpeedDial);
    PhoneSettings taken = std::move(settings);
    // A fresh set replaces the moved-from one, so the read-back import fills an empty set rather
    // than the imported one.
    settings = PhoneSettings();
    return taken;
  }

  PhoneSettings settings;
};

// The document as the export sees it, with the plan, the guards and the backup just
// before the upload request.
class GuardedExport::UploadGate final : public ExportDocument {
 public:
  UploadGate(GuardedExport& owner, ExportDocument& document)
      : m_owner(owner), m_document(document) {}

  // Every member except BeforeUpload forwards to the wrapped document unchanged.
  std::string Path() const override { return m_document.Path(); }
  PhoneSettings& Settings() override { return m_document.Settings(); }
  const std::string* FileText() const override { return m_document.FileText(); }
  bool PhoneBookEmpty() const override { return m_document.PhoneBookEmpty(); }
  bool NeedsSave() const override { return m_document.NeedsSave(); }
  bool Save() override { return m_document.Save(); }
  std::vector<std::string> UnconfirmedPhonePaths() const override {
    return m_document.UnconfirmedPhonePaths();
  }
  void ConfirmPhonePaths() override { m_document.ConfirmPhonePaths(); }
  bool BeforeUpload(std::string_view text) override {
    // Without atUpload the plan and the backup were made before the export started. At
    // the upload the backup is tried once: the export's request cannot wait for it.
    if (m_owner.m_request.policy.atUpload) {
      // Plan finishes the run itself when it refuses, so false here only stops the upload.
      if (!m_owner.Plan(text)) return false;
      bool kept = false;
      // With retry false, a busy history is not waited for. The lambda runs only when no backup is
      // wanted or the revision was written. A failed write calls Finish with kHistoryFailed and
      // leaves kept false, so the upload is refused.
      m_owner.KeepBackup(false, [&kept] { kept = true; });
      if (!kept) return false;
    }
    return m_document.BeforeUpload(text);
  }

 private:
  GuardedExport& m_owner;
  ExportDocument& m_document;
};

namespace {

// Splits CRLF text and drops empty lines, so "a\r\n\r\nb" gives {"a", "b"}.
std::vector<std::string> Lines(std::string_view lines) {
  std::vector<std::string> kept;
  for (const std::string_view line : text::SplitLines(lines, text::LineEnd::kCrLf)) {
    if (!line.empty()) kept.emplace_back(line);
  }
  return kept;
}

}  // namespace

// A plan only: the run ends with kPlanned once the changes are worked out, and the audit row
// carries the plan operation.
GuardedExportRequest GuardedExportRequest::Plan(changes::SecurityNames given) {
  GuardedExportRequest request;
  request.sent.securityGiven = std::move(given);
  request.policy.planOnly = true;
  request.record.auditOperation = std::string(audit::kPlan);
  return request;
}

// No expected MAC, digest or changes are set, so Evaluate checks no drift; the consent decides
// force and open-security permission.
GuardedExportRequest GuardedExportRequest::Export(changes::SecurityNames given, Consent consent) {
  GuardedExportRequest request;
  request.sent.securityGiven = std::move(given);
  request.policy.force = consent.force;
  request.policy.allowOpenSecurity = consent.allowOpenSecurity;
  return request;
}

// The phone must still have the plan's MAC and digest, and the text must give exactly the plan's
// changes, or the run ends with kDrift.
GuardedExportRequest GuardedExportRequest::Apply(const changes::ChangePlan& plan,
                                                 changes::SecurityNames given, Consent consent) {
  GuardedExportRequest request = Export(std::move(given), consent);
  request.policy.expectedMac = plan.mac;
  request.policy.expectedPhoneDigest = plan.phoneDigest;
  request.policy.expectedChanges = plan.changes;
  request.record.auditOperation = std::string(audit::kApply);
  return request;
}

// Evaluate restores the revision's security values into the document's settings; the connected
// phone's MAC must equal mac.
GuardedExportRequest GuardedExportRequest::Rollback(std::string mac,
                                                    changes::SecurityDigests revision,
                                                    changes::SecurityNames secrets,
                                                    Consent consent) {
  GuardedExportRequest request = Export(std::move(secrets), consent);
  request.sent.restoreSecurity = std::move(revision);
  request.policy.expectedMac = std::move(mac);
  request.record.auditOperation = std::string(audit::kRollback);
  request.record.revisionOperation = std::string(history::kOperationRollback);
  return request;
}

// A plain export whose revisions are tagged with the bench run.
GuardedExportRequest GuardedExportRequest::BenchExport(changes::SecurityNames given, bool force,
                                                       int64_t run) {
  GuardedExportRequest request = Export(std::move(given), {force, false});
  request.record.benchRun = run;
  return request;
}

// Plans against the text the window holds, so ExportText never reads the document; the entered
// names count as given.
GuardedExportRequest GuardedExportRequest::WindowCompare(std::string text,
                                                         changes::SecurityNames entered) {
  GuardedExportRequest request = Plan(std::move(entered));
  request.sent.text = std::move(text);
  return request;
}

// The window's export: plan and backup run at the upload through UploadGate, against the settings
// given or imported. Open security is allowed outright unless the window asks, and then confirm
// decides.
GuardedExportRequest GuardedExportRequest::WindowExport(
    WindowNets nets, std::optional<PhoneSettings> phone,
    std::function<bool(const std::vector<std::string>& names)> confirm) {
  GuardedExportRequest request;
  request.sent.phoneSettings = std::move(phone);
  request.sent.securityEntered = true;
  request.policy.atUpload = true;
  request.policy.keepBackup = nets.backup;
  request.policy.readBack = nets.readBack;
  request.policy.allowOpenSecurity = !nets.askOpenSecurity;
  request.policy.confirmOpenSecurity = std::move(confirm);
  return request;
}

// The gate wraps the document, so the export's BeforeUpload passes through this run's checks
// first.
GuardedExport::GuardedExport(ExportPorts ports, history::HistoryStore* store,
                             GuardedExportRequest request, ExportDocument& document)
    : m_ports(ports),
      m_store(store),
      m_request(std::move(request)),
      m_document(document),
      m_target(std::make_unique<ImportTarget>()),
      m_gate(std::make_unique<UploadGate>(*this, document)) {}

GuardedExport::~GuardedExport() = default;

// Without a history store the key is default-constructed; Evaluate computes the phone digest only
// when a store exists.
changes::DigestKey GuardedExport::Key() const {
  return m_store != nullptr ? m_store->DigestKey() : changes::DigestKey();
}

template <typename Deliver>
void GuardedExport::Hook(Deliver deliver) {
  // For example, an outcome set at depth 1 whose message moves the link state delivers a hook at
  // depth 2; Advance acts on it only once control is back at depth 1.
  ++m_depth;
  deliver();
  // Operations set their outcome first and then still show messages and move the link
  // state, which delivers further hooks: the sequence moves on from the outermost only.
  if (m_depth == 1) Advance();
  --m_depth;
}

void GuardedExport::Start() {
  // A started run ignores further starts. The MAC is normalized, or empty when it cannot be;
  // Evaluate compares it with any expected MAC.
  if (m_step != Step::kIdle) return;
  const link::PhoneLinkStatus& phone = m_ports.link.status();
  m_report.mac = history::NormalizeMac(phone.GetMacAddress()).value_or("");
  m_report.firmware = phone.GetFirmwareVersion();
  // Running inside Hook lets Advance pick up an import that ends during its own start.
  Hook([this] {
    // Settings handed in by the request replace the import.
    if (m_request.sent.phoneSettings) {
      m_before = *m_request.sent.phoneSettings;
      Evaluate();
      return;
    }
    m_step = Step::kImporting;
    if (!StartImport()) Finish(GuardedOutcome::kImportFailed, std::string(texts::kNotImported));
  });
}

bool GuardedExport::StartImport() {
  // As the automatic import runs (no message on success, no log entry), but into the
  // export's own set.
  m_import.emplace(
      ImportPorts{m_ports.channel, m_ports.link, m_ports.ui, m_ports.timers, m_ports.tftp,
                  m_ports.bar, m_ports.buffer, m_ports.applicationSettings, m_ports.answerSeconds},
      *m_target, ImportKind::kQuiet);
  // False when the import could not start; callers then finish with the not-imported text.
  return m_import->Start();
}

void GuardedExport::OnPhoneReply(const PhoneReply& line) {
  // Routes the reply to the operation the step has running; in kIdle, kRecording or kEnded it is
  // dropped.
  Hook([&] {
    if (m_step == Step::kExporting) {
      m_export->OnPhoneReply(line);
    } else if (m_import && (m_step == Step::kImporting || m_step == Step::kReadingBack)) {
      m_import->OnPhoneReply(line);
    }
  });
}

void GuardedExport::OnTftpEvent(TransferKind kind) {
  // Routed the same way as phone replies.
  Hook([&] {
    if (m_step == Step::kExporting) {
      m_export->OnTftpEvent(kind);
    } else if (m_import && (m_step == Step::kImporting || m_step == Step::kReadingBack)) {
      m_import->OnTftpEvent(kind);
    }
  });
}

void GuardedExport::OnLinkStateChanged(link::PhoneLinkState state) {
  // Routed the same way as phone replies.
  Hook([&] {
    if (m_step == Step::kExporting) {
      m_export->OnLinkStateChanged(state);
    } else if (m_import && (m_step == Step::kImporting || m_step == Step::kReadingBack)) {
      m_import->OnLinkStateChanged(state);
    }
  });
}

void GuardedExport::OnTimer(int id) {
  // The history retry timer re-attempts the pending write, if there still is one.
  if (id == kHistoryRetryTimer) {
    Hook([this] {
      if (m_write) TryWrite();
    });
    return;
  }
  // The import acts on its confirmation from a timer.
  Hook([&] {
    if (m_step == Step::kExporting) {
      m_export->OnTimer(id);
    } else if (m_import) {
      m_import->OnTimer(id);
    }
  });
}

void GuardedExport::Advance() {
  // Loops so that a chain of steps is followed in one call, e.g. import succeeded, Evaluate,
  // StartExport, then a return while the export runs.
  for (;;) {
    const Step step = m_step;
    switch (step) {
      case Step::kImporting:
      case Step::kReadingBack: {
        const TransferOutcome outcome = m_import->outcome();
        if (outcome == TransferOutcome::kRunning || outcome == TransferOutcome::kIdle) return;
        if (outcome == TransferOutcome::kLinkLost) {
          Finish(GuardedOutcome::kLinkLost);
        } else if (outcome == TransferOutcome::kNoAnswer) {
          Finish(GuardedOutcome::kNoAnswer);
        } else if (outcome != TransferOutcome::kSucceeded) {
          // Any other unsuccessful outcome counts as a failure of the step that produced it: the
          // import or the read-back.
          Finish(step == Step::kImporting ? GuardedOutcome::kImportFailed
                                          : GuardedOutcome::kReadBackFailed);
        } else if (step == Step::kImporting) {
          m_before = m_target->Take();
          Evaluate();
        } else {
          AfterReadBack();
        }
        break;
      }
      case Step::kExporting: {
        const TransferOutcome outcome = m_export->outcome();
        if (outcome == TransferOutcome::kRunning || outcome == TransferOutcome::kIdle) return;
        AfterExport();
        break;
      }
      case Step::kIdle:
      case Step::kRecording:
      case Step::kEnded:
        return;
    }
    // A pass that left the step as it was would only see the same outcome again.
    if (m_step == step) return;
  }
}

// Prefers the document's open text. Otherwise it reads the file at the document's path, and
// returns nullopt when that read fails.
std::optional<std::string> GuardedExport::ExportText() {
  if (const std::string* text = m_document.FileText()) {
    return ExportedText(*text, m_document.Settings(), m_ports.ui);
  }
  // The file as the export reads it (the check's corrections are not written back here).
  auto buffer = std::make_unique<SettingsBuffer>();
  if (!ReadFile(m_document.Path(), *buffer, m_ports.ui)) return std::nullopt;
  return ExportedText(buffer->Text(), m_document.Settings(), m_ports.ui);
}

void GuardedExport::Evaluate() {
  const changes::DigestKey key = Key();
  // The digest needs the store's key, so without a store the report keeps no phone digest.
  if (m_store != nullptr) m_report.phoneDigest = changes::SettingsDigest(m_before, key);
  const GuardedExportRequest::Policy& policy = m_request.policy;
  // A request naming a MAC refuses any other phone, with both addresses in the message.
  if (!policy.expectedMac.empty() && policy.expectedMac != m_report.mac) {
    Finish(GuardedOutcome::kDrift,
           messages::Format(texts::kOtherPhone, m_report.mac.c_str(), policy.expectedMac.c_str()));
    return;
  }
  // An Apply whose plan carried a digest but no MAC stops here with kDrift.
  if (policy.expectedPhoneDigest) {
    // A plan is made for one phone; one without its address must reach none.
    if (policy.expectedMac.empty()) {
      Finish(GuardedOutcome::kDrift, std::string(texts::kPlanNamesNoPhone));
      return;
    }
    // Without a store there is no key to recompute the digest, so the plan's digest cannot be
    // checked.
    if (m_store == nullptr) {
      Finish(GuardedOutcome::kHistoryFailed, std::string(texts::kNoDigestKey));
      return;
    }
    if (*policy.expectedPhoneDigest != m_report.phoneDigest) {
      Finish(GuardedOutcome::kDrift, std::string(texts::kPhoneDrifted));
      return;
    }
  }

  const GuardedExportRequest::Sent& sent = m_request.sent;
  // The security sources are rebuilt on each evaluation, starting from the given names.
  m_sources = {};
  m_sources.given = sent.securityGiven;
  // A rollback writes the revision's security values into the document's settings and commits
  // them; names it could not restore go to the report.
  if (sent.restoreSecurity) {
    PhoneSettings& settings = m_document.Settings();
    changes::SecurityRestore restore = changes::RestoreSecuritySettings(
        settings, *sent.restoreSecurity, m_before, key, sent.securityGiven);
    settings.CommitAll();
    m_sources.restored = std::move(restore.restored);
    m_sources.unrestored = std::move(restore.unknownNames);
  }
  // With atUpload the plan and the backup wait for UploadGate::BeforeUpload, where the text being
  // exported is known.
  if (policy.atUpload) {
    StartExport();
    return;
  }

  // Text from the request wins over reading the document; text that cannot be read stops the run.
  const std::optional<std::string> text = sent.text ? sent.text : ExportText();
  if (!text) {
    Finish(GuardedOutcome::kStopped);
    return;
  }
  // Plan has already finished the run when it returns false.
  if (!Plan(*text)) return;
  m_step = Step::kRecording;  // no hook reaches the import while the backup is written
  // With retry true, the backup may wait on the history timer before the export starts.
  KeepBackup(true, [this] { StartExport(); });
}

bool GuardedExport::Plan(std::string_view text) {
  const GuardedExportRequest::Policy& policy = m_request.policy;
  PhoneSettings target = m_before;
  // Applying the text to a copy of the phone's settings makes the changes exactly what this text
  // would alter on this phone.
  changes::ApplyConfigurationText(target, text);
  m_report.changes = changes::CompareSettings({m_before}, {target}, Key());
  if (m_request.sent.securityEntered) {
    // Security names typed into the document count as given.
    m_sources.given.merge(changes::SecurityNamesEntered(m_document.Settings()));
  }
  m_report.openSecurity = changes::SecurityGuard(m_report.changes, m_sources);
  m_report.openProfiles = changes::ProfilesOf(m_report.openSecurity);
  m_report.unrestored = m_sources.unrestored;
  // onPlanned sees the report before any refusal below, so a plan-only caller gets it too.
  if (m_request.onPlanned) m_request.onPlanned(m_report);

  // An Apply's expected changes must match exactly, or the run ends with kDrift.
  if (policy.expectedChanges && *policy.expectedChanges != m_report.changes) {
    Finish(GuardedOutcome::kDrift, std::string(texts::kChangesDrifted));
    return false;
  }
  if (policy.planOnly) {
    Finish(GuardedOutcome::kPlanned);
    return false;
  }
  // An empty change list ends the run unless it is forced or the check runs at the upload, where
  // the window's export goes ahead anyway.
  if (m_report.changes.Empty() && !policy.force && !policy.atUpload) {
    Finish(GuardedOutcome::kNothingToChange);
    return false;
  }
  // Copied: the question is modal, and the report may be read by what runs inside it.
  const std::vector<std::string> open = m_report.openSecurity;
  // Open security changes need the policy's permission or the confirm callback's yes; otherwise
  // the run ends with kSecurityRefused.
  if (!open.empty() && !policy.allowOpenSecurity &&
      !(policy.confirmOpenSecurity && policy.confirmOpenSecurity(open))) {
    Finish(GuardedOutcome::kSecurityRefused);
    return false;
  }
  return true;
}

void GuardedExport::StartExport() {
  m_step = Step::kExporting;
  m_export.emplace(m_ports);
  if (!m_export->Start(*m_gate)) {
    // A failed start counts as a lost link when the link is now Offline, and as stopped otherwise.
    Finish(m_ports.link.GetLinkState() == link::PhoneLinkState::Offline ? GuardedOutcome::kLinkLost
                                                                        : GuardedOutcome::kStopped);
    return;
  }
  // uploaded marks that the phone may hold the sent settings; Interrupt, the audit row's changed
  // names and the interrupted result text depend on it.
  m_report.uploaded = true;
  // The buffer holds exactly what the phone reads; it stays so until the next import.
  m_sent = std::string(m_ports.buffer.Text());
}

namespace {

template <typename T>
int64_t ValueOf(const T& value) {
  return static_cast<int64_t>(value);
}

}  // namespace

void GuardedExport::KeepBackup(bool retry, const std::function<void()>& then) {
  // Without a store, or when no backup is wanted, the continuation runs at once. Otherwise it runs
  // only after the backup revision was written, and a failed write ends the run with
  // kHistoryFailed.
  if (m_store == nullptr || !m_request.policy.keepBackup) {
    then();
    return;
  }
  Write(
      AddRevision(m_before, std::string(history::kOperationBackup), std::string(audit::kOk)),
      [this, then](const WriteOutcome& written) {
        if (!written.ok) {
          Finish(GuardedOutcome::kHistoryFailed, written.error);
          return;
        }
        // The revision number is kept in the report.
        m_report.backupRevision = static_cast<int>(written.value);
        then();
      },
      retry);
}

std::function<GuardedExport::WriteOutcome()> GuardedExport::AddRevision(
    const PhoneSettings& settings, std::string operation, std::string result) {
  // The revision is built now, from the current report and settings, and moved into the lambda, so
  // each retry writes the same row.
  history::NewRevision revision = history::MakeRevision(m_report.mac, settings, Key());
  revision.stamp = m_request.record.stamp();
  revision.operation = std::move(operation);
  revision.result = std::move(result);
  revision.firmware = m_report.firmware;
  revision.benchRun = m_request.record.benchRun;
  return [this, revision = std::move(revision)] {
    const history::Result<int> number = m_store->AddRevision(revision);
    // busy is passed on so TryWrite can tell a locked history from a real error.
    return number ? WriteOutcome{true, false, {}, ValueOf(*number)}
                  : WriteOutcome{false, number.busy(), number.error(), 0};
  };
}

void GuardedExport::Write(std::function<WriteOutcome()> attempt,
                          std::function<void(const WriteOutcome&)> then, bool retry) {
  // The attempt becomes the single pending write and is tried at once.
  m_write = PendingWrite{std::move(attempt), std::move(then), 0, retry};
  TryWrite();
}

void GuardedExport::TryWrite() {
  m_ports.timers.StopTimer(kHistoryRetryTimer);
  // Never wait inside the event loop: a busy history is tried again from the timer.
  m_store->SetWriteWait(std::chrono::milliseconds(0));
  const WriteOutcome written = m_write->attempt();
  m_store->SetWriteWait(history::kDefaultWriteWait);
  // The retries fit within the default wait. For instance, a 1000 ms wait with 250 ms retries
  // gives 4: tries reaches 1, 2 and 3 on busy attempts, and the fourth busy attempt (4 < 4 fails)
  // gives up.
  const int tries = static_cast<int>(history::kDefaultWriteWait.count() / kHistoryRetryMs);
  // A retry happens only when the store was busy, the write allows retries, and no interrupt has
  // asked for haste.
  if (written.busy && m_write->retry && !m_hurry && ++m_write->tries < tries) {
    m_ports.timers.StartTimer(kHistoryRetryTimer, kHistoryRetryMs);
    return;
  }
  // The continuation is moved out and m_write cleared before the call, because the continuation
  // may start another Write.
  const std::function<void(const WriteOutcome&)> then = std::move(m_write->then);
  m_write.reset();
  then(written);
}

void GuardedExport::AfterExport() {
  const ExportOperation& done = *m_export;
  m_report.phoneStatus = done.phoneStatus();
  // The phone's rejected lines, empty ones dropped, go to the report and into the read-back
  // comparison.
  m_report.phoneRejected = Lines(done.unknownSettings());
  switch (done.outcome()) {
    case TransferOutcome::kLinkLost:
      Finish(GuardedOutcome::kLinkLost);
      return;
    case TransferOutcome::kNoAnswer:
      Finish(GuardedOutcome::kNoAnswer);
      return;
    case TransferOutcome::kFailed:
      // Status 1: the phone stored what it took and rejected the rest; read it back.
      if (done.phoneStatus() != 1) {
        Finish(GuardedOutcome::kExportFailed);
        return;
      }
      break;
    default:
      break;
  }
  // Without read-back the run ends as kUploaded, including after status 1.
  if (!m_request.policy.readBack) {
    Finish(GuardedOutcome::kUploaded);
    return;
  }
  // A phone that closed the connection right after confirming cannot be read back.
  if (m_ports.link.GetLinkState() == link::PhoneLinkState::Offline) {
    Finish(GuardedOutcome::kLinkLost);
    return;
  }
  // The read-back reuses the quiet import into m_target.
  m_step = Step::kReadingBack;
  if (!StartImport()) Finish(GuardedOutcome::kReadBackFailed, std::string(texts::kNotImported));
}

void GuardedExport::AfterReadBack() {
  m_held = m_target->Take();
  const PhoneSettings& held = m_held;
  // Compares the settings before the export, the text sent and the lines the phone rejected with
  // what it holds now; Verified chooses the outcome.
  const changes::ReadBack readBack =
      changes::CompareReadBack(m_before, m_sent, m_report.phoneRejected, held, Key());
  m_report.readBack = readBack;
  const GuardedOutcome outcome =
      readBack.Verified() ? GuardedOutcome::kVerified : GuardedOutcome::kReadBackDiffers;
  // A copy carrying the final outcome gives the revision its result text before Finish sets the
  // outcome on the report.
  GuardedExportReport finished = m_report;
  finished.outcome = outcome;
  m_step = Step::kRecording;  // no hook reaches the read-back while its revision is written
  RecordRevision(held, GuardedResultText(finished), [this, outcome] { Finish(outcome); });
}

void GuardedExport::RecordRevision(const PhoneSettings& settings, const std::string& result,
                                   std::function<void()> then) {
  // A failed revision write does not change the outcome: it adds a warning, names the revision as
  // not recorded, and the run continues.
  if (m_store == nullptr) {
    then();
    return;
  }
  Write(AddRevision(settings, m_request.record.revisionOperation, result),
        [this, then = std::move(then)](const WriteOutcome& written) {
          if (written.ok) {
            m_report.revision = static_cast<int>(written.value);
          } else {
            m_report.historyWarnings.push_back(written.error);
            m_report.notRecorded.emplace_back("revision");
          }
          then();
        });
}

// After an upload, the first call only sets m_interruptPending and returns false, and a second
// call goes ahead. The return value says whether the run has finished.
bool GuardedExport::Interrupt() {
  if (m_finished) return true;
  if (m_report.uploaded && !m_interruptPending) {
    m_interruptPending = true;
    return false;
  }
  // m_hurry stops TryWrite from scheduling further busy retries.
  m_hurry = true;
  if (!m_report.uploaded) {
    // Nothing was sent: a backup being written is given up, the export never starts.
    if (!m_ending) {
      m_ports.timers.StopTimer(kHistoryRetryTimer);
      m_write.reset();
      Finish(GuardedOutcome::kInterrupted);
    }
  } else if (!m_write && !m_ending) {
    // What the phone should hold now, not verified.
    PhoneSettings expected = m_before;
    changes::ApplyConfigurationText(expected, m_sent);
    GuardedExportReport interrupted = m_report;
    interrupted.outcome = GuardedOutcome::kInterrupted;
    m_step = Step::kRecording;  // no hook reaches the export or the read-back any more
    RecordRevision(expected, GuardedResultText(interrupted),
                   [this] { Finish(GuardedOutcome::kInterrupted); });
  }
  // A row still waiting for a busy history is tried once more, now, and given up.
  if (m_write) TryWrite();
  return m_finished;
}

void GuardedExport::Finish(GuardedOutcome outcome, std::string problem) {
  // Only the first call counts; later outcomes and problems are ignored. kEnded makes Advance and
  // the hooks stop.
  if (m_ending) return;
  m_ending = true;
  m_step = Step::kEnded;
  m_report.outcome = outcome;
  m_report.problem = std::move(problem);
  WriteAudit();
}

void GuardedExport::WriteAudit() {
  if (m_store == nullptr) {
    EndRun();
    return;
  }
  // Changed names go into the audit row only when something was uploaded.
  const std::vector<std::string> changed =
      m_report.uploaded ? m_report.changes.ChangedNames() : std::vector<std::string>();
  const history::Stamp stamp = m_request.record.stamp();
  Write(
      [this, changed, stamp] {
        const history::Result<int64_t> added =
            audit::Append(*m_store, stamp, m_report.mac, m_request.record.auditOperation,
                          GuardedResultText(m_report), changed);
        return added ? WriteOutcome{true, false, {}, *added}
                     : WriteOutcome{false, added.busy(), added.error(), 0};
      },
      [this](const WriteOutcome& written) {
        // A failed audit write becomes a warning, counted as not recorded only after an upload;
        // the run ends either way.
        if (!written.ok) {
          m_report.historyWarnings.push_back(written.error);
          if (m_report.uploaded) m_report.notRecorded.emplace_back("audit row");
        }
        EndRun();
      });
}

void GuardedExport::EndRun() {
  // Set before the callback, so the callback sees the run as finished.
  m_finished = true;
  if (m_onFinished) m_onFinished();
}

std::string GuardedResultText(const GuardedExportReport& report) {
  // kVerified and kUploaded read differently for a non-zero phone status: status 1 after a
  // verified read-back gives "ok, lines rejected".
  switch (report.outcome) {
    case GuardedOutcome::kRunning:
      return "running";
    case GuardedOutcome::kPlanned:
      return "ok";
    case GuardedOutcome::kNothingToChange:
      return "0 changes";
    case GuardedOutcome::kDrift:
      return "refused: drift";
    case GuardedOutcome::kSecurityRefused:
      return "refused: security";
    case GuardedOutcome::kHistoryFailed:
      return "refused: history";
    case GuardedOutcome::kStopped:
      return "stopped";
    case GuardedOutcome::kImportFailed:
      return "import failed";
    case GuardedOutcome::kExportFailed:
      return "failed: phone status " + std::to_string(report.phoneStatus);
    case GuardedOutcome::kReadBackFailed:
      return "read-back failed";
    case GuardedOutcome::kVerified:
      return report.phoneStatus == 0 ? "ok" : "ok, lines rejected";
    case GuardedOutcome::kReadBackDiffers:
      return "read-back differs";
    case GuardedOutcome::kUploaded:
      return report.phoneStatus == 0 ? "ok, not read back" : "ok, lines rejected, not read back";
    case GuardedOutcome::kLinkLost:
      return "link lost";
    case GuardedOutcome::kNoAnswer:
      return "no answer";
    case GuardedOutcome::kInterrupted:
      return report.uploaded ? std::string(audit::kInterrupted)
                             : std::string(audit::kInterrupted) + ", nothing sent";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

}  // namespace mivo::operations
