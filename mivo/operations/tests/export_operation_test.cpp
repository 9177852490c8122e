#include "operations/export_operation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "operations/tests/operation_fixture.h"
#include "settings/config_file.h"
#include "settings/testing/hang_guard.h"
#include "testsupport/temp_folder.h"

namespace mivo::operations {
namespace {

using link::PhoneLinkState;
using testing::OperationFixture;

class Document : public ExportDocument {
 public:
  std::string Path() const override { return path; }
  PhoneSettings& Settings() override { return settings; }
  bool PhoneBookEmpty() const override { return phoneBookEmpty; }
  bool NeedsSave() const override { return needsSave; }
  // Counts every save attempt and reports saveWorks, so a case can make the save step fail.
  bool Save() override {
    ++saves;
    return saveWorks;
  }
  std::string path;
  PhoneSettings settings;
  bool phoneBookEmpty = false;
  bool needsSave = false;
  bool saveWorks = true;
  int saves = 0;
  std::vector<std::string> UnconfirmedPhonePaths() const override { return phonePaths; }
  // Confirming clears the list, so a later Start finds no unconfirmed phone paths and asks nothing
  // more.
  void ConfirmPhonePaths() override { phonePaths.clear(); }
  std::vector<std::string> phonePaths;
};

struct ExportTest : OperationFixture {
  mivo::testsupport::TempFolder dir;
  Document document;
  ExportOperation operation{
      {channel, link, ui, timers, tftp, files, displays, displays, buffer, application}};

  void SetUp() override {
    OperationFixture::SetUp();
    // Routes each update hint the fake UI receives to the operation, with the link state at that
    // moment. Without this, NotifyAllViews would not reach the operation.
    ui.onHint = [this](UpdateHint hint, const HintArgument& argument) {
      DispatchHint(operation, hint, argument, link.GetLinkState());
    };
    // Start needs a readable settings file, so one is written from the default settings; cases
    // that change settings write it again.
    document.path = dir.Write("PhoneCNF.txt", WriteToText(document.settings));
  }
  // Stores a value the same way the settings editor does: look up the row, check the value, store
  // it with the checked item index, then commit. ASSERT here only leaves this helper.
  void Set(const std::string& name, const std::string& value) {
    PhoneSettings& s = document.settings;
    const int row = s.FindParameter(name);
    ASSERT_GE(row, 0) << name;
    const CheckResult check = s.CheckValue(row, value);
    ASSERT_TRUE(s.StoreValue(row, value, check.itemIndex));
    s.CommitAll();
  }
  // A tone file `name` in a ring list of the test's folder, both chosen as the Phone
  // Settings tab chooses them; the tone's path.
  std::string ChooseRingTone(const std::string& name) {
    // The ring list names the tone file, so the tone passes the check that it belongs to the
    // user's ring list.
    const std::string list = dir.Write(
        "ringlist.xml", "<VeltoIPPhoneRingList><Ring><DisplayName>Bell</DisplayName><FileName>" +
                            name + "</FileName></Ring></VeltoIPPhoneRingList>");
    Set("LocalRingListFilename", list);
    Set("RingToneFile", dir.Path(name));
    return dir.Path(name);
  }
  // Sets the fake server's transfer kind and block count before notifying, because the operation
  // reads these on the event.
  void PhoneStartsReading(std::uint64_t blocks) {
    tftp.kind = link::TransferKind::SendSettings;
    tftp.total = blocks;
    link.NotifyAllViews(UpdateHint::kTftpEvent, TransferKind::SendSettings);
  }
};

TEST_F(ExportTest, UploadWithThreeRejectedSettingsShows201AndTheList) {
  ASSERT_TRUE(operation.Start(document));
  EXPECT_TRUE(Sent("REQ settimeout 10\r\n"));
  EXPECT_TRUE(Sent("REQ upload " + document.path + "\r\n"));
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::ExportRequested);

  PhoneStartsReading(5);
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::ExportSending);
  EXPECT_TRUE(timers.IsRunning(TransferProgress::kExportTimer));
  EXPECT_TRUE(displays.shown);
  EXPECT_EQ(displays.barTotal, 5u);
  tftp.current = 3;
  operation.OnTimer(TransferProgress::kExportTimer);
  EXPECT_EQ(displays.barPosition, 3u);

  // The three rejections and the confirmation come in two chunks, so lines must be collected
  // across Receive calls.
  Receive("IND upload unknown Bogus1=1\r\nIND upload unknown Bogus2=2\r\n");
  Receive("IND upload unknown Bogus3=3\r\nCNF upload 1\r\n");
  // One reset of the fake server is expected for each rejected line.
  EXPECT_EQ(tftp.resets, 3);
  EXPECT_EQ(operation.outcome(), TransferOutcome::kFailed);
  ASSERT_EQ(ui.errorDialogs.size(), 1u);
  EXPECT_EQ(ui.errorDialogs[0].code, 201);
  EXPECT_EQ(ui.errorDialogs[0].captionSuffix, "Upload");
  // The three lines lose their "IND upload unknown " prefix and are joined into one entry for the
  // display.
  EXPECT_EQ(displays.unknown, std::vector<std::string>{"Bogus1=1\r\nBogus2=2\r\nBogus3=3\r\n"});
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Online);
  EXPECT_FALSE(timers.IsRunning(TransferProgress::kExportTimer));
  EXPECT_FALSE(displays.shown);
  EXPECT_TRUE(ui.logEntries.empty());
}

TEST_F(ExportTest, SuccessLogsTakesTheSnapshotAndSendsTheMatchingKeyOnly) {
  // Prof1 and Prof2 choose different key kinds, so the buffer must hold only the password line
  // that matches each profile.
  Set("Prof1_PresharedKey", "HEX");
  Set("Prof2_PresharedKey", "ASCII");
  Set("UserProf_Active", "Meeting");
  ASSERT_TRUE(operation.Start(document));
  // The buffer is read right after Start, when it holds the text that is sent.
  const std::string text(buffer.Text());
  EXPECT_NE(text.find("\r\nProf1_KeyHEXpassword="), std::string::npos);
  EXPECT_EQ(text.find("\r\nProf1_KeyASCIIpassword="), std::string::npos);
  EXPECT_NE(text.find("\r\nProf2_KeyASCIIpassword="), std::string::npos);
  EXPECT_EQ(text.find("\r\nProf2_KeyHEXpassword="), std::string::npos);

  Receive("CNF upload 0\r\n");
  EXPECT_EQ(operation.outcome(), TransferOutcome::kSucceeded);
  EXPECT_TRUE(operation.operationDone());
  ASSERT_EQ(ui.logEntries.size(), 1u);
  EXPECT_EQ(ui.logEntries[0].type, LogType::kExport);
  EXPECT_EQ(ui.logEntries[0].path, document.path);
  EXPECT_EQ(ui.messages.back().text, "Upload succeeded !");
  EXPECT_EQ(ui.messages.back().icon, MessageIcon::kInformation);
  // After success the application's committed settings hold the exported value, so the snapshot is
  // taken only once the upload is confirmed.
  const int row = application.FindParameter("UserProf_Active");
  EXPECT_EQ(application.CommittedValueText(row), "Meeting");
}

// The ring tone file and the image are offered from the request to the confirmation,
// under the names the settings give them.
TEST_F(ExportTest, ExportWithFirmwareOffersItsFilesOnlyWhileItRuns) {
  const std::string tone = ChooseRingTone("ring.wav");
  dir.Write("ring.wav", "RIFF");
  Set("NewFirmwareImageUpgrade", "Enable");
  Set("NewFirmwareImageFilename", dir.Write("p006new.bin", "image"));
  document.path = dir.Write("PhoneCNF.txt", WriteToText(document.settings));
  // Answers OK to the reboot question asked because the firmware upgrade is enabled.
  ui.askAnswers.push_back(MessageAnswer::kOk);
  ASSERT_TRUE(operation.Start(document));
  EXPECT_EQ(ui.messages.back().text,
            "The Velto 5837 phone needs to be rebooted \nto complete the process of uploading "
            "Firmware Image.\n\nContinue ?");
  ASSERT_EQ(files.offered.size(), 2u);
  EXPECT_EQ(files.offered[0].first, tone);
  EXPECT_EQ(files.offered[1].first, dir.Path("p006new.bin"));

  PhoneStartsReading(2);
  // After the settings, the phone reads the image, and the bar switches to that transfer's 40
  // blocks.
  tftp.kind = link::TransferKind::SendFirmware;
  tftp.total = 40;
  link.NotifyAllViews(UpdateHint::kTftpEvent, TransferKind::SendFirmware);
  EXPECT_EQ(displays.barTotal, 40u);

  Receive("CNF upload 0\r\n");
  EXPECT_TRUE(files.offered.empty());
  ASSERT_EQ(ui.logEntries.size(), 1u);
  EXPECT_EQ(ui.logEntries[0].type, LogType::kExportWithFirmware);
  EXPECT_EQ(ui.logEntries[0].imagePath, dir.Path("p006new.bin"));
  EXPECT_EQ(ui.logEntries[0].model, "Velto 5837");
}

// The phone's word is not taken over the TFTP server's: a status 0 after a transfer of this
// export failed is that transfer's failure, and a status that is no number is no success.
TEST_F(ExportTest, SuccessIsBelievedOnlyWhenItsTransfersCameThrough) {
  struct Transfer {
    TransferKind kind;
    bool complete;
  };
  constexpr TransferKind kSettings = TransferKind::SendSettings;
  constexpr TransferKind kTone = TransferKind::SendFile;
  const struct {
    const char* what;
    std::vector<Transfer> transfers;
    const char* reply;
    // For example, 300 for failed settings and 302 for a failed or refused extra file; when a case
    // has -1, the message field is checked instead.
    int code;              // the error dialog shown, -1 for none
    const char* message;   // else the last message box
    bool refused = false;  // the server refused a read request meanwhile
  } cases[] = {
      {"settings failed", {{kSettings, false}}, "CNF upload 0", 300, nullptr},
      {"ring tone failed", {{kSettings, true}, {kTone, false}}, "CNF upload 0", 302, nullptr},
      {"a file refused", {{kSettings, true}}, "CNF upload 0", 302, nullptr, true},
      {"settings failed, then read again",
       {{kSettings, false}, {kSettings, true}},
       "CNF upload 0",
       -1,
       "Upload succeeded !"},
      {"no status", {{kSettings, true}}, "CNF upload", -1, "Unknown Upload Error !"},
      {"a word for a status", {{kSettings, true}}, "CNF upload ok", -1, "Unknown Upload Error !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.errorDialogs.clear();
    ui.messages.clear();
    ui.logEntries.clear();
    ASSERT_TRUE(operation.Start(document));
    for (const Transfer& transfer : c.transfers) {
      tftp.kind = transfer.kind;
      link.NotifyAllViews(UpdateHint::kTftpEvent, transfer.kind);
      // The Idle event reports the transfer's end with this completion flag. The flag is then set
      // back to true so later transfers count as complete unless a case says otherwise.
      tftp.complete = transfer.complete;
      link.NotifyAllViews(UpdateHint::kTftpEvent, TransferKind::Idle);
      tftp.complete = true;
    }
    if (c.refused) ++tftp.refused;
    Receive(std::string(c.reply) + "\r\n");
    // Success is inferred from the table: no dialog and the success message as the last message.
    const bool success = c.code < 0 && std::string(c.message) == "Upload succeeded !";
    EXPECT_EQ(operation.outcome(),
              success ? TransferOutcome::kSucceeded : TransferOutcome::kFailed);
    EXPECT_EQ(ui.logEntries.size(), success ? 1u : 0u);
    if (c.code >= 0) {
      ASSERT_EQ(ui.errorDialogs.size(), 1u);
      EXPECT_EQ(ui.errorDialogs[0].code, c.code);
      EXPECT_EQ(ui.errorDialogs[0].captionSuffix, "Upload");
    } else {
      EXPECT_TRUE(ui.errorDialogs.empty());
      EXPECT_EQ(ui.messages.back().text, c.message);
    }
    EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Online);
  }
}

// A phone that answers the keep-alive but never confirms: the export gives it 40 s for
// each sign (told after 5 s of silence), also after the TFTP server gave up on a transfer,
// then gives up and returns to On-Line; a confirmation that comes later changes nothing.
TEST_F(ExportTest, PhoneThatNeverConfirmsIsGivenUp) {
  dir.Write("ring.wav", "RIFF");
  ChooseRingTone("ring.wav");
  document.path = dir.Write("PhoneCNF.txt", WriteToText(document.settings));
  // Each tick of the answer timer stands for one second.
  const auto seconds = [this](int n) {
    for (int i = 0; i < n; ++i) operation.OnTimer(AnswerWatch::kTimer);
  };
  const std::string late = "40 s at most: waiting for the phone's export confirmation...";
  ASSERT_TRUE(operation.Start(document));
  EXPECT_TRUE(timers.IsRunning(AnswerWatch::kTimer));
  // Four silent seconds leave the prompt empty; the fifth shows the 40 s notice.
  seconds(4);
  EXPECT_EQ(link.status().GetWaitPrompt(), "");
  seconds(1);
  EXPECT_EQ(link.status().GetWaitPrompt(), late);
  // The phone reads the settings: the TFTP server bounds the transfer, no watch runs.
  PhoneStartsReading(3);
  EXPECT_FALSE(timers.IsRunning(AnswerWatch::kTimer));
  EXPECT_EQ(link.status().GetWaitPrompt(), "");
  // While the server bounds a running transfer, even 100 ticks do not end the export.
  seconds(100);
  EXPECT_EQ(operation.outcome(), TransferOutcome::kRunning);
  // The server gives up on the transfer; the phone says nothing.
  tftp.complete = false;
  link.NotifyAllViews(UpdateHint::kTftpEvent, TransferKind::Idle);
  tftp.complete = true;
  seconds(39);
  EXPECT_EQ(operation.outcome(), TransferOutcome::kRunning);
  EXPECT_EQ(link.status().GetWaitPrompt(), late);
  seconds(1);
  EXPECT_EQ(operation.outcome(), TransferOutcome::kNoAnswer);
  EXPECT_EQ(ui.messages.back().text,
            "No response from phone! The export was not confirmed within 40 seconds.");
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Online);
  EXPECT_EQ(link.status().GetWaitPrompt(), "");
  EXPECT_FALSE(timers.IsRunning(AnswerWatch::kTimer));
  EXPECT_FALSE(displays.shown);
  EXPECT_TRUE(files.offered.empty());
  // A confirmation that comes after the give-up adds no message and no log entry.
  const std::size_t shown = ui.messages.size();
  Receive("CNF upload 0\r\n");
  EXPECT_EQ(ui.messages.size(), shown);
  EXPECT_TRUE(ui.logEntries.empty());
}

TEST_F(ExportTest, LostLinkEndsTheExportAndWithdrawsItsFiles) {
  dir.Write("ring.wav", "RIFF");
  ChooseRingTone("ring.wav");
  document.path = dir.Write("PhoneCNF.txt", WriteToText(document.settings));
  ASSERT_TRUE(operation.Start(document));
  ASSERT_FALSE(files.offered.empty());
  // A close event on the socket loses the link; the operation must withdraw the files it offered.
  channel.OnSocketEvent(link::kEventClose, 0);
  EXPECT_EQ(operation.outcome(), TransferOutcome::kLinkLost);
  EXPECT_TRUE(files.offered.empty());
}

// Each stops before anything is sent and leaves the link state alone.
TEST_F(ExportTest, StopsBeforeTheRequest) {
  struct Case {
    const char* what;
    std::function<void(ExportTest&)> arrange;
    const char* message;  // last message shown
  };
  // The first path has 1 + 122 + 4 = 127 characters, one more than the 126 accepted by
  // PathOf126CharactersIsExported.
  const Case cases[] = {
      {"path of 127 characters",
       [](ExportTest& t) { t.document.path = "/" + std::string(122, 'p') + ".txt"; },
       "Configuration filename and path is too long!"},
      {"line break in the path: a second request",
       [](ExportTest& t) { t.document.path = t.dir.Path("a.txt\r\nREQ FactoryDefault"); },
       "Configuration filename and path can not contain control characters!"},
      {"empty phone book, Cancel", [](ExportTest& t) { t.document.phoneBookEmpty = true; },
       "PhoneBook is EMPTY!Export will delete all existent entries in phone.\nDo you want to "
       "continue?"},
      {"unsaved changes, Cancel", [](ExportTest& t) { t.document.needsSave = true; },
       "Before exporting settings to phone, please save settings to the configuration file."
       "\n\nContinue ?"},
      {"failed save",
       [](ExportTest& t) {
         t.document.needsSave = true;
         t.document.saveWorks = false;
         // OK passes the save question, so the stop comes from the save that reports failure.
         t.ui.askAnswers.push_back(MessageAnswer::kOk);
       },
       "Before exporting settings to phone, please save settings to the configuration file."
       "\n\nContinue ?"},
      {"security settings do not fit beside the file",
       [](ExportTest& t) {
         std::string text = WriteToText(t.document.settings);
         // Each filler line adds 66 characters, and lines are added while another still fits under
         // kCapacity - 100. The file then fits in the buffer on its own, but not with the security
         // settings added.
         while (text.size() + 66 <= SettingsBuffer::kCapacity - 100) {
           text += "#" + std::string(63, 'c') + "\r\n";
         }
         t.document.path = t.dir.Write("full.txt", text);
       },
       "Configuration file size exceeds the internal buffer (30KBytes) !"},
      {"bad line, dialog closed",
       [](ExportTest& t) { t.document.path = t.dir.Write("bad.txt", "Bogus=1\r\n"); }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExportTest& t = *this;
    ui.messages.clear();
    ui.askAnswers.clear();
    stream.sent.clear();
    // A new document for each case, with its file rewritten, undoes the last case's arrangement
    // before this case applies its own.
    document = Document();
    document.path = dir.Write("PhoneCNF.txt", WriteToText(document.settings));
    c.arrange(t);
    EXPECT_FALSE(operation.Start(document));
    EXPECT_TRUE(stream.sent.empty());
    EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Online);
    if (c.message != nullptr) {
      ASSERT_FALSE(ui.messages.empty());
      EXPECT_EQ(ui.messages.back().text, c.message);
    }
  }
  // Only the bad-line case opens the setting error dialog, so one dialog across all cases is
  // expected.
  EXPECT_EQ(ui.dialogs.size(), 1u);  // the bad line went to the setting error dialog
}

// The phone may read only the files the user chose: a tone file of the user's ring list,
// a firmware image that passes the image checks, each a regular file. Settings that came
// from the phone (an import, then a save) name anything they like; each case stops the
// export before anything is sent or offered.
TEST_F(ExportTest, NamedFilesMustBeTheUsersOwn) {
  const std::string secret = dir.Write("id_rsa", "PRIVATE KEY");
  dir.Write("tone.wav", "RIFF");
  dir.Write("p006_empty.bin", "");
  // A FIFO exists but is not a regular file, so it must be refused like a missing file.
  ASSERT_EQ(::mkfifo(dir.Path("fifo.wav").c_str(), 0600), 0);
  const std::string notListed = "\" is not in the ring list file \"";
  const struct {
    const char* what;
    std::function<void(ExportTest&)> arrange;
    std::string message;  // the start of the last message
  } cases[] = {
      {"tone file without a ring list", [&](ExportTest& t) { t.Set("RingToneFile", secret); },
       "Ring tone file \"" + secret + notListed},
      {"tone file the ring list does not name",
       [&](ExportTest& t) {
         t.ChooseRingTone("tone.wav");
         t.Set("RingToneFile", secret);
       },
       "Ring tone file \"" + secret + notListed},
      {"tone file that is a FIFO", [](ExportTest& t) { t.ChooseRingTone("fifo.wav"); },
       "Ring tone file \"" + dir.Path("fifo.wav") + "\" is not exist!"},
      {"tone file that is a folder", [](ExportTest& t) { t.ChooseRingTone("."); },
       "Ring tone file \"" + dir.Path(".") + "\" is not exist!"},
      {"image that is no firmware image",
       [&](ExportTest& t) {
         t.Set("NewFirmwareImageUpgrade", "Enable");
         t.Set("NewFirmwareImageFilename", secret);
       },
       "The proper firmware image filename extension"},
      {"empty image",
       [](ExportTest& t) {
         t.Set("NewFirmwareImageUpgrade", "Enable");
         t.Set("NewFirmwareImageFilename", t.dir.Path("p006_empty.bin"));
       },
       "Firmware image file \"" + dir.Path("p006_empty.bin") + "\" is empty!"},
  };
  // Opening a FIFO for reading blocks until a writer opens it; the cases run while this guard
  // exists.
  const mivo::testing::HangGuard guard;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.messages.clear();
    document = Document();
    c.arrange(*this);
    document.path = dir.Write("PhoneCNF.txt", WriteToText(document.settings));
    // Three OK answers pass any questions, so each stop comes from the file checks.
    ui.askAnswers.assign(3, MessageAnswer::kOk);
    EXPECT_FALSE(operation.Start(document));
    EXPECT_TRUE(stream.sent.empty());
    EXPECT_TRUE(files.offered.empty());
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_TRUE(ui.messages.back().text.starts_with(c.message)) << ui.messages.back().text;
  }
}

// A file named by settings that an import took from the phone goes only after the user
// agreed, once.
TEST_F(ExportTest, FileFromThePhoneIsOfferedOnlyOnceTheUserAgrees) {
  dir.Write("tone.wav", "RIFF");
  const std::string tone = ChooseRingTone("tone.wav");
  document.path = dir.Write("PhoneCNF.txt", WriteToText(document.settings));
  document.phonePaths = {tone};
  const std::string question = "The settings imported from the phone name the file \"" + tone +
                               "\" for the phone to read.\n\nContinue ?";
  // With no answer queued, the question is refused. Start returns false and keeps the question
  // text, and nothing is sent or offered.
  EXPECT_FALSE(operation.Start(document));
  EXPECT_EQ(operation.lastQuestion(), question);
  EXPECT_TRUE(stream.sent.empty());
  EXPECT_TRUE(files.offered.empty());

  ui.askAnswers.push_back(MessageAnswer::kOk);
  // Once the user agrees, the phone path is confirmed and cleared, and the tone is offered exactly
  // once.
  ASSERT_TRUE(operation.Start(document));
  EXPECT_EQ(ui.messages.back().text, question);
  EXPECT_TRUE(document.phonePaths.empty());
  ASSERT_EQ(files.offered.size(), 1u);
  EXPECT_EQ(files.offered[0].second, tone);
}

TEST_F(ExportTest, PathOf126CharactersIsExported) {
  std::string path = dir.Path("");
  // Pads the folder path with 'p' so that, with ".txt", it is exactly 126 characters long.
  path += std::string(126 - path.size() - 4, 'p') + ".txt";
  ASSERT_EQ(path.size(), 126u);
  document.path = dir.Write(path.substr(dir.Path("").size()), WriteToText(document.settings));
  EXPECT_TRUE(operation.Start(document));
  EXPECT_TRUE(Sent("REQ upload " + path + "\r\n"));
}

TEST_F(ExportTest, SecondPressWhileTheFirstAsksIsIgnored) {
  document.phoneBookEmpty = true;
  bool second = true;
  // Runs while the first Start's empty-phone-book question is open. A second Start at that moment
  // must return false.
  ui.whileOpen.push_back([&] { second = operation.Start(document); });
  ui.askAnswers.push_back(MessageAnswer::kOk);
  EXPECT_TRUE(operation.Start(document));
  EXPECT_FALSE(second);
  int uploads = 0;
  for (const std::string& s : stream.sent) uploads += s.starts_with("REQ upload ") ? 1 : 0;
  EXPECT_EQ(uploads, 1);
}

// Timers 13 and 14 remove the bar at once when the transfer and the busy state have both
// ended, never while both go on, and after 500 ticks otherwise.
TEST_F(ExportTest, ProgressRemovalRule) {
  ASSERT_TRUE(operation.Start(document));
  PhoneStartsReading(5);
  // While the transfer runs and the link is ExportSending, even 1000 ticks keep the bar.
  for (int i = 0; i < 1000; ++i) operation.OnTimer(TransferProgress::kExportTimer);
  EXPECT_TRUE(displays.shown);  // kind 2 and ExportSending: the transfer goes on

  // The transfer has ended but the link is still busy, so the 500-tick rule applies: 499 ticks
  // keep the bar and the 500th removes it.
  link.NotifyAllViews(UpdateHint::kTftpEvent,
                      TransferKind::Idle);  // transfer over, link still busy
  for (int i = 0; i < 499; ++i) operation.OnTimer(TransferProgress::kExportTimer);
  EXPECT_TRUE(displays.shown);
  operation.OnTimer(TransferProgress::kExportTimer);
  EXPECT_FALSE(displays.shown);
  EXPECT_FALSE(timers.IsRunning(TransferProgress::kExportTimer));
  EXPECT_EQ(operation.progress().total, 0u);
}

}  // namespace
}  // namespace mivo::operations
