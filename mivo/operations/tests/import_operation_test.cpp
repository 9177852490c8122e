#include "operations/import_operation.h"

#include <gtest/gtest.h>

#include "operations/tests/operation_fixture.h"
#include "settings/config_file.h"

namespace mivo::operations {
namespace {

using link::PhoneLinkState;
using testing::OperationFixture;

class Window : public ImportDocument {
 public:
  PhoneSettings& Settings() override { return settings; }
  void RefreshPages() override { calls.push_back("pages"); }
  void ResetPhoneLockPage() override { calls.push_back("lock"); }
  void ReloadPhoneBook() override { calls.push_back("book"); }
  void CloseHiddenWindow() override { calls.push_back("close"); }
  PhoneSettings settings;
  std::vector<std::string> calls;
};

struct ImportTest : OperationFixture {
  Window window;
  std::optional<ImportOperation> operation;

  void Make(bool automatic) {
    operation.emplace(ImportPorts{channel, link, ui, timers, tftp, displays, buffer, application},
                      window, automatic);
    ui.automaticImport = automatic;
    ui.onHint = [this](UpdateHint hint, const HintArgument& argument) {
      DispatchHint(*operation, hint, argument, link.GetLinkState());
    };
  }
  // The phone's settings as it writes them: every setting, then its status lines.
  std::string PhoneText() {
    PhoneSettings phone;
    const int row = phone.FindParameter("Prof1_Name");
    phone.StoreValue(row, "Lab", 0);
    const int user = phone.FindParameter("UserProf_Active");
    phone.StoreValue(user, "Meeting", phone.CheckValue(user, "Meeting").itemIndex);
    return WriteToText(phone) + "CurUserProfile=Normal\r\nCurNetworkProfile=Lab (x)\r\n";
  }
  // The confirmation, acted on once the reply's handler has returned.
  void Confirm(const std::string& line) {
    Receive(line);
    ASSERT_TRUE(timers.IsRunning(ImportOperation::kConfirmationTimer));
    operation->OnTimer(ImportOperation::kConfirmationTimer);
    EXPECT_FALSE(timers.IsRunning(ImportOperation::kConfirmationTimer));
  }
  void PhoneWrites(const std::string& text) {
    Receive("IND import size " + std::to_string(text.size()) + "\r\n");
    tftp.kind = link::TransferKind::ReceiveSettings;
    link.NotifyAllViews(UpdateHint::kTftpEvent, TransferKind::ReceiveSettings);
    buffer.Assign(text);
    link.NotifyAllViews(UpdateHint::kTftpEvent, TransferKind::Idle);
  }
};

TEST_F(ImportTest, ImportLoadsThePhonesSettingsWithoutItsStatusLines) {
  Make(false);
  ASSERT_TRUE(operation->Start());
  EXPECT_TRUE(Sent("REQ settimeout 10\r\n"));
  EXPECT_TRUE(Sent("REQ import\r\n"));
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::ImportRequested);

  const std::string text = PhoneText();
  Receive("IND import size " + std::to_string(text.size()) + "\r\n");
  EXPECT_EQ(operation->progress().total, text.size() / 512);
  tftp.kind = link::TransferKind::ReceiveSettings;
  link.NotifyAllViews(UpdateHint::kTftpEvent, TransferKind::ReceiveSettings);
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::ImportReceiving);
  EXPECT_TRUE(timers.IsRunning(TransferProgress::kImportTimer));
  buffer.Assign(text);
  link.NotifyAllViews(UpdateHint::kTftpEvent, TransferKind::Idle);

  Receive("CNF import 0\r\n");
  EXPECT_EQ(operation->outcome(), TransferOutcome::kRunning);  // not inside the reply
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::ImportReceiving);
  operation->OnTimer(ImportOperation::kConfirmationTimer);
  EXPECT_EQ(operation->outcome(), TransferOutcome::kSucceeded);
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Online);
  EXPECT_FALSE(timers.IsRunning(TransferProgress::kImportTimer));
  EXPECT_EQ(window.settings.WorkingText(window.settings.FindParameter("Prof1_Name")), "Lab");
  EXPECT_EQ(buffer.Text().find("CurUserProfile"), std::string::npos);
  EXPECT_EQ(ui.current.userProfile, "Normal");
  EXPECT_EQ(window.calls, (std::vector<std::string>{"pages", "lock", "book"}));
  ASSERT_EQ(ui.logEntries.size(), 1u);
  EXPECT_EQ(ui.logEntries[0].type, LogType::kImport);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Import settings is finished."});
  // The snapshot took the imported values.
  EXPECT_EQ(application.CommittedValueText(application.FindParameter("UserProf_Active")),
            "Meeting");
}

TEST_F(ImportTest, FailedImportShowsItsErrorAndLeavesTheWindowAlone) {
  Make(false);
  const PhoneSettings before = window.settings;
  ASSERT_TRUE(operation->Start());
  PhoneWrites(PhoneText());
  Confirm("CNF import 2\r\n");
  EXPECT_EQ(operation->outcome(), TransferOutcome::kFailed);
  ASSERT_EQ(ui.errorDialogs.size(), 1u);
  EXPECT_EQ(ui.errorDialogs[0].code, 303);
  EXPECT_EQ(ui.errorDialogs[0].captionSuffix, "Import");
  EXPECT_TRUE(window.calls.empty());
  const int row = window.settings.FindParameter("Prof1_Name");
  EXPECT_EQ(window.settings.WorkingText(row), before.WorkingText(row));
}

// The import after a login: no message, no log entry; the hidden window closes either
// way; the Current Phone Settings fields fill.
TEST_F(ImportTest, AutomaticImportIsSilentAndClosesItsWindow) {
  Make(true);
  ASSERT_TRUE(operation->Start());
  PhoneWrites(PhoneText());
  Confirm("CNF import 0\r\n");
  EXPECT_EQ(operation->outcome(), TransferOutcome::kSucceeded);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(ui.logEntries.empty());
  EXPECT_EQ(window.calls, (std::vector<std::string>{"lock", "close"}));
  EXPECT_EQ(ui.current.networkProfile, "Auto (x)");

  window.calls.clear();
  ASSERT_TRUE(operation->Start());
  Confirm("CNF import 9\r\n");
  EXPECT_EQ(window.calls, std::vector<std::string>{"close"});
  EXPECT_EQ(ui.messages.back().text, "Unknown Import Error !");
}

// Each sign of the phone (the size indication, the end of its write) gives it 40 s more;
// without one the import is given up, and an automatic import closes its window.
TEST_F(ImportTest, PhoneThatNeverConfirmsIsGivenUp) {
  Make(true);
  ASSERT_TRUE(operation->Start());
  const auto seconds = [this](int n) {
    for (int i = 0; i < n; ++i) operation->OnTimer(AnswerWatch::kTimer);
  };
  seconds(30);
  PhoneWrites(PhoneText());
  seconds(39);
  EXPECT_EQ(operation->outcome(), TransferOutcome::kRunning);
  EXPECT_EQ(link.status().GetWaitPrompt(),
            "40 s at most: waiting for the phone's import confirmation...");
  seconds(1);
  EXPECT_EQ(operation->outcome(), TransferOutcome::kNoAnswer);
  EXPECT_EQ(window.calls, std::vector<std::string>{"close"});
  EXPECT_EQ(ui.messages.back().text,
            "No response from phone! The import was not confirmed within 40 seconds.");
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Online);
}

// A confirmation of 0 for which no settings arrived (the phone's write failed, was refused
// or never came; or it held only status lines) is no success: "Have no Import Data!!", and
// neither the window nor the application-wide settings change.
TEST_F(ImportTest, ImportThatReceivedNoSettingsFails) {
  const struct {
    const char* what;
    bool automatic;
    std::string written;  // what the phone's write left in the buffer; none when empty
    std::vector<std::string> calls;
  } cases[] = {
      {"nothing", false, "", {}},
      {"blank lines", false, "\r\n  \r\n", {}},
      {"status lines only", false, "CurUserProfile=Normal\r\nCurNetworkProfile=Lab (x)\r\n", {}},
      {"nothing, after a login", true, "", {"close"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Make(c.automatic);
    ui.messages.clear();
    window.calls.clear();
    // What an earlier operation left in the buffer is no answer of this import.
    buffer.Assign(PhoneText());
    const PhoneSettings before = window.settings;
    const int user = application.FindParameter("UserProf_Active");
    const std::string applicationBefore = application.CommittedValueText(user);
    ASSERT_TRUE(operation->Start());
    if (!c.written.empty()) PhoneWrites(c.written);
    Confirm("CNF import 0\r\n");
    EXPECT_EQ(operation->outcome(), TransferOutcome::kFailed);
    EXPECT_FALSE(operation->operationDone());
    EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Online);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Have no Import Data!!\n");
    EXPECT_EQ(ui.messages[0].caption, "");
    EXPECT_EQ(window.calls, c.calls);
    EXPECT_TRUE(ui.logEntries.empty());
    const int row = window.settings.FindParameter("Prof1_Name");
    EXPECT_EQ(window.settings.WorkingText(row), before.WorkingText(row));
    EXPECT_EQ(application.CommittedValueText(user), applicationBefore);
  }
}

// The import's boxes open outside the reply's handler, so the replies that come while one
// is open (the keep-alive's) are read at once.
TEST_F(ImportTest, RepliesAreReadWhileTheImportsBoxIsOpen) {
  Make(false);
  ASSERT_TRUE(operation->Start());
  PhoneWrites(PhoneText());
  bool probeAnswered = false;
  ui.whileOpen.push_back([&] {
    stream.sent.clear();
    stream.incoming.push_back("CNF probe\r\n");
    channel.OnSocketEvent(link::kEventRead, 0);
    probeAnswered = Sent("REQ getmac\r\n");
  });
  Confirm("CNF import 0\r\n");
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Import settings is finished."});
  EXPECT_TRUE(probeAnswered);
}

TEST_F(ImportTest, LostLinkEndsTheImport) {
  Make(true);
  ASSERT_TRUE(operation->Start());
  channel.OnSocketEvent(link::kEventClose, 0);
  EXPECT_EQ(operation->outcome(), TransferOutcome::kLinkLost);
  EXPECT_EQ(window.calls, std::vector<std::string>{"close"});

  // A confirmation waiting for its turn when the link goes is dropped.
  window.calls.clear();
  ASSERT_EQ(channel.Connect("127.0.0.1", 5001), 0);
  link.SetLinkState(PhoneLinkState::Online);
  ASSERT_TRUE(operation->Start());
  PhoneWrites(PhoneText());
  Receive("CNF import 0\r\n");
  channel.OnSocketEvent(link::kEventClose, 0);
  EXPECT_FALSE(timers.IsRunning(ImportOperation::kConfirmationTimer));
  operation->OnTimer(ImportOperation::kConfirmationTimer);
  EXPECT_EQ(operation->outcome(), TransferOutcome::kLinkLost);
  EXPECT_EQ(window.calls, std::vector<std::string>{"close"});
}

}  // namespace
}  // namespace mivo::operations
