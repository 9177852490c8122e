/*
 * Tests Change Phone: only an admin login may start it. After the phone confirms the logout, it
 * closes the channel, tells the user to connect another phone and issues the Login command while
 * off-line.
 */
#include "operations/change_phone.h"

#include <gtest/gtest.h>

#include "operations/tests/operation_fixture.h"

namespace mivo::operations {
namespace {

using link::PhoneLinkState;
using testing::OperationFixture;

// The fixture serves as the main window itself. It records how often the Login command is issued,
// and the link state and admin flag at that moment.
struct ChangePhoneTest : OperationFixture, MainWindowCommands {
  void IssueLoginCommand() override {
    ++logins;
    loginState = link.GetLinkState();
    adminFlagAtLogin = link.status().GetAdminLogin();
  }
  ChangePhone change{channel, link, ui, *this};
  int logins = 0;
  PhoneLinkState loginState = PhoneLinkState::Online;
  int adminFlagAtLogin = 0;

  void SetUp() override {
    OperationFixture::SetUp();
    // Phone replies reach the operation only through this forwarding of hints.
    ui.onHint = [this](UpdateHint, const HintArgument& argument) {
      if (const auto* reply = std::get_if<PhoneReply>(&argument)) change.OnPhoneReply(*reply);
    };
  }
};

TEST_F(ChangePhoneTest, UserLoginIsRefusedAndNothingIsSent) {
  link.status().SetAdminLogin(0);
  EXPECT_FALSE(change.Start());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Please log in with Admin privilege."});
  EXPECT_TRUE(stream.sent.empty());
}

TEST_F(ChangePhoneTest, AdminLogsOutClosesAndLogsInToTheNextPhone) {
  link.status().SetAdminLogin(1);
  ASSERT_TRUE(change.Start());
  EXPECT_TRUE(Sent("REQ logout\r\n"));
  EXPECT_EQ(logins, 0);
  Receive("CNF logout\r\n");
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_EQ(MessageTexts().back(), "Please unplug USB cable and connect to another phone.");
  EXPECT_EQ(ui.messages.back().icon, MessageIcon::kInformation);
  EXPECT_EQ(logins, 1);
  EXPECT_EQ(loginState, PhoneLinkState::Offline);
  // The admin flag outlives the close, so the login that follows is the automatic one.
  EXPECT_EQ(adminFlagAtLogin, 1);
}

// A logout confirmation without the button (the Logout window's) changes nothing here.
TEST_F(ChangePhoneTest, PlainLogoutIsLeftAlone) {
  link.status().SetAdminLogin(1);
  Receive("CNF logout\r\n");
  EXPECT_TRUE(channel.IsOpen());
  EXPECT_EQ(logins, 0);
}

}  // namespace
}  // namespace mivo::operations
