/*
 * Tests the command channel CAsyncClientWnd against fakes. A fixture wires it to a fake stream,
 * timers, pause, message box, connecting dialog, frame and TFTP control, and the tests drive it
 * through Connect, OnSocketEvent, OnTimer, SetKeepAlive, SendCommand and Disconnect. Results are
 * read back from what the fakes recorded (sent lines, shown texts, frame hints, timer periods) and
 * from the PhoneLink state. Several tests hook the fakes' callbacks to deliver events while a
 * dialog or a pause is open, as a nested event loop would.
 */
#include "link/command_channel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "link/login_command.h"
#include "link/testing/link_fakes.h"

namespace mivo::link {
namespace {

using namespace testing;  // NOLINT: the fakes

// Members are initialised in declaration order: reporter needs ui, link needs frame and ui, and
// channel takes all of them, so each must stay above its users.
struct ChannelFixture : ::testing::Test {
  FakeStream stream;
  FakeTimers timers;
  FakePause pause;
  FakeMessages ui;
  FakeConnectingDialog dialog;
  FakeFrame frame;
  FakeTftpControl tftp;
  SocketErrorReporter reporter{ui};
  PhoneLink link{frame, ui};
  CAsyncClientWnd channel{link, {stream, timers, pause, ui, dialog, frame, tftp, reporter}};

  // Connects with the connect event delivered while the connecting dialog runs.
  void ConnectToModeQuery() {
    // The connect event is raised from inside the dialog's Run, the only point at which the test
    // gets control while Connect is under way.
    dialog.whileRunning = [&] { channel.OnSocketEvent(kEventConnect, 0); };
    EXPECT_EQ(channel.Connect("127.0.0.1", 5001), 0);
    ASSERT_EQ(link.GetLinkState(), PhoneLinkState::ModeQuery);
    // Clearing the REQ mode line and the hints leaves only what the test itself causes afterwards.
    stream.sent.clear();
    frame.hints.clear();
  }
  void GoOnline() {
    ConnectToModeQuery();
    // Online is set directly on the link, as if the mode answer had been handled, so no CNF mode
    // line is needed.
    link.SetLinkState(PhoneLinkState::Online);
    stream.sent.clear();
    frame.hints.clear();
  }
  void Receive(std::string bytes) {
    // Read events are raised until the fake's queue is empty; one read takes at most one chunk, or
    // part of one if the channel reads less.
    stream.incoming.push_back(std::move(bytes));
    while (!stream.incoming.empty()) channel.OnSocketEvent(kEventRead, 0);
  }
};

TEST_F(ChannelFixture, ConnectRunsTheDialogAndAsksTheMode) {
  dialog.whileRunning = [&] {
    EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Connecting);
    // Timer 12 runs only while the connection is pending, and its ticks move the dialog's
    // progress.
    EXPECT_TRUE(timers.IsRunning(12));
    channel.OnTimer(12);
    channel.OnTimer(12);
    channel.OnTimer(12);
    channel.OnSocketEvent(kEventConnect, 0);
  };
  EXPECT_EQ(channel.Connect("127.0.0.1", 5001), 0);
  EXPECT_EQ(stream.connectedTo, "127.0.0.1:5001");
  EXPECT_EQ(dialog.ends, 1);
  EXPECT_FALSE(timers.IsRunning(12));
  // The three ticks and the connect event must give exactly these positions and percents, ending
  // at position 20 with 100%.
  const std::vector<std::pair<int, std::string>> progress = {
      {0, "0%"}, {0, "0%"}, {1, "5%"}, {2, "10%"}, {20, "100%"}};
  EXPECT_EQ(dialog.progress, progress);
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::ModeQuery);
  EXPECT_EQ(stream.sent, std::vector<std::string>{"REQ mode\r\n"});
}

TEST_F(ChannelFixture, ConnectWithAdminFlagLogsInAgainAndStartsTheServer) {
  // With the admin flag set, a connect goes straight to Online: after a 1200 ms pause it sends
  // settimeout 5 with timer 10 at 5000 ms, logs in again as administrator and starts the TFTP
  // server once.
  link.status().SetAdminLogin(1);
  dialog.whileRunning = [&] { channel.OnSocketEvent(kEventConnect, 0); };
  channel.Connect("127.0.0.1", 5001);
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Online);
  const std::vector<std::string> sent = {"REQ settimeout 5\r\n", "REQ login admin qopwix\r\n\r\n"};
  EXPECT_EQ(stream.sent, sent);
  EXPECT_EQ(pause.pauses, std::vector<int>{1200});
  EXPECT_EQ(timers.running.at(10), 5000);
  EXPECT_EQ(tftp.starts, 1);
}

TEST_F(ChannelFixture, ConnectFailuresAreReported) {
  // An address that is not numeric fails before any socket is opened and shows nothing, yet
  // Connect still returns 0.
  EXPECT_EQ(channel.Connect("not-an-address", 5001), 0);
  EXPECT_EQ(stream.opens, 0);
  EXPECT_TRUE(ui.shown.empty());

  // The next two cases fail at later steps, socket creation and then connect; only the failed
  // connect closes the socket, once.
  stream.openError = 10024;
  EXPECT_EQ(channel.Connect("127.0.0.1", 5001), 0);
  EXPECT_EQ(ui.shown.at(0).text,
            "Windows Socket create failed:\r\n\nNo more sokcet descriptors are available.");

  stream.openError = 0;
  stream.connectResult = 10065;
  EXPECT_EQ(channel.Connect("127.0.0.1", 5001), 0);
  EXPECT_TRUE(ui.shown.at(1).text.starts_with("Asynchronous Windows Socket connection failed:"));
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_EQ(stream.closes, 1);
}

TEST_F(ChannelFixture, ErrorEventsCloseShowTheirMessageAndEndTheDialog) {
  struct Case {
    int error;
    std::string text;
  } const cases[] = {
      {10054, "Connection was aborted."},
      {10061, "Connection was refused."},
      {10050,
       "Asynchronous Windows Socket failure notification:\r\n\nThe network subsystem is down."},
  };
  for (const Case& c : cases) {
    // The fixture is shared across cases, so the shown texts and the end count are reset for each
    // one.
    ui.shown.clear();
    dialog.ends = 0;
    dialog.whileRunning = [&] { channel.OnSocketEvent(kEventConnect, c.error); };
    channel.Connect("127.0.0.1", 5001);
    EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Offline);
    ASSERT_EQ(ui.shown.size(), 1u);
    // The third case's text carries the failure-notification heading, unlike the first two.
    EXPECT_EQ(ui.shown[0].text, c.text);
    EXPECT_EQ(dialog.ends, 1);
  }
}

TEST_F(ChannelFixture, LoginCommandStaysSilentOnSuccessAndComplainsOtherwise) {
  dialog.whileRunning = [&] { channel.OnSocketEvent(kEventConnect, 0); };
  int setups = 0;
  auto setup = [&] { return ++setups, 1; };
  // The first call connects and runs setup once; the second call, already connected, sends only
  // REQ mode and does not run setup again.
  EXPECT_EQ(RunLoginCommand(channel, link, ui, "127.0.0.1", 5001, setup), 1);
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_EQ(setups, 1);
  stream.sent.clear();
  EXPECT_EQ(RunLoginCommand(channel, link, ui, "127.0.0.1", 5001, setup), 1);
  EXPECT_EQ(stream.sent, std::vector<std::string>{"REQ mode\r\n"});
  EXPECT_EQ(setups, 1);

  channel.Disconnect();
  dialog.whileRunning = [&] { channel.OnSocketEvent(kEventConnect, 10061); };
  // A refused connect shows the socket's text, then the command's own failure text, and returns 0.
  EXPECT_EQ(RunLoginCommand(channel, link, ui, "127.0.0.1", 5001, setup), 0);
  EXPECT_EQ(ui.Texts(),
            (std::vector<std::string>{"Connection was refused.", "Phone connection failed!"}));

  ui.shown.clear();
  const int opens = stream.opens;
  // A setup returning 0 stops the command silently, before any socket is opened.
  EXPECT_EQ(RunLoginCommand(channel, link, ui, "127.0.0.1", 5001, [] { return 0; }), 0);
  EXPECT_EQ(stream.opens, opens);
  EXPECT_TRUE(ui.shown.empty());
}

// Each receive case runs whole, byte by byte and split in two at every point.
struct ReceiveCase {
  // Shown in failure messages and, with other characters turned into '_', used as the test name.
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

class ChannelLines : public ChannelFixture, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(ChannelLines, FramesLinesInEveryDeliveryMode) {
  const ReceiveCase& c = GetParam();
  GoOnline();
  std::vector<std::vector<std::string>> deliveries;
  deliveries.push_back({c.bytes});
  std::vector<std::string> bytewise;
  for (char b : c.bytes) bytewise.emplace_back(1, b);
  deliveries.push_back(bytewise);
  // Every split point from 1 to size - 1: the 13-byte "CNF login 0\r\n" gets 12 two-chunk
  // deliveries, 14 in all with the whole and the byte-by-byte runs.
  for (std::size_t at = 1; at < c.bytes.size(); ++at) {
    deliveries.push_back({c.bytes.substr(0, at), c.bytes.substr(at)});
  }
  for (const auto& chunks : deliveries) {
    // Disconnect followed by GoOnline drops any partial line and clears the hints, so each
    // delivery is judged alone.
    channel.Disconnect();
    GoOnline();
    for (const std::string& chunk : chunks) Receive(chunk);
    EXPECT_EQ(frame.Lines(), c.lines) << c.name << " in " << chunks.size() << " chunks";
  }
}

// The cases show that a lone LF and a lone CR each end a line, that an empty line yields nothing,
// and that an unfinished tail is held back.
INSTANTIATE_TEST_SUITE_P(Receiving, ChannelLines,
                         ::testing::Values(ReceiveCase{"one", "CNF login 0\r\n", {"CNF login 0"}},
                                           ReceiveCase{"two with empty line",
                                                       "CNF login 0\r\n\r\nCNF upload 1\r\n",
                                                       {"CNF login 0", "CNF upload 1"}},
                                           ReceiveCase{"bare LF and CR",
                                                       "IND upload a b\nIND upload c d\r",
                                                       {"IND upload a b", "IND upload c d"}},
                                           ReceiveCase{"partial tail kept",
                                                       "CNF import 0\r\nCNF log",
                                                       {"CNF import 0"}}),
                         [](const auto& param) {
                           // Test names may hold only letters, digits and underscores.
                           std::string name = param.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

TEST_F(ChannelFixture, SplitLoginConfirmationIsProcessedOnceWhenComplete) {
  GoOnline();
  Receive("CNF lo");
  // The first half alone yields no line; only the completing chunk delivers it, and only once.
  EXPECT_TRUE(frame.Lines().empty());
  Receive("gin 0\r\n");
  EXPECT_EQ(frame.Lines(), std::vector<std::string>{"CNF login 0"});
}

TEST_F(ChannelFixture, OverlongLinesAreCutAndAFullBufferWithoutLineEndIsDropped) {
  GoOnline();
  // A line of 300 characters before its line end comes out as its first 255.
  Receive(std::string(300, 'a') + "\r\n");
  ASSERT_EQ(frame.Lines().size(), 1u);
  EXPECT_EQ(frame.Lines()[0], std::string(255, 'a'));
  frame.hints.clear();
  // 600 bytes without a line end fill the buffer and are dropped; only the last line is checked,
  // and it arrives intact.
  Receive(std::string(600, 'b'));
  Receive("\r\nCNF logout\r\n");
  const std::vector<std::string> lines = frame.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "CNF logout");
}

TEST_F(ChannelFixture, ModeConfirmationOpensTheMatchingWindow) {
  struct Case {
    const char* line;
    PhoneLinkState state;
    int window;
    const char* prompt;  // the status bar's after the answer
  } const cases[] = {
      {"CNF mode\r\n", PhoneLinkState::BootCodeMode, kCommandUploadFirmware,
       "Boot code mode: waiting for a firmware image..."},
      {"CNF mode 0\r\n", PhoneLinkState::BootCodeMode, kCommandUploadFirmware,
       "Boot code mode: waiting for a firmware image..."},
      {"CNF mode 1\r\n", PhoneLinkState::ModeQuery, kCommandLogin, ""},
  };
  for (const Case& c : cases) {
    ConnectToModeQuery();
    // Until the answer the status bar says what the program waits for.
    EXPECT_EQ(link.status().GetStatusBarPrompt(), "Waiting for the phone's mode answer...");
    EXPECT_EQ(link.status().GetWaitPrompt(), "");  // not late: mivo-cli prints nothing
    frame.opened.clear();
    Receive(c.line);
    EXPECT_EQ(link.GetLinkState(), c.state) << c.line;
    EXPECT_EQ(frame.opened, std::vector<int>{c.window});
    EXPECT_EQ(frame.Lines().size(), 1u);
    EXPECT_EQ(link.status().GetStatusBarPrompt(), c.prompt);
    channel.Disconnect();
    // Disconnect also clears whatever prompt the answer left.
    EXPECT_EQ(link.status().GetStatusBarPrompt(), "");
  }
}

TEST_F(ChannelFixture, ProbeAndSettimeoutConfirmationsAskIdentityAndAreNotPassedOn) {
  GoOnline();
  // The settimeout and probe confirmations each ask for getmac and getfirmwareinfo, which gives
  // four requests, and neither one reaches the frame as a line.
  Receive("CNF settimeout\r\nCNF probe\r\n");
  const std::vector<std::string> sent = {"REQ getmac\r\n", "REQ getfirmwareinfo\r\n",
                                         "REQ getmac\r\n", "REQ getfirmwareinfo\r\n"};
  EXPECT_EQ(stream.sent, sent);
  EXPECT_TRUE(frame.Lines().empty());
  Receive("CNF getmac 00:11:22:33:44:55\r\nCNF getfirmwareinfo FW:1.0 BSP:2.0 BOOT:3.0\r\n");
  EXPECT_EQ(link.status().GetMacAddress(), "00:11:22:33:44:55");
  EXPECT_EQ(link.status().GetFirmwareVersion(), "1.0");
  EXPECT_EQ(link.status().GetBspVersion(), "2.0");
  EXPECT_EQ(link.status().GetBootVersion(), "3.0");
  // Only the two identity replies are passed on as lines.
  EXPECT_EQ(frame.Lines().size(), 2u);
}

TEST_F(ChannelFixture, AnotherMacClosesOnlyInTheBusyGroup) {
  ConnectToModeQuery();
  // In ModeQuery a second, different MAC simply replaces the stored one and shows nothing.
  Receive("CNF getmac AA\r\n");
  Receive("CNF getmac BB\r\n");
  EXPECT_EQ(link.status().GetMacAddress(), "BB");
  EXPECT_TRUE(ui.shown.empty());

  link.SetLinkState(PhoneLinkState::Online);
  Receive("CNF getmac BB\r\n");
  EXPECT_TRUE(channel.IsOpen());
  // Once Online, the same MAC is accepted, but a different one closes the link, shows the
  // phone-change text and clears the stored MAC.
  Receive("CNF getmac CC\r\n");
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Offline);
  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{"Phone has changed, please log in to the new phone !"});
  EXPECT_EQ(link.status().GetMacAddress(), "");
}

TEST_F(ChannelFixture, KeepAliveToleratesThreeMissedTicksAndClosesOnTheFourth) {
  GoOnline();
  channel.SetKeepAlive(0);
  stream.sent.clear();
  // With period 0 the first tick sends the probe; three more unanswered ticks are tolerated, and
  // the fifth tick in all closes, stops timer 10 and shows ERR 305.
  channel.OnTimer(10);
  EXPECT_EQ(stream.sent, std::vector<std::string>{"REQ probe\r\n"});
  for (int tick = 0; tick < 3; ++tick) channel.OnTimer(10);
  EXPECT_TRUE(channel.IsOpen());
  EXPECT_TRUE(ui.shown.empty());
  channel.OnTimer(10);
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_FALSE(timers.IsRunning(10));
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"ERR 305"});
}

// While a probe goes unanswered the user is told what the program waits for and how long
// it still waits; the answer, or the close, ends the prompt.
TEST_F(ChannelFixture, UnansweredProbeIsToldWithTheTimeLeft) {
  for (const int longPeriod : {0, 1}) {
    SCOPED_TRACE(longPeriod);
    GoOnline();
    channel.SetKeepAlive(longPeriod);
    // Period 0 uses 5 s and period 1 uses 10 s, as settimeout 5 and 10 say; the prompt counts left
    // × seconds, so 15, 10 and 5 s for period 0.
    const int seconds = longPeriod != 0 ? 10 : 5;
    channel.OnTimer(10);  // the probe
    EXPECT_EQ(link.status().GetWaitPrompt(), "");
    for (int left = 3; left >= 1; --left) {
      const int redraws = frame.redraws;
      channel.OnTimer(10);
      EXPECT_EQ(link.status().GetWaitPrompt(),
                "No response from phone! Closing in " + std::to_string(left * seconds) + " s...");
      EXPECT_GT(frame.redraws, redraws);
    }
    // The short period ends with an answer and the long one with a fourth unanswered tick; either
    // way the prompt is cleared.
    if (longPeriod == 0) {
      Receive("CNF probe\r\n");
      EXPECT_EQ(link.status().GetWaitPrompt(), "");
      channel.Disconnect();
    } else {
      channel.OnTimer(10);
      EXPECT_FALSE(channel.IsOpen());
      EXPECT_EQ(link.status().GetWaitPrompt(), "");
    }
  }
}

TEST_F(ChannelFixture, AnsweredProbeRearmsTheKeepAlive) {
  GoOnline();
  channel.SetKeepAlive(1);
  EXPECT_EQ(timers.running.at(10), 10000);
  EXPECT_EQ(stream.sent.at(0), "REQ settimeout 10\r\n");
  // Each round's three ticks stay within the tolerance, and the probe answer resets the count, so
  // five rounds keep the channel open.
  for (int round = 0; round < 5; ++round) {
    channel.OnTimer(10);
    channel.OnTimer(10);
    channel.OnTimer(10);
    Receive("CNF probe\r\n");
  }
  EXPECT_TRUE(channel.IsOpen());
}

TEST_F(ChannelFixture, KeepAliveErrorDialogIsNotStacked) {
  GoOnline();
  channel.SetKeepAlive(0);
  channel.OnTimer(10);
  for (int tick = 0; tick < 3; ++tick) channel.OnTimer(10);
  // While the 305 dialog is open the user reconnects and the keep-alive runs out again.
  ui.whileOpen.push_back([&] {
    dialog.whileRunning = [&] { channel.OnSocketEvent(kEventConnect, 0); };
    channel.Connect("127.0.0.1", 5001);
    link.SetLinkState(PhoneLinkState::Online);
    for (int tick = 0; tick < 5; ++tick) channel.OnTimer(10);
  });
  // This fifth tick closes the link and opens the 305 dialog; inside it the queued callback
  // reconnects and lets five more ticks run out, which must not open a second dialog.
  channel.OnTimer(10);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"ERR 305"});
}

TEST_F(ChannelFixture, CloseEventShows305OnlyInTheBusyGroup) {
  ConnectToModeQuery();
  channel.OnSocketEvent(kEventClose, 0);
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Offline);
  GoOnline();
  channel.OnSocketEvent(kEventClose, 0);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"ERR 305"});
  // An event code the channel does not know is reported with its decimal value, 0x40 as 64.
  channel.OnSocketEvent(0x40, 0);
  EXPECT_EQ(ui.shown.back().text, "Unknown event recieved: 64.");
}

TEST_F(ChannelFixture, DisconnectResetsEverythingAndIsHarmlessWhenClosed) {
  GoOnline();
  channel.SetKeepAlive(0);
  link.status().SetAdminLogin(1);
  link.status().SetChangePhone(1);
  // Fills in the identity and leaves "CNF log" as an unfinished line, so the checks below show
  // that Disconnect clears both.
  Receive("CNF getmac AA\r\nCNF getfirmwareinfo FW:1 BSP:2 BOOT:3\r\nCNF log");
  channel.Disconnect();
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Offline);
  EXPECT_EQ(link.status().GetAdminLogin(), 0);
  EXPECT_EQ(link.status().GetChangePhone(), 0);
  EXPECT_EQ(link.status().GetMacAddress(), "");
  EXPECT_EQ(link.status().GetFirmwareVersion(), "");
  EXPECT_FALSE(timers.IsRunning(10));
  EXPECT_EQ(tftp.stops, 1);
  EXPECT_EQ(stream.closes, 1);

  // A second Disconnect closes nothing and stops no server again.
  channel.Disconnect();
  EXPECT_EQ(stream.closes, 1);
  EXPECT_EQ(tftp.stops, 1);
  // The partial line of the old connection is gone.
  GoOnline();
  // Had the old "CNF log" survived, this chunk would have completed it into "CNF login 0".
  Receive("in 0\r\n");
  EXPECT_EQ(frame.Lines(), std::vector<std::string>{"in 0"});
}

// Disconnect's order: the socket closes before the state turns Offline (so the views'
// hooks find the channel closed), the views still see the phone's identity with hint 5,
// then the status bar, the TFTP server and the current settings window follow.
TEST(ChannelDisconnect, RunsItsStepsInOrder) {
  class OrderFrame : public FakeFrame {
   public:
    std::vector<std::string>* steps = nullptr;
    PhoneLink* link = nullptr;
    FakeStream* stream = nullptr;
    // Records only the link-state hint, together with the close count and the MAC at that moment,
    // to show the socket is already closed and the identity still set.
    void NotifyAllViews(UpdateHint hint, const HintArgument&) override {
      if (hint != UpdateHint::kLinkStateChanged) return;
      steps->push_back("hint5 closes=" + std::to_string(stream->closes) +
                       " mac=" + link->status().GetMacAddress());
    }
    void RedrawStatusBar() override { steps->push_back("redraw"); }
    void RefreshCurrentSettingsWindow() override { steps->push_back("refresh"); }
  };
  class OrderTftp : public FakeTftpControl {
   public:
    std::vector<std::string>* steps = nullptr;
    void StopTftpServer() override { steps->push_back("stop tftp"); }
  };
  std::vector<std::string> steps;
  FakeStream stream;
  FakeTimers timers;
  FakePause pause;
  FakeMessages ui;
  FakeConnectingDialog dialog;
  OrderFrame frame;
  OrderTftp tftp;
  tftp.steps = &steps;
  SocketErrorReporter reporter(ui);
  PhoneLink link(frame, ui);
  frame.steps = &steps;
  frame.link = &link;
  frame.stream = &stream;
  CAsyncClientWnd channel(link, {stream, timers, pause, ui, dialog, frame, tftp, reporter});
  dialog.whileRunning = [&] { channel.OnSocketEvent(kEventConnect, 0); };
  channel.Connect("127.0.0.1", 5001);
  link.status().SetMacAddress("AA");
  steps.clear();
  channel.Disconnect();
  // A redraw comes before the hint as well as after it; the list fixes the order of all five
  // steps.
  const std::vector<std::string> expected = {"redraw", "hint5 closes=1 mac=AA", "redraw",
                                             "stop tftp", "refresh"};
  EXPECT_EQ(steps, expected);
}

TEST_F(ChannelFixture, SendCommandFailures) {
  // Before any connection nothing is sent and nothing is shown.
  EXPECT_EQ(channel.SendCommand("REQ", "mode"), 0);
  EXPECT_TRUE(ui.shown.empty());
  GoOnline();
  // The first send fails with the would-block text and the second with the reset text; both return
  // 0.
  stream.sendErrors = {10035, 10054};
  EXPECT_EQ(channel.SendCommand("REQ", "mode"), 0);
  EXPECT_EQ(channel.SendCommand("REQ", "mode"), 0);
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{
                            "Send data to Phone via Windows Socket would block, try again later.",
                            "\r\n\nConnection reset by phone."}));
  // A 260-character argument is refused and nothing is sent.
  EXPECT_EQ(channel.SendCommand("REQ", "upload", std::string(260, 'x')), 0);
  EXPECT_EQ(channel.SendCommand("REQ", "upload", "C:\\PhoneCNF.txt"), 1);
  EXPECT_EQ(stream.sent.back(), "REQ upload C:\\PhoneCNF.txt\r\n");
  // A line break inside a text would make a second request of it: nothing goes out.
  const std::size_t sent = stream.sent.size();
  EXPECT_EQ(channel.SendCommand("REQ", "upload", "a.txt\r\nREQ FactoryDefault"), 0);
  EXPECT_EQ(channel.SendCommand("REQ", "login", "user pw\r\nREQ FactoryDefault\r\n"), 0);
  // A tab counts as a control character too.
  EXPECT_EQ(channel.SendCommand("REQ", "fwupgrade", "p006.bin\t"), 0);
  EXPECT_EQ(stream.sent.size(), sent);
  EXPECT_EQ(channel.SendCommand("REQ", "login", "user pw\r\n"), 1);
  // The login argument carries its own CR LF, so the line ends with two.
  EXPECT_EQ(stream.sent.back(), "REQ login user pw\r\n\r\n");
}

// A failed read or a closed peer is only shown: the connection stays as it is and later
// lines are still read.
TEST_F(ChannelFixture, ReceiveFailuresShowTheirMessage) {
  GoOnline();
  // The first read fails with an error code and the second reports a closed peer (no bytes, no
  // error); both are only shown.
  stream.receiveOutcomes = {{0, 10050}, {0, 0}};
  channel.OnSocketEvent(kEventRead, 0);
  channel.OnSocketEvent(kEventRead, 0);
  EXPECT_EQ(ui.Texts(),
            (std::vector<std::string>{
                "Windows Socket receives data error:\r\n\nThe network subsystem is down.",
                "Connection closed unexpectedly during receiving data."}));
  // Only the closed-peer message carries the Warning caption.
  EXPECT_EQ(ui.shown.at(1).caption, "Warning");
  EXPECT_TRUE(channel.IsOpen());
  Receive("CNF login 0\r\n");
  EXPECT_EQ(frame.Lines(), std::vector<std::string>{"CNF login 0"});
}

// A read event that crossed the close (queued before it) finds nothing to read and says
// nothing: there is no socket error to report.
TEST_F(ChannelFixture, ReadEventAfterTheCloseIsIgnored) {
  GoOnline();
  channel.Disconnect();
  ui.shown.clear();
  // After Disconnect the fake answers the read with an error, which the channel must not show.
  stream.receiveOutcomes = {{0, 10057}};
  channel.OnSocketEvent(kEventRead, 0);
  EXPECT_TRUE(ui.shown.empty());
  EXPECT_TRUE(frame.Lines().empty());
}

// A dialog opened for one line runs a nested event loop that delivers the next read: the
// lines held behind that line and the new ones are handled inside it, once each and in
// the order they came.
TEST_F(ChannelFixture, ReadDuringADialogIsHandledInsideItInOrder) {
  GoOnline();
  std::vector<std::string> seenInside;
  // When the frame gets "CNF login 0", the hook queues a new line and raises a read while that
  // line is still being handled.
  frame.onHint = [&](const FakeFrame::Hint& hint) {
    if (hint.hint == UpdateHint::kPhoneReply && hint.line == "CNF login 0") {
      stream.incoming.push_back("CNF import 0\r\n");
      channel.OnSocketEvent(kEventRead, 0);
      seenInside = frame.Lines();
    }
  };
  Receive("CNF login 0\r\nCNF upload 0\r\n");
  const std::vector<std::string> lines = {"CNF login 0", "CNF upload 0", "CNF import 0"};
  // Inside the nested read, the held "CNF upload 0" comes before the new "CNF import 0", and the
  // outer call passes neither on a second time.
  EXPECT_EQ(seenInside, lines);
  EXPECT_EQ(frame.Lines(), lines);
}

// A box opened while a reply is handled stays open for many keep-alive periods: the probes
// go out on each tick and their confirmations, read inside the box, keep the link up. A
// line cut in two across the box's reads is one line.
TEST_F(ChannelFixture, KeepAliveGoesOnWhileABoxOpenedForAReplyIsOpen) {
  GoOnline();
  channel.SetKeepAlive(0);
  stream.sent.clear();
  int ticksInside = 0;
  frame.onHint = [&](const FakeFrame::Hint& hint) {
    if (hint.hint != UpdateHint::kPhoneReply || hint.line != "CNF upload 0") return;
    // Twelve keep-alive ticks run while the upload reply is still being handled; each probe's
    // answer arrives split over two reads, with a getmac reply behind it.
    for (int tick = 0; tick < 12 && channel.IsOpen(); ++tick) {
      channel.OnTimer(CAsyncClientWnd::kKeepAliveTimer);
      ++ticksInside;
      if (stream.sent.empty() || stream.sent.back() != "REQ probe\r\n") continue;
      stream.incoming.push_back("CNF pro");
      channel.OnSocketEvent(kEventRead, 0);
      stream.incoming.push_back("be\r\nCNF getmac 02:00:00:00:58:37\r\n");
      channel.OnSocketEvent(kEventRead, 0);
    }
  };
  stream.incoming.push_back("CNF upload 0\r\n");
  channel.OnSocketEvent(kEventRead, 0);
  EXPECT_EQ(ticksInside, 12);
  EXPECT_TRUE(channel.IsOpen());
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Online);
  EXPECT_TRUE(ui.shown.empty());
  const auto probes = std::count(stream.sent.begin(), stream.sent.end(), "REQ probe\r\n");
  EXPECT_EQ(probes, 12);
  // Each probe answer leads to one getmac request, and the unchanged MAC keeps the link open.
  EXPECT_EQ(std::count(stream.sent.begin(), stream.sent.end(), "REQ getmac\r\n"), probes);
  EXPECT_EQ(link.status().GetMacAddress(), "02:00:00:00:58:37");
}

// The keep-alive pause runs a nested loop: the settimeout reply and a keep-alive tick can
// arrive before it returns. The reply is handled at once, the tick finds no keep-alive
// running yet, and the keep-alive starts after the pause.
TEST_F(ChannelFixture, ReplyAndTickDuringTheKeepAlivePauseAreHandledOnce) {
  GoOnline();
  pause.whilePaused.push_back([&] {
    Receive("CNF settimeout\r\n");
    channel.OnTimer(CAsyncClientWnd::kKeepAliveTimer);
  });
  channel.SetKeepAlive(0);
  // settimeout goes out before the pause; the confirmation handled inside the pause adds the two
  // identity requests, and the tick inside it sends no probe.
  EXPECT_EQ(stream.sent, (std::vector<std::string>{"REQ settimeout 5\r\n", "REQ getmac\r\n",
                                                   "REQ getfirmwareinfo\r\n"}));
  // The keep-alive timer starts only after the pause, at 5000 ms for period 0.
  EXPECT_EQ(timers.running[CAsyncClientWnd::kKeepAliveTimer], 5000);
  channel.OnTimer(CAsyncClientWnd::kKeepAliveTimer);
  EXPECT_EQ(stream.sent.back(), "REQ probe\r\n");
}

// A close arriving during the pause leaves no keep-alive timer behind.
TEST_F(ChannelFixture, CloseDuringTheKeepAlivePauseStartsNoTimer) {
  GoOnline();
  // The close is delivered while SetKeepAlive is in its pause.
  pause.whilePaused.push_back([&] { channel.OnSocketEvent(kEventClose, 0); });
  channel.SetKeepAlive(1);
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_FALSE(timers.IsRunning(CAsyncClientWnd::kKeepAliveTimer));
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Offline);
}

}  // namespace
}  // namespace mivo::link
