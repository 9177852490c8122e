#include "operations/guarded_export.h"

#include <gtest/gtest.h>

#include "changes/settings_text.h"
#include "history/sqlite_history_store.h"
#include "operations/file_export_document.h"
#include "operations/operation_texts.h"
#include "operations/tests/operation_fixture.h"
#include "settings/config_file.h"
#include "testsupport/temp_folder.h"

namespace mivo::operations {
namespace {

using testing::OperationFixture;

constexpr const char* kMac = "02:00:00:00:58:37";

// The history of the test, which also tells what the channel had sent when each revision
// was added.
class RecordingStore final : public history::HistoryStore {
 public:
  RecordingStore(history::HistoryStore& store, const link::testing::FakeStream& stream)
      : m_store(store), m_stream(stream) {}

  changes::DigestKey DigestKey() const override { return m_store.DigestKey(); }
  void SetWriteWait(std::chrono::milliseconds wait) override {
    waits.push_back(wait);
    m_store.SetWriteWait(wait);
  }
  history::SiteSessions& Sessions() override { return m_store.Sessions(); }
  const std::string& Location() const override { return m_store.Location(); }
  history::Result<int> AddRevision(const history::NewRevision& revision) override {
    if (busyWrites > 0) return Busy();
    sentBefore.push_back(m_stream.sent);
    return m_store.AddRevision(revision);
  }
  history::Result<std::vector<history::PhoneInfo>> Phones() override { return m_store.Phones(); }
  history::Result<std::vector<history::RevisionInfo>> Revisions(std::string_view mac) override {
    return m_store.Revisions(mac);
  }
  history::Result<std::optional<history::Revision>> FindRevision(std::string_view mac,
                                                                 int number) override {
    return m_store.FindRevision(mac, number);
  }
  history::Result<int64_t> AddAudit(const history::AuditEntry& entry) override {
    if (busyWrites > 0) return Busy();
    return m_store.AddAudit(entry);
  }
  history::Result<std::vector<history::AuditEntry>> Audit(
      const history::AuditQuery& query) override {
    return m_store.Audit(query);
  }
  history::Result<int64_t> StartBenchRun(std::string_view time) override {
    return m_store.StartBenchRun(time);
  }
  history::Result<history::Done> EndBenchRun(int64_t id, std::string_view time) override {
    return m_store.EndBenchRun(id, time);
  }
  history::Result<std::vector<history::BenchRun>> BenchRuns() override {
    return m_store.BenchRuns();
  }
  history::Result<int64_t> AddBenchPhone(const history::BenchPhone& phone) override {
    return m_store.AddBenchPhone(phone);
  }
  history::Result<std::vector<history::BenchPhone>> BenchPhones(const std::vector<int64_t>& runs,
                                                                std::string_view mac) override {
    return m_store.BenchPhones(runs, mac);
  }

  // What the channel had sent at each AddRevision.
  std::vector<std::vector<std::string>> sentBefore;
  // The write waits set, in order; the next writes that find the history busy.
  std::vector<std::chrono::milliseconds> waits;
  int busyWrites = 0;

 private:
  history::StoreError Busy() {
    --busyWrites;
    return history::StoreError{"another process is writing the history", true};
  }

  history::HistoryStore& m_store;
  const link::testing::FakeStream& m_stream;
};

struct GuardedExportTest : OperationFixture {
  mivo::testsupport::TempFolder dir;
  std::unique_ptr<history::SqliteHistoryStore> sqlite;
  std::optional<RecordingStore> store;
  std::optional<FileExportDocument> document;
  std::optional<GuardedExport> run;
  int finished = 0;

  void SetUp() override {
    OperationFixture::SetUp();
    auto opened = history::SqliteHistoryStore::Open(dir.Path("history.sqlite"));
    ASSERT_TRUE(opened) << opened.error();
    sqlite = std::move(*opened);
    store.emplace(*sqlite, stream);
    link.status().SetMacAddress(kMac);
    link.status().SetVersions("P006.1.20", "B1.4", "R2.1");
    ui.onHint = [this](UpdateHint hint, const HintArgument& argument) {
      if (!run) return;
      DispatchHint(*run, hint, argument, link.GetLinkState());
    };
  }

  // Starts a guarded export of a file holding `lines` on top of the defaults; with
  // `onDisk`, the file holds that instead by the time the export runs (edited after the
  // document was read).
  void Start(const std::string& lines, GuardedExportRequest request = {},
             const std::optional<std::string>& onDisk = std::nullopt) {
    PhoneSettings settings = changes::SettingsFromText(lines);
    const std::string text = WriteToText(settings) + lines;
    const std::string path = dir.Write("PhoneCNF.txt", onDisk.value_or(text));
    if (onDisk) {
      document.emplace(path, settings, text);
    } else {
      document.emplace(path, settings);
    }
    request.record.stamp = [] { return history::Stamp{"2024-05-01T10:00:00Z", "admin", "pc"}; };
    run.emplace(ExportPorts{channel, link, ui, timers, tftp, files, displays, displays, buffer,
                            application},
                &*store, std::move(request), *document);
    run->SetOnFinished([this] { ++finished; });
    run->Start();
  }

  // The phone answers an import with the settings that `lines` make of the defaults.
  void PhoneImports(const std::string& lines) {
    PhoneSettings phone = changes::SettingsFromText(lines);
    WriteOptions options;
    options.includeSecuritySettings = true;
    const std::string text = WriteToText(phone, nullptr, options);
    Receive("IND import size " + std::to_string(text.size()) + "\r\n");
    tftp.kind = link::TransferKind::ReceiveSettings;
    link.NotifyAllViews(UpdateHint::kTftpEvent, TransferKind::ReceiveSettings);
    buffer.Assign(text);
    link.NotifyAllViews(UpdateHint::kTftpEvent, TransferKind::Idle);
    Receive("CNF import 0\r\n");
    // The import acts on its confirmation from a timer, once the reply was read.
    ASSERT_TRUE(timers.IsRunning(ImportOperation::kConfirmationTimer));
    run->OnTimer(ImportOperation::kConfirmationTimer);
  }

  int SentCount(const std::string& line) const {
    return static_cast<int>(std::count(stream.sent.begin(), stream.sent.end(), line));
  }
  std::vector<history::AuditEntry> Audit() { return *sqlite->Audit({}); }
};

TEST_F(GuardedExportTest, PlanThenBackupThenExportThenReadBack) {
  const std::string phone = "DispWelcomeMsg=OLD\r\nPhBook_Count=0\r\n";
  const std::string file = "DispWelcomeMsg=NEW\r\n";
  ui.askAnswers.push_back(MessageAnswer::kOk);  // the empty phone book
  Start(file);
  EXPECT_EQ(SentCount("REQ import\r\n"), 1);
  // While the import's confirmation moves the link back on-line (a pause, before it loads
  // the settings), another event comes: the plan must still wait for the settings.
  pause.whilePaused.push_back(
      [this] { link.NotifyAllViews(UpdateHint::kTftpEvent, TransferKind::Idle); });
  PhoneImports(phone);

  ASSERT_EQ(run->outcome(), GuardedOutcome::kRunning);
  const GuardedExportReport& report = run->report();
  ASSERT_EQ(report.changes.settings.size(), 1u);
  EXPECT_EQ(report.changes.settings[0],
            (changes::SettingChange{"DispWelcomeMsg", false, "OLD", "NEW", {}}));
  EXPECT_EQ(report.backupRevision, 1);
  ASSERT_EQ(store->sentBefore.size(), 1u);
  for (const std::string& line : store->sentBefore[0]) EXPECT_NE(line.rfind("REQ upload", 0), 0u);
  EXPECT_EQ(SentCount("REQ upload " + document->Path() + "\r\n"), 1);

  Receive("CNF upload 0\r\n");
  EXPECT_EQ(SentCount("REQ import\r\n"), 2);
  PhoneImports(phone + file);
  EXPECT_EQ(run->outcome(), GuardedOutcome::kVerified);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(run->report().revision, 2);
  const auto revisions = *sqlite->Revisions(kMac);
  ASSERT_EQ(revisions.size(), 2u);
  EXPECT_EQ(revisions[0].operation, "backup");
  EXPECT_EQ(revisions[1].operation, "export");
  EXPECT_EQ(revisions[1].firmware, "P006.1.20");
  const auto audit = Audit();
  ASSERT_EQ(audit.size(), 1u);
  EXPECT_EQ(audit[0].result, "ok");
  EXPECT_EQ(audit[0].changed, (std::vector<std::string>{"DispWelcomeMsg"}));
  // The imports show no message of their own; the export asks and shows its own.
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{std::string(texts::kPhoneBookEmpty), "Upload succeeded !"}));
}

// A document read once is planned and sent as it was read, whatever the file holds by
// then; the file is neither read nor rewritten.
TEST_F(GuardedExportTest, ADocumentReadOnceIsSentAsRead) {
  ui.askAnswers.push_back(MessageAnswer::kOk);  // the empty phone book
  const std::string edited = "DispWelcomeMsg=EDITED\r\nVDPTTL=7\r\n";
  Start("DispWelcomeMsg=NEW\r\n", GuardedExportRequest::Export({}, {}), edited);
  PhoneImports("");
  ASSERT_EQ(run->report().changes.settings.size(), 1u);
  EXPECT_EQ(run->report().changes.settings[0].after, "NEW");
  ASSERT_EQ(SentCount("REQ upload " + document->Path() + "\r\n"), 1);
  const std::string sent(buffer.Text());
  EXPECT_NE(sent.find("DispWelcomeMsg=NEW\r\n"), std::string::npos);
  EXPECT_EQ(sent.find("EDITED"), std::string::npos);
  EXPECT_EQ(sent.find("VDPTTL=7"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(document->Path()), edited);
}

// SIGINT or SIGTERM: before the upload the run stops and sends nothing; after it, the
// read-back is finished first, and a second signal ends the run at once with the export
// recorded as interrupted (audit row and revision), never leaving the backup as the
// phone's last known settings.
TEST_F(GuardedExportTest, InterruptBeforeAndAfterTheUpload) {
  const std::string file = "DispWelcomeMsg=NEW\r\n";
  const std::string upload = "REQ upload " + dir.Path("PhoneCNF.txt") + "\r\n";

  Start(file);
  EXPECT_TRUE(run->Interrupt());  // during the import
  EXPECT_EQ(run->outcome(), GuardedOutcome::kInterrupted);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(SentCount(upload), 0);
  EXPECT_EQ(Audit().back().result, "interrupted, nothing sent");
  EXPECT_TRUE(sqlite->Revisions(kMac)->empty());
  // The command ends the session then; this test goes on on the same link.
  link.SetLinkState(link::PhoneLinkState::Online);

  ui.askAnswers = {MessageAnswer::kOk};  // the empty phone book
  Start(file);
  PhoneImports("");
  ASSERT_EQ(SentCount(upload), 1);
  EXPECT_FALSE(run->Interrupt());  // the read-back is finished first
  Receive("CNF upload 0\r\n");
  PhoneImports(file);
  EXPECT_EQ(run->outcome(), GuardedOutcome::kVerified);
  EXPECT_EQ(Audit().back().result, "ok");

  ui.askAnswers = {MessageAnswer::kOk};
  stream.sent.clear();
  Start("DispWelcomeMsg=OTHER\r\n");
  PhoneImports(file);
  ASSERT_EQ(SentCount(upload), 1);
  EXPECT_FALSE(run->Interrupt());
  Receive("CNF upload 0\r\n");
  EXPECT_TRUE(run->Interrupt());  // a second signal ends it during the read-back
  EXPECT_EQ(run->outcome(), GuardedOutcome::kInterrupted);
  const history::AuditEntry last = Audit().back();
  EXPECT_EQ(last.result, "interrupted");
  EXPECT_EQ(last.changed, (std::vector<std::string>{"DispWelcomeMsg"}));
  const auto revisions = *sqlite->Revisions(kMac);
  ASSERT_EQ(revisions.size(), 4u);  // backup, export; backup, interrupted export
  EXPECT_EQ(revisions[2].operation, "backup");
  EXPECT_EQ(revisions[3].operation, "export");
  EXPECT_EQ(revisions[3].result, "interrupted");
  const auto kept = *sqlite->FindRevision(kMac, 4);
  EXPECT_NE(kept->settingsText.find("DispWelcomeMsg=OTHER"), std::string::npos);
}

// Another process writing the history never stops the event loop: each write is tried
// without waiting, and again from a timer while the history is busy. The upload waits for
// its backup; a change the history never keeps is reported as not recorded.
TEST_F(GuardedExportTest, ABusyHistoryIsTriedAgainFromATimerNeverWaitedFor) {
  const std::string upload = "REQ upload " + dir.Path("PhoneCNF.txt") + "\r\n";
  const auto tick = [this] {
    ASSERT_TRUE(timers.IsRunning(GuardedExport::kHistoryRetryTimer));
    run->OnTimer(GuardedExport::kHistoryRetryTimer);
  };
  ui.askAnswers = {MessageAnswer::kOk};  // the empty phone book
  Start("DispWelcomeMsg=NEW\r\n");
  store->busyWrites = 3;
  PhoneImports("");
  EXPECT_EQ(SentCount(upload), 0);
  tick();
  tick();
  EXPECT_EQ(SentCount(upload), 0);
  tick();  // the fourth try keeps the backup
  EXPECT_EQ(run->report().backupRevision, 1);
  EXPECT_EQ(SentCount(upload), 1);
  for (size_t i = 0; i < store->waits.size(); i += 2) {
    EXPECT_EQ(store->waits[i], std::chrono::milliseconds(0));
    EXPECT_EQ(store->waits[i + 1], history::kDefaultWriteWait);
  }

  Receive("CNF upload 0\r\n");
  store->busyWrites = 1000;
  PhoneImports("DispWelcomeMsg=NEW\r\n");
  EXPECT_EQ(run->outcome(), GuardedOutcome::kRunning);
  int ticks = 0;
  while (timers.IsRunning(GuardedExport::kHistoryRetryTimer) && ticks < 1000) {
    run->OnTimer(GuardedExport::kHistoryRetryTimer);
    ++ticks;
  }
  // The revision and the audit row each tried for the store's write wait, then given up.
  EXPECT_EQ(ticks, 2 * (history::kDefaultWriteWait.count() / GuardedExport::kHistoryRetryMs - 1));
  EXPECT_EQ(run->outcome(), GuardedOutcome::kVerified);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(run->report().notRecorded, (std::vector<std::string>{"revision", "audit row"}));
  EXPECT_TRUE(run->report().ChangedButNotRecorded());
}

// Each refusal comes after the import and sends nothing more.
TEST_F(GuardedExportTest, RefusalsSendNothing) {
  const std::string secured = "Prof1_Authentication=AKM\r\nProf1_KeyASCIIpassword=k\r\n";
  const std::string locked = "PhoneLockPW=1357\r\n";
  // A stored revision's security settings, as digests of the store's key.
  const auto revision = [this](std::string_view lines) {
    return changes::DigestSecuritySettings(changes::SettingsFromText(lines), sqlite->DigestKey());
  };
  using Names = std::vector<std::string>;
  const struct {
    const char* name;
    std::string phone;
    std::string file;
    std::function<void(GuardedExportRequest&)> ask;
    GuardedOutcome outcome;
    Names open;  // the security settings stopped
  } cases[] = {
      {"nothing to change",
       "VDPTTL=200\r\n",
       "VDPTTL=200\r\n",
       {},
       GuardedOutcome::kNothingToChange,
       {}},
      {"profile 1 left open",
       secured,
       "VDPTTL=200\r\n",
       {},
       GuardedOutcome::kSecurityRefused,
       {"Prof1_Authentication"}},
      {"open refused when asked", secured, "VDPTTL=200\r\n",
       [](GuardedExportRequest& r) { r.policy.confirmOpenSecurity = [](auto&) { return false; }; },
       GuardedOutcome::kSecurityRefused, Names{"Prof1_Authentication"}},
      // The lock password is guarded as a profile's keys are.
      {"lock password emptied",
       locked,
       "VDPTTL=200\r\n",
       {},
       GuardedOutcome::kSecurityRefused,
       {"PhoneLockPW"}},
      // A rollback whose revision held a lock password the history cannot tell...
      {"rollback: lock password found nowhere", locked, "VDPTTL=200\r\n",
       [&](GuardedExportRequest& r) {
         r = GuardedExportRequest::Rollback(kMac, revision("PhoneLockPW=2468\r\n"), {}, {});
       },
       GuardedOutcome::kSecurityRefused, Names{"PhoneLockPW"}},
      // ... and one to a revision from before security was set, which lowers it.
      {"rollback to before security was set", secured + locked, "VDPTTL=200\r\n",
       [&](GuardedExportRequest& r) {
         r = GuardedExportRequest::Rollback(kMac, revision(""), {}, {});
       },
       GuardedOutcome::kSecurityRefused, Names{"Prof1_Authentication", "PhoneLockPW"}},
      {"another phone", "", "VDPTTL=200\r\n",
       [](GuardedExportRequest& r) { r.policy.expectedMac = "02:00:00:00:58:99"; },
       GuardedOutcome::kDrift, Names{}},
      {"settings changed", "", "VDPTTL=200\r\n",
       [](GuardedExportRequest& r) {
         r.policy.expectedMac = kMac;
         r.policy.expectedPhoneDigest = std::string(64, '0');
       },
       GuardedOutcome::kDrift, Names{}},
      {"a plan that names no phone", "", "VDPTTL=200\r\n",
       [this](GuardedExportRequest& r) {
         r.policy.expectedPhoneDigest =
             changes::SettingsDigest(PhoneSettings(), sqlite->DigestKey());
       },
       GuardedOutcome::kDrift, Names{}},
      {"other changes than planned", "", "VDPTTL=200\r\n",
       [](GuardedExportRequest& r) { r.policy.expectedChanges = changes::ChangeSet{}; },
       GuardedOutcome::kDrift, Names{}},
      {"plan only", "", "VDPTTL=200\r\n",
       [](GuardedExportRequest& r) { r = GuardedExportRequest::Plan({}); },
       GuardedOutcome::kPlanned, Names{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stream.sent.clear();
    finished = 0;
    GuardedExportRequest request;
    if (c.ask) c.ask(request);
    Start(c.file, request);
    PhoneImports(c.phone);
    EXPECT_EQ(run->outcome(), c.outcome);
    EXPECT_EQ(run->report().openSecurity, c.open);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(run->report().backupRevision, 0);
    EXPECT_EQ(SentCount("REQ upload " + document->Path() + "\r\n"), 0);
    EXPECT_EQ(Audit().back().result, GuardedResultText(run->report()));
  }
  EXPECT_TRUE(sqlite->Revisions(kMac)->empty());
}

// The profiles whose security settings were given, and a user who says yes, let it go.
TEST_F(GuardedExportTest, OpenSecurityGoesWhenGivenOrConfirmed) {
  const std::string secured = "Prof1_Authentication=AKM\r\nProf1_KeyASCIIpassword=k\r\n";
  ui.askAnswers = {MessageAnswer::kOk, MessageAnswer::kOk};  // the empty phone book
  std::vector<std::string> asked;
  GuardedExportRequest request;
  request.policy.confirmOpenSecurity = [&](const std::vector<std::string>& names) {
    asked = names;
    return true;
  };
  Start("VDPTTL=200\r\n", request);
  PhoneImports(secured);
  EXPECT_EQ(asked, (std::vector<std::string>{"Prof1_Authentication"}));
  EXPECT_EQ(SentCount("REQ upload " + document->Path() + "\r\n"), 1);
  Receive("CNF upload 0\r\n");
  // Open now; the ASCII key stays, as a HEX key type sends the HEX key only.
  PhoneImports("Prof1_KeyASCIIpassword=k\r\nVDPTTL=200\r\n");
  EXPECT_EQ(run->outcome(), GuardedOutcome::kVerified);

  stream.sent.clear();
  Start(secured + "VDPTTL=200\r\n",
        GuardedExportRequest::Export(changes::SecurityNamesIn(secured), {}));
  PhoneImports(secured);
  EXPECT_TRUE(run->report().openSecurity.empty());
  EXPECT_EQ(SentCount("REQ upload " + document->Path() + "\r\n"), 1);
}

// The windows' export: with the phone's settings known, nothing is imported first; the
// export's own questions come first and the guard and the backup are decided on the text
// it sends, just before its request. "No" to the guard sends nothing.
TEST_F(GuardedExportTest, AtUploadDecidesOnTheTextSentAfterTheExportsQuestions) {
  const std::string secured = "Prof1_Authentication=AKM\r\nProf1_KeyASCIIpassword=k\r\n";
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    stream.sent.clear();
    ui.messages.clear();
    ui.askAnswers = {MessageAnswer::kOk};  // the empty phone book
    std::vector<std::string> asked;
    GuardedExportRequest request = GuardedExportRequest::WindowExport(
        {true, false, true}, changes::SettingsFromText(secured + "VDPTTL=100\r\n"),
        [&](const std::vector<std::string>& names) {
          // Asked after the export's own question.
          asked = MessageTexts();
          EXPECT_EQ(names, (std::vector<std::string>{"Prof1_Authentication"}));
          return yes;
        });
    const size_t revisions = sqlite->Revisions(kMac)->size();
    Start("VDPTTL=200\r\n", request);
    EXPECT_EQ(SentCount("REQ import\r\n"), 0);
    EXPECT_EQ(asked, (std::vector<std::string>{std::string(texts::kPhoneBookEmpty)}));
    ASSERT_EQ(run->report().changes.settings.size(), 2u);  // VDPTTL, Prof1_Authentication
    EXPECT_EQ(SentCount("REQ upload " + document->Path() + "\r\n"), yes ? 1 : 0);
    if (!yes) {
      EXPECT_EQ(run->outcome(), GuardedOutcome::kSecurityRefused);
      EXPECT_EQ(sqlite->Revisions(kMac)->size(), revisions);
      continue;
    }
    EXPECT_EQ(run->report().backupRevision, static_cast<int>(revisions) + 1);
    ASSERT_EQ(store->sentBefore.size(), 1u);
    Receive("CNF upload 0\r\n");
    EXPECT_EQ(run->outcome(), GuardedOutcome::kUploaded);
    EXPECT_EQ(SentCount("REQ import\r\n"), 0);
    EXPECT_EQ(Audit().back().result, "ok, not read back");
  }
  // Nothing to change is no stop for the Export button, and no backup is kept when told so.
  stream.sent.clear();
  ui.askAnswers = {MessageAnswer::kOk};
  Start("VDPTTL=200\r\n",
        GuardedExportRequest::WindowExport({false, true, true},
                                           changes::SettingsFromText("VDPTTL=200\r\n"), {}));
  EXPECT_TRUE(run->report().changes.Empty());
  EXPECT_EQ(run->report().backupRevision, 0);
  EXPECT_EQ(SentCount("REQ upload " + document->Path() + "\r\n"), 1);
  Receive("CNF upload 0\r\n");
  PhoneImports("VDPTTL=200\r\n");
  EXPECT_EQ(run->outcome(), GuardedOutcome::kVerified);
  EXPECT_EQ(run->heldSettings().CommittedValueText(run->heldSettings().FindParameter("VDPTTL")),
            "200");
}

}  // namespace
}  // namespace mivo::operations
