/*
 * Checks how PhoneLink turns state changes and readiness checks into calls on fake ports: a
 * keep-alive that records its periods, a frame that records hints, posted commands, opened windows
 * and redraws, and a message sink that records what is shown. LinkFixture builds one link per test
 * and attaches the recording keep-alive before each test runs. Force puts the link in a state and
 * then erases that change's own side effects, so each table case sees only what the call under
 * test does.
 */
#include "link/phone_link_status.h"

#include <gtest/gtest.h>

#include "link/testing/link_fakes.h"

namespace mivo::link {
namespace {

using testing::FakeFrame;
using testing::FakeMessages;

// Keeps every period passed to SetKeepAlive, in call order, so a test can see both the value and
// how often it was set.
class RecordingKeepAlive : public KeepAlivePort {
 public:
  void SetKeepAlive(int longPeriod) override { calls.push_back(longPeriod); }
  std::vector<int> calls;
};

struct LinkFixture : ::testing::Test {
  FakeFrame frame;
  FakeMessages ui;
  // Declared after frame and ui: members are built in declaration order, so the link's references
  // point at fakes that already exist.
  PhoneLink link{frame, ui};
  RecordingKeepAlive keepAlive;
  void SetUp() override { link.AttachKeepAlive(&keepAlive); }
  // Clears hints, posted commands and keep-alive calls but not ui.shown or frame.opened;
  // CheckPhoneReadyFollowsTheState clears those two itself.
  void Force(PhoneLinkState state) {
    link.SetLinkState(state);
    frame.hints.clear();
    frame.posted.clear();
    keepAlive.calls.clear();
  }
};

// Going Online sets the keep-alive once with 0 and posts nothing. Going Offline adds no keep-alive
// call, posts exactly one upload-firmware command, and its hint is the second of the two recorded.
TEST_F(LinkFixture, SetLinkStateStartsKeepAliveOnlineAndResetsFirmwareWindowsOffline) {
  link.SetLinkState(PhoneLinkState::Online);
  EXPECT_EQ(keepAlive.calls, std::vector<int>{0});
  EXPECT_TRUE(frame.posted.empty());
  link.SetLinkState(PhoneLinkState::Offline);
  EXPECT_EQ(keepAlive.calls.size(), 1u);
  ASSERT_EQ(frame.posted.size(), 1u);
  EXPECT_EQ(frame.posted[0], std::make_pair(kCommandUploadFirmware, 2029));
  ASSERT_EQ(frame.hints.size(), 2u);
  EXPECT_EQ(frame.hints[1].hint, UpdateHint::kLinkStateChanged);
}

// With viewsExist false the call is ignored completely: the state stays at its initial Offline,
// and no keep-alive call or hint is recorded.
TEST_F(LinkFixture, SetLinkStateDoesNothingBeforeTheViewListExists) {
  frame.viewsExist = false;
  link.SetLinkState(PhoneLinkState::Online);
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Offline);
  EXPECT_TRUE(keepAlive.calls.empty());
  EXPECT_TRUE(frame.hints.empty());
}

// The hook runs inside SetLinkState, so a nested SetLinkState from it must leave its own state as
// the final one.
TEST_F(LinkFixture, HookMayChangeTheStateAgain) {
  frame.onHint = [&](const FakeFrame::Hint&) {
    if (link.GetLinkState() == PhoneLinkState::Closing) link.SetLinkState(PhoneLinkState::Offline);
  };
  link.SetLinkState(PhoneLinkState::Closing);
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Offline);
}

// Closing maps to the same flags and text as Offline. The busy group is BootCodeMode, Online,
// ImportReceiving and FirmwareUpgrading.
TEST(PhoneLinkStateRules, BusyGroupEnablingAndIndicator) {
  struct Case {
    PhoneLinkState state;
    bool busy, login, logout;
    const char* text;
  } const cases[] = {
      {PhoneLinkState::Offline, false, true, false, "Off-Line"},
      {PhoneLinkState::Connecting, false, false, false, "Connecting..."},
      {PhoneLinkState::ModeQuery, false, true, false, "Connecting..."},
      {PhoneLinkState::BootCodeMode, true, true, false, "Boot Code"},
      {PhoneLinkState::Online, true, false, true, "On-Line"},
      {PhoneLinkState::Closing, false, true, false, "Off-Line"},
      {PhoneLinkState::ImportReceiving, true, false, true, "Connecting..."},
      {PhoneLinkState::FirmwareUpgrading, true, false, true, "Connecting..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    EXPECT_EQ(IsBusyGroup(c.state), c.busy);
    EXPECT_EQ(IsLoginEnabled(c.state), c.login);
    EXPECT_EQ(IsLogoutEnabled(c.state), c.logout);
    EXPECT_EQ(LineStatusFor(c.state).text, c.text);
  }
  EXPECT_EQ(LineStatusFor(PhoneLinkState::BootCodeMode).red, 255);
  EXPECT_EQ(LineStatusFor(PhoneLinkState::BootCodeMode).green, 0);
}

// The keep-alive's wait is told before an operation's; each is cleared by its own source,
// and a change redraws the status bar.
TEST_F(LinkFixture, WaitPromptsByPriority) {
  // Only real changes are counted: the two differing prompts add 2 redraws, and repeating the same
  // text adds none.
  const int redraws = frame.redraws;
  link.SetWaitPrompt(WaitSource::kOperation, "confirmation late");
  EXPECT_EQ(link.status().GetWaitPrompt(), "confirmation late");
  link.SetWaitPrompt(WaitSource::kKeepAlive, "probe unanswered");
  EXPECT_EQ(link.status().GetWaitPrompt(), "probe unanswered");
  link.SetWaitPrompt(WaitSource::kKeepAlive, "probe unanswered");  // no change, no redraw
  EXPECT_EQ(frame.redraws, redraws + 2);
  link.SetWaitPrompt(WaitSource::kKeepAlive, "");
  EXPECT_EQ(link.status().GetWaitPrompt(), "confirmation late");
  link.SetWaitPrompt(WaitSource::kOperation, "");
  EXPECT_EQ(link.status().GetWaitPrompt(), "");
  // The mode answer awaited and boot code mode are told in the status bar only, after
  // any late wait.
  link.SetWaitPrompt(WaitSource::kMode, "mode asked");
  EXPECT_EQ(link.status().GetWaitPrompt(), "");
  EXPECT_EQ(link.status().GetStatusBarPrompt(), "mode asked");
  link.SetWaitPrompt(WaitSource::kMode, "");
  EXPECT_EQ(link.status().GetStatusBarPrompt(), "");
  // The boot-code text is shown only while no wait prompt is set; a keep-alive wait set afterwards
  // replaces it in the status bar.
  link.SetLinkState(PhoneLinkState::BootCodeMode);
  EXPECT_EQ(link.status().GetStatusBarPrompt(), "Boot code mode: waiting for a firmware image...");
  link.SetWaitPrompt(WaitSource::kKeepAlive, "probe unanswered");
  EXPECT_EQ(link.status().GetStatusBarPrompt(), "probe unanswered");
}

TEST_F(LinkFixture, CheckPhoneReadyFollowsTheState) {
  struct Case {
    PhoneLinkState state;
    int command;
    int active;
    int result;
    const char* message;  // nullptr: no message
    bool firmwareWindowOpened;
  } const cases[] = {
      {PhoneLinkState::Online, 0, 0, 1, nullptr, false},
      {PhoneLinkState::BootCodeMode, kCommandUploadFirmware, 0, 1, nullptr, false},
      {PhoneLinkState::BootCodeMode, 32790, 32790, 0, nullptr, true},
      {PhoneLinkState::Offline, 0, 0, 0, "Please login first !", false},
      {PhoneLinkState::ModeQuery, 32790, 0, 0, "Please login first !", false},
      {PhoneLinkState::ExportSending, 0, 32790, 0,
       "Phone Status : Connection is busy please try again later...", false},
      {PhoneLinkState::ExportSending, 32790, 32790, 0,
       "Phone Status : Connection is busy please try again later...", false},
      {PhoneLinkState::ExportSending, kCommandUploadFirmware, 32790, 0, nullptr, false},
      {PhoneLinkState::Connecting, kCommandUploadFirmware, 32790, 0, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    Force(c.state);
    ui.shown.clear();
    frame.opened.clear();
    // Set after Force so that each case runs with its own active command. For example,
    // BootCodeMode with command 32790 and active 32790 returns 0 and opens a window.
    frame.activeCommand = c.active;
    EXPECT_EQ(link.CheckPhoneReady(c.command), c.result);
    if (c.message == nullptr) {
      EXPECT_TRUE(ui.shown.empty());
    } else {
      ASSERT_EQ(ui.shown.size(), 1u);
      EXPECT_EQ(ui.shown[0].text, c.message);
    }
    EXPECT_EQ(!frame.opened.empty(), c.firmwareWindowOpened);
  }
  // The busy refusal is shown with the information icon, not as a warning.
  Force(PhoneLinkState::ExportSending);
  ui.shown.clear();
  link.CheckPhoneReady(0);
  EXPECT_EQ(ui.shown.at(0).icon, MessageIcon::kInformation);
}

}  // namespace
}  // namespace mivo::link
