/*
 * Drives ConnectOperation over a real link and channel on fake sockets, timers and dialogs. A
 * visit reads the mode, logs in, reads the MAC address and firmware versions and logs out, and the
 * tests check how a refusal, a missing answer or a lost link ends it. Replies are fed as raw bytes
 * and ticks are counted by hand. Each test checks the outcome, failure text, shown messages and
 * sent lines.
 */
#include "operations/connect_operation.h"

#include <gtest/gtest.h>

#include "link/testing/link_fakes.h"
#include "operations/operation_texts.h"

namespace mivo::operations {
namespace {

using namespace link;           // NOLINT: the link's types throughout
using namespace link::testing;  // NOLINT: the fakes

// The link's window notifications, forwarded to the operation as mivo-cli does.
class OperationFrame : public FakeFrame {
 public:
  // The fake records the hint first, then the operation gets it with the link state as it stands
  // at that call.
  void NotifyAllViews(UpdateHint hint, const HintArgument& argument) override {
    FakeFrame::NotifyAllViews(hint, argument);
    // Until SetUp sets the pointers, hints reach only the fake.
    if (operation == nullptr) return;
    DispatchHint(*operation, hint, argument, link->GetLinkState());
  }
  void OpenOrActivateWindow(int commandId) override {
    FakeFrame::OpenOrActivateWindow(commandId);
    if (operation != nullptr) operation->OnWindowOpened(commandId);
  }
  ConnectOperation* operation = nullptr;
  PhoneLink* link = nullptr;
};

// Members are built in declaration order, so this order must stay. The link needs the frame and
// messages, the channel needs the link and every fake, and the operation needs the channel.
struct ConnectFixture : ::testing::Test {
  FakeStream stream;
  FakeTimers timers;
  FakePause pause;
  FakeMessages ui;
  FakeConnectingDialog dialog;
  OperationFrame frame;
  FakeTftpControl tftp;
  SocketErrorReporter reporter{ui};
  PhoneLink link{frame, ui};
  CAsyncClientWnd channel{link, {stream, timers, pause, ui, dialog, frame, tftp, reporter}};
  ConnectOperation operation{channel, link, ui, {true, ""}, 1000};
  int finished = 0;

  void SetUp() override {
    frame.operation = &operation;
    frame.link = &link;
    operation.SetOnFinished([this] { ++finished; });
    // Connect runs the connecting dialog; the fake dialog raises the connect event while it runs,
    // so Connect succeeds.
    dialog.whileRunning = [&] { channel.OnSocketEvent(kEventConnect, 0); };
    ASSERT_EQ(channel.Connect("127.0.0.1", 5001), 0);
  }
  void Receive(const std::string& bytes) {
    // Read events repeat until the fake stream has handed over every queued chunk.
    stream.incoming.push_back(bytes);
    while (!stream.incoming.empty()) channel.OnSocketEvent(kEventRead, 0);
  }
  bool Sent(const std::string& line) const {
    for (const std::string& s : stream.sent) {
      if (s == line) return true;
    }
    return false;
  }
  // The operation's time-outs advance only here; no real timer drives them.
  void Tick(int times) {
    for (int i = 0; i < times; ++i) operation.OnTick();
  }
  // Mode, login and the settimeout the Online state sends.
  void LogIn() {
    Receive("CNF mode 1\r\n");
    ASSERT_TRUE(Sent("REQ login admin qopwix\r\n\r\n"));
    Receive("CNF login 0\r\n");
    ASSERT_EQ(link.GetLinkState(), PhoneLinkState::Online);
    ASSERT_TRUE(Sent("REQ settimeout 5\r\n"));
    Receive("CNF settimeout\r\n");
  }
};

TEST_F(ConnectFixture, VisitLogsInReadsTheIdentityAndLogsOut) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  EXPECT_EQ(operation.outcome(), ConnectOutcome::kRunning);
  Receive("CNF getmac 02:00:00:00:58:37\r\n");
  EXPECT_FALSE(Sent("REQ logout\r\n"));  // the versions are still to come
  Receive("CNF getfirmwareinfo FW:P1 BSP:B2 BOOT:R3\r\n");
  ASSERT_TRUE(Sent("REQ logout\r\n"));
  Receive("CNF logout\r\n");
  EXPECT_EQ(operation.outcome(), ConnectOutcome::kDone);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(operation.identity().mac, "02:00:00:00:58:37");
  EXPECT_EQ(operation.identity().firmware, "P1");
  EXPECT_EQ(operation.identity().bsp, "B2");
  EXPECT_EQ(operation.identity().boot, "R3");
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_EQ(link.status().GetMacAddress(), "");  // cleared by the close, kept by the visit
}

// The phone drops the connection while the error dialog is open: still a refusal.
TEST_F(ConnectFixture, UnknownUserIs900EvenWhenThePhoneClosesDuringTheDialog) {
  Receive("CNF mode 1\r\n");
  // The close is raised from inside the error dialog, so it re-enters while the login reply is
  // being handled. The outcome must still be the refusal, not a lost link.
  ui.whileOpen.push_back([&] { channel.OnSocketEvent(kEventClose, 0); });
  Receive("CNF login 1\r\n");
  EXPECT_EQ(operation.outcome(), ConnectOutcome::kLoginRefused);
  ASSERT_FALSE(ui.shown.empty());
  EXPECT_EQ(ui.shown.front().code, 900);
  EXPECT_EQ(ui.shown.front().caption, "Login");
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_EQ(finished, 1);
}

TEST_F(ConnectFixture, InvalidPasswordIs901) {
  Receive("CNF mode 1\r\n");
  Receive("CNF login 2\r\n");
  EXPECT_EQ(operation.outcome(), ConnectOutcome::kLoginRefused);
  EXPECT_EQ(ui.shown.back().code, 901);
}

// Each refusal in the Login window's words: 900, 901, else "Unknown Login Error !" (also
// for a status that is no number), never the password for every refusal.
struct Refusal {
  const char* reply;
  int code;  // -1: a message box
  const char* text;
};
// Each parameter is one login reply. Every one here differs from 1 and 2, which have their own
// codes, 900 and 901.
class ConnectRefusals : public ConnectFixture, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ConnectRefusals, SayWhatTheLoginWindowSays) {
  Receive("CNF mode 1\r\n");
  Receive(std::string(GetParam().reply) + "\r\n");
  EXPECT_EQ(operation.outcome(), ConnectOutcome::kLoginRefused);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{GetParam().text});
  EXPECT_EQ(ui.shown.back().code, GetParam().code);
  EXPECT_FALSE(channel.IsOpen());
}

// Status 3, status 15 and a status that is no number all get the same message box.
INSTANTIATE_TEST_SUITE_P(Statuses, ConnectRefusals,
                         ::testing::Values(Refusal{"CNF login 3", -1, texts::kUnknownLoginError},
                                           Refusal{"CNF login 15", -1, texts::kUnknownLoginError},
                                           Refusal{"CNF login x", -1, texts::kUnknownLoginError}));

TEST_F(ConnectFixture, BootCodeModeEndsTheVisit) {
  Receive("CNF mode 0\r\n");
  EXPECT_EQ(operation.outcome(), ConnectOutcome::kBootCode);
  EXPECT_EQ(operation.failure(), texts::kBootCodeOnly);
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_FALSE(Sent("REQ login admin qopwix\r\n\r\n"));
}

// An answer that never comes ends the visit as failed, saying which one.
TEST_F(ConnectFixture, MissingAnswersFailWithTheirText) {
  // Nine ticks without the mode reply leave the visit running; the tenth ends it, so the reply
  // limit here is ten ticks.
  Tick(9);
  EXPECT_EQ(operation.outcome(), ConnectOutcome::kRunning);
  Tick(1);
  EXPECT_EQ(operation.outcome(), ConnectOutcome::kFailed);
  EXPECT_EQ(operation.failure(), texts::kNoModeConfirmation);
  EXPECT_FALSE(channel.IsOpen());
}

TEST_F(ConnectFixture, IdentityThatNeverComesIsAFailureNotAnEmptySuccess) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  Receive("CNF getmac 02:00:00:00:58:37\r\n");
  // Only the MAC came. Ten ticks later the missing versions fail the visit rather than leave empty
  // ones in identity().
  Tick(10);
  EXPECT_EQ(operation.outcome(), ConnectOutcome::kFailed);
  EXPECT_EQ(operation.failure(), texts::kNoIdentity);
}

TEST_F(ConnectFixture, LostLinkDuringLoginFails) {
  Receive("CNF mode 1\r\n");
  channel.OnSocketEvent(kEventClose, 0);
  EXPECT_EQ(operation.outcome(), ConnectOutcome::kFailed);
  EXPECT_EQ(operation.failure(), texts::kLinkLost);
  EXPECT_EQ(finished, 1);
}

TEST_F(ConnectFixture, PhoneClosingInsteadOfAnsweringTheLogoutStillCompletes) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  Receive("CNF getmac 02:00:00:00:58:37\r\nCNF getfirmwareinfo FW:P1 BSP:B2 BOOT:R3\r\n");
  channel.OnSocketEvent(kEventClose, 0);
  // The identity was complete, so a close in place of the logout reply still counts as done.
  EXPECT_EQ(operation.outcome(), ConnectOutcome::kDone);
}

}  // namespace
}  // namespace mivo::operations

namespace mivo::operations {
namespace {

// A batch command's work runs between the identity and the logout; no reply time-out
// applies meanwhile, and a lost link ends the visit as failed.
TEST_F(ConnectFixture, WorkRunsWhileLoggedInAndEndsWithTheLogout) {
  int started = 0;
  // With false as the second argument, unlike the boot-code test below, the work starts only after
  // the login and both identity replies.
  operation.SetWork([&] { ++started; }, false);
  ASSERT_NO_FATAL_FAILURE(LogIn());
  Receive("CNF getmac 02:00:00:00:58:37\r\nCNF getfirmwareinfo FW:P1 BSP:B2 BOOT:R3\r\n");
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(operation.InWork());
  EXPECT_FALSE(Sent("REQ logout\r\n"));
  // A hundred ticks, ten times the reply limit seen above, do not end the visit while work runs.
  Tick(100);
  EXPECT_EQ(operation.outcome(), ConnectOutcome::kRunning);
  // Ending the work is what sends the logout.
  operation.EndWork(true);
  ASSERT_TRUE(Sent("REQ logout\r\n"));
  Receive("CNF logout\r\n");
  EXPECT_EQ(operation.outcome(), ConnectOutcome::kDone);
}

TEST_F(ConnectFixture, LostLinkDuringTheWorkFailsTheVisit) {
  operation.SetWork([] {}, false);
  ASSERT_NO_FATAL_FAILURE(LogIn());
  Receive("CNF getmac 02:00:00:00:58:37\r\nCNF getfirmwareinfo FW:P1 BSP:B2 BOOT:R3\r\n");
  channel.OnSocketEvent(kEventClose, 0);
  EXPECT_EQ(operation.outcome(), ConnectOutcome::kFailed);
  EXPECT_EQ(operation.failure(), texts::kLinkLost);
}

TEST_F(ConnectFixture, WorkAllowedInBootCodeRunsWithoutLogin) {
  int started = 0;
  // With true, a boot-code mode reply starts the work at once and no login is sent.
  operation.SetWork([&] { ++started; }, true);
  Receive("CNF mode 0\r\n");
  EXPECT_EQ(started, 1);
  EXPECT_FALSE(Sent("REQ login admin qopwix\r\n\r\n"));
  // Ending the work here ends the visit as done and closes the channel.
  operation.EndWork(false);
  EXPECT_EQ(operation.outcome(), ConnectOutcome::kDone);
  EXPECT_FALSE(channel.IsOpen());
}

}  // namespace
}  // namespace mivo::operations
