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

// The user's port for the imports of a guarded export: they run as the automatic import
// runs (no message on success, no log entry), but load the phone's settings into the
// export's own set instead of only refreshing the Current Phone Settings window.
class GuardedExport::QuietUi final : public SettingsUi {
 public:
  explicit QuietUi(SettingsUi& ui) : m_ui(ui) {}

  void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
    if (icon != MessageIcon::kInformation) m_ui.MessageBox(text, caption, icon);
  }
  MessageAnswer Ask(std::string_view text, std::string_view caption, MessageIcon icon,
                    MessageButtons buttons) override {
    return m_ui.Ask(text, caption, icon, buttons);
  }
  void ErrorDialog(int code, std::string_view suffix, std::string_view extra) override {
    m_ui.ErrorDialog(code, suffix, extra);
  }
  bool ViewListExists() const override { return m_ui.ViewListExists(); }
  void NotifyAllViews(UpdateHint hint, const HintArgument& argument) override {
    m_ui.NotifyAllViews(hint, argument);
  }
  void PostToWindows(int commandId, int message) override {
    m_ui.PostToWindows(commandId, message);
  }
  void OpenOrActivateWindow(int commandId) override { m_ui.OpenOrActivateWindow(commandId); }
  int ActiveWindowCommand() const override { return m_ui.ActiveWindowCommand(); }
  void RedrawStatusBar() override { m_ui.RedrawStatusBar(); }
  void RefreshCurrentSettingsWindow() override { m_ui.RefreshCurrentSettingsWindow(); }
  void AddLogEntry(int, std::string_view, std::string_view, std::string_view) override {}
  SettingDialogAnswer ShowSettingError(const ParsedSettingLine& line,
                                       const SettingErrorContext& context) override {
    return m_ui.ShowSettingError(line, context);
  }
  bool AutomaticImportRunning() override { return false; }
  void PullPhoneBookAndSpeedDial(PhoneSettings&) override {}

 private:
  SettingsUi& m_ui;
};

// The set an import fills; no window behind it.
class GuardedExport::ImportTarget final : public ImportDocument {
 public:
  PhoneSettings& Settings() override { return settings; }
  void RefreshPages() override {}
  void ResetPhoneLockPage() override {}
  void ReloadPhoneBook() override {}
  void CloseHiddenWindow() override {}

  // The settings imported, committed as the phone holds them.
  PhoneSettings Take() {
    settings.CommitAll();
    settings.Commit(CommitGroup::kPhoneBook);
    settings.Commit(CommitGroup::kSpeedDial);
    PhoneSettings taken = std::move(settings);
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

  std::string Path() const override { return m_document.Path(); }
  PhoneSettings& Settings() override { return m_document.Settings(); }
  bool PhoneBookEmpty() const override { return m_document.PhoneBookEmpty(); }
  bool NeedsSave() const override { return m_document.NeedsSave(); }
  bool Save() override { return m_document.Save(); }
  std::vector<std::string> UnconfirmedPhonePaths() const override {
    return m_document.UnconfirmedPhonePaths();
  }
  void ConfirmPhonePaths() override { m_document.ConfirmPhonePaths(); }
  bool BeforeUpload(std::string_view text) override {
    // Without atUpload the plan was made before the export started.
    return (!m_owner.m_request.atUpload || m_owner.Plan(text)) && m_document.BeforeUpload(text);
  }

 private:
  GuardedExport& m_owner;
  ExportDocument& m_document;
};

namespace {

std::vector<std::string> Lines(std::string_view lines) {
  std::vector<std::string> kept;
  for (const std::string_view line : text::SplitLines(lines, text::LineEnd::kCrLf)) {
    if (!line.empty()) kept.emplace_back(line);
  }
  return kept;
}

}  // namespace

GuardedExport::GuardedExport(ExportPorts ports, history::HistoryStore* store,
                             GuardedExportRequest request, ExportDocument& document)
    : m_ports(ports),
      m_store(store),
      m_request(std::move(request)),
      m_document(document),
      m_quietUi(std::make_unique<QuietUi>(ports.ui)),
      m_target(std::make_unique<ImportTarget>()),
      m_gate(std::make_unique<UploadGate>(*this, document)) {}

GuardedExport::~GuardedExport() = default;

changes::DigestKey GuardedExport::Key() const {
  return m_store != nullptr ? m_store->DigestKey() : changes::DigestKey();
}

template <typename Deliver>
void GuardedExport::Hook(Deliver deliver) {
  ++m_depth;
  deliver();
  // Operations set their outcome first and then still show messages and move the link
  // state, which delivers further hooks: the sequence moves on from the outermost only.
  if (m_depth == 1) Advance();
  --m_depth;
}

void GuardedExport::Start() {
  if (m_step != Step::kIdle) return;
  const link::PhoneLinkStatus& phone = m_ports.link.status();
  m_report.mac = history::NormalizeMac(phone.GetMacAddress()).value_or("");
  m_report.firmware = phone.GetFirmwareVersion();
  Hook([this] {
    if (m_request.phoneSettings) {
      m_before = *m_request.phoneSettings;
      Evaluate();
      return;
    }
    m_step = Step::kImporting;
    if (!StartImport()) Finish(GuardedOutcome::kImportFailed, std::string(texts::kNotImported));
  });
}

bool GuardedExport::StartImport() {
  m_import.emplace(
      ImportPorts{m_ports.channel, m_ports.link, *m_quietUi, m_ports.timers, m_ports.tftp,
                  m_ports.bar, m_ports.buffer, m_ports.applicationSettings, m_ports.answerSeconds},
      *m_target, false);
  return m_import->Start();
}

void GuardedExport::OnPhoneReply(const PhoneReply& line) {
  Hook([&] {
    if (m_step == Step::kExporting) {
      m_export->OnPhoneReply(line);
    } else if (m_import && (m_step == Step::kImporting || m_step == Step::kReadingBack)) {
      m_import->OnPhoneReply(line);
    }
  });
}

void GuardedExport::OnTftpEvent(TransferKind kind) {
  Hook([&] {
    if (m_step == Step::kExporting) {
      m_export->OnTftpEvent(kind);
    } else if (m_import && (m_step == Step::kImporting || m_step == Step::kReadingBack)) {
      m_import->OnTftpEvent(kind);
    }
  });
}

void GuardedExport::OnLinkStateChanged(link::PhoneLinkState state) {
  Hook([&] {
    if (m_step == Step::kExporting) {
      m_export->OnLinkStateChanged(state);
    } else if (m_import && (m_step == Step::kImporting || m_step == Step::kReadingBack)) {
      m_import->OnLinkStateChanged(state);
    }
  });
}

void GuardedExport::OnTimer(int id) {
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
      case Step::kEnded:
        return;
    }
    if (m_step == step) return;
  }
}

std::optional<std::string> GuardedExport::ExportText() {
  // The file as the export reads it (the check's corrections are not written back here).
  auto buffer = std::make_unique<SettingsBuffer>();
  if (!ReadFile(m_document.Path(), *buffer, m_ports.ui)) return std::nullopt;
  return ExportedText(buffer->Text(), m_document.Settings(), m_ports.ui);
}

void GuardedExport::Evaluate() {
  const changes::DigestKey key = Key();
  if (m_store != nullptr) m_report.phoneDigest = changes::SettingsDigest(m_before, key);
  if (!m_request.expectedMac.empty() && m_request.expectedMac != m_report.mac) {
    Finish(GuardedOutcome::kDrift, messages::Format(texts::kOtherPhone, m_report.mac.c_str(),
                                                    m_request.expectedMac.c_str()));
    return;
  }
  if (m_request.expectedPhoneDigest) {
    if (m_store == nullptr) {
      Finish(GuardedOutcome::kHistoryFailed, std::string(texts::kNoDigestKey));
      return;
    }
    if (*m_request.expectedPhoneDigest != m_report.phoneDigest) {
      Finish(GuardedOutcome::kDrift, std::string(texts::kPhoneDrifted));
      return;
    }
  }

  m_given = m_request.securityGiven;
  if (m_request.restoreSecurity != nullptr) {
    PhoneSettings& settings = m_document.Settings();
    m_unknown = changes::RestoreSecuritySettings(settings, *m_request.restoreSecurity, m_before,
                                                 key, m_request.secretNames)
                    .unknownProfiles;
    settings.CommitAll();
    m_given = {1, 2, 3, 4};
    for (const int profile : m_unknown) m_given.erase(profile);
  }
  if (m_request.atUpload) {
    StartExport();
    return;
  }

  const std::optional<std::string> text =
      m_request.targetText ? m_request.targetText : ExportText();
  if (!text) {
    Finish(GuardedOutcome::kStopped);
    return;
  }
  if (Plan(*text)) StartExport();
}

bool GuardedExport::Plan(std::string_view text) {
  PhoneSettings target = m_before;
  changes::ApplyConfigurationText(target, text);
  m_report.changes = changes::CompareSettings({m_before}, {target}, Key());
  std::vector<int> open = changes::ProfilesLeftOpen(m_report.changes, m_given);
  open.insert(open.end(), m_unknown.begin(), m_unknown.end());
  std::sort(open.begin(), open.end());
  open.erase(std::unique(open.begin(), open.end()), open.end());
  m_report.openProfiles = open;
  if (m_request.onPlanned) m_request.onPlanned(m_report);

  if (m_request.expectedChanges && *m_request.expectedChanges != m_report.changes) {
    Finish(GuardedOutcome::kDrift, std::string(texts::kChangesDrifted));
    return false;
  }
  if (m_request.planOnly) {
    Finish(GuardedOutcome::kPlanned);
    return false;
  }
  if (m_report.changes.Empty() && !m_request.force && !m_request.atUpload) {
    Finish(GuardedOutcome::kNothingToChange);
    return false;
  }
  if (!open.empty() && !m_request.allowOpenSecurity &&
      !(m_request.confirmOpenSecurity && m_request.confirmOpenSecurity(open))) {
    Finish(GuardedOutcome::kSecurityRefused);
    return false;
  }
  return KeepBackup();
}

void GuardedExport::StartExport() {
  m_step = Step::kExporting;
  m_export.emplace(m_ports);
  if (!m_export->Start(*m_gate)) {
    Finish(m_ports.link.GetLinkState() == link::PhoneLinkState::Offline ? GuardedOutcome::kLinkLost
                                                                        : GuardedOutcome::kStopped);
    return;
  }
  m_report.uploaded = true;
  // The buffer holds exactly what the phone reads; it stays so until the next import.
  m_sent = std::string(m_ports.buffer.Text());
}

bool GuardedExport::KeepBackup() {
  if (m_store == nullptr || !m_request.keepBackup) return true;
  history::NewRevision backup = history::MakeRevision(m_report.mac, m_before, Key());
  backup.stamp = m_request.stamp();
  backup.operation = std::string(history::kOperationBackup);
  backup.result = "ok";
  backup.firmware = m_report.firmware;
  backup.benchRun = m_request.benchRun;
  const history::Result<int> number = m_store->AddRevision(backup);
  if (!number) {
    Finish(GuardedOutcome::kHistoryFailed, number.error());
    return false;
  }
  m_report.backupRevision = *number;
  return true;
}

void GuardedExport::AfterExport() {
  const ExportOperation& done = *m_export;
  m_report.phoneStatus = done.phoneStatus();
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
  if (!m_request.readBack) {
    Finish(GuardedOutcome::kUploaded);
    return;
  }
  // A phone that closed the connection right after confirming cannot be read back.
  if (m_ports.link.GetLinkState() == link::PhoneLinkState::Offline) {
    Finish(GuardedOutcome::kLinkLost);
    return;
  }
  m_step = Step::kReadingBack;
  if (!StartImport()) Finish(GuardedOutcome::kReadBackFailed, std::string(texts::kNotImported));
}

void GuardedExport::AfterReadBack() {
  m_held = m_target->Take();
  const PhoneSettings& held = m_held;
  const changes::ReadBack readBack =
      changes::CompareReadBack(m_before, m_sent, m_report.phoneRejected, held, Key());
  m_report.readBack = readBack;
  const GuardedOutcome outcome =
      readBack.Verified() ? GuardedOutcome::kVerified : GuardedOutcome::kReadBackDiffers;
  if (m_store != nullptr) {
    history::NewRevision revision = history::MakeRevision(m_report.mac, held, Key());
    revision.stamp = m_request.stamp();
    revision.operation = m_request.revisionOperation;
    GuardedExportReport finished = m_report;
    finished.outcome = outcome;
    revision.result = GuardedResultText(finished);
    revision.firmware = m_report.firmware;
    revision.benchRun = m_request.benchRun;
    const history::Result<int> number = m_store->AddRevision(revision);
    if (number) {
      m_report.revision = *number;
    } else {
      m_report.historyWarnings.push_back(number.error());
    }
  }
  Finish(outcome);
}

void GuardedExport::Finish(GuardedOutcome outcome, std::string problem) {
  if (m_step == Step::kEnded) return;
  m_step = Step::kEnded;
  m_report.outcome = outcome;
  m_report.problem = std::move(problem);
  WriteAudit();
  if (m_onFinished) m_onFinished();
}

void GuardedExport::WriteAudit() {
  if (m_store == nullptr) return;
  history::AuditEntry entry;
  entry.stamp = m_request.stamp();
  entry.mac = m_report.mac;
  entry.operation = m_request.auditOperation;
  entry.result = GuardedResultText(m_report);
  if (m_report.uploaded) entry.changed = m_report.changes.ChangedNames();
  const history::Result<int64_t> added = m_store->AddAudit(entry);
  if (!added) m_report.historyWarnings.push_back(added.error());
}

std::string GuardedResultText(const GuardedExportReport& report) {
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
  }
  return "?";
}

}  // namespace mivo::operations
