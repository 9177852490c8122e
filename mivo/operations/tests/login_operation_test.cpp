#include "operations/login_operation.h"

#include <gtest/gtest.h>

#include "link/testing/link_fakes.h"
#include "operations/operation_texts.h"

namespace mivo::operations {
namespace {

using namespace link;           // NOLINT: the link's types throughout
using namespace link::testing;  // NOLINT: the fakes

class FakeHost : public LoginHost {
 public:
  int CheckAdminPassword(std::string_view password) override {
    checked.emplace_back(password);
    if (password == "tarbu") return 1;
    ui->ErrorDialog(901, "Login", "");
    return 0;
  }
  void CloseLoginWindow() override { ++closes; }
  void StartAutomaticImport() override { ++imports; }

  FakeMessages* ui = nullptr;
  std::vector<std::string> checked;
  int closes = 0;
  int imports = 0;
};

class ScriptedTftp : public FakeTftpControl {
 public:
  bool StartTftpServer() override {
    FakeTftpControl::StartTftpServer();
    return starts_ok;
  }
  bool starts_ok = true;
};

// The channel connected to a fake phone that asked for the mode; the link's hints reach
// the operation as they reach the Login window.
struct LoginFixture : ::testing::Test {
  FakeStream stream;
  FakeTimers timers;
  FakePause pause;
  FakeMessages ui;
  FakeConnectingDialog dialog;
  FakeFrame frame;
  ScriptedTftp tftp;
  FakeHost host;
  SocketErrorReporter reporter{ui};
  PhoneLink link{frame, ui};
  CAsyncClientWnd channel{link, {stream, timers, pause, ui, dialog, frame, tftp, reporter}};
  LoginOperation operation{{channel, link, tftp, ui, frame, host}};

  void SetUp() override {
    host.ui = &ui;
    frame.onHint = [this](const FakeFrame::Hint& hint) {
      if (hint.hint == UpdateHint::kPhoneReply) operation.OnPhoneReply(hint.line);
      if (hint.hint == UpdateHint::kLinkStateChanged) operation.OnLinkStateChanged();
    };
    dialog.whileRunning = [&] { channel.OnSocketEvent(kEventConnect, 0); };
    ASSERT_EQ(channel.Connect("127.0.0.1", 5001), 0);
    Receive("CNF mode 1\r\n");
    ASSERT_EQ(link.GetLinkState(), PhoneLinkState::ModeQuery);
    stream.sent.clear();
  }
  void Receive(const std::string& bytes) {
    stream.incoming.push_back(bytes);
    while (!stream.incoming.empty()) channel.OnSocketEvent(kEventRead, 0);
  }
  std::vector<std::string> LoginLines() const {
    std::vector<std::string> lines;
    for (const std::string& s : stream.sent) {
      if (s.starts_with("REQ login")) lines.push_back(s);
    }
    return lines;
  }
};

// What goes to the phone for each role and typed text: the Admin role is checked against
// the stored digest first and then always uses the phone's own account.
TEST_F(LoginFixture, OkSendsTheLoginOfTheRole) {
  struct Case {
    LoginRole role;
    std::string typed;
    std::vector<std::string> sent;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {LoginRole::kAdmin, "tarbu", {"REQ login admin qopwix\r\n\r\n"}, {}},
      {LoginRole::kAdmin, "qopwix", {}, {"ERR 901"}},
      {LoginRole::kAdmin, "", {}, {"ERR 901"}},
      {LoginRole::kUser, " my pass ", {"REQ login user  my pass \r\n\r\n"}, {}},
      {LoginRole::kUser, "", {"REQ login user \r\n\r\n"}, {}},
      // A line break would make a request of its own of the rest.
      {LoginRole::kUser,
       "pw\r\nREQ FactoryDefault",
       {},
       {std::string(texts::kPasswordHasControlCharacter)}},
      {LoginRole::kUser, "tab\there", {}, {std::string(texts::kPasswordHasControlCharacter)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    stream.sent.clear();
    ui.shown.clear();
    operation.OnOk(c.role, c.typed);
    EXPECT_EQ(LoginLines(), c.sent);
    EXPECT_EQ(ui.Texts(), c.shown);
    EXPECT_EQ(host.closes, 0);
    EXPECT_EQ(link.GetLinkState(), PhoneLinkState::ModeQuery);
  }
}

// The confirmation's status: 0 goes Online with the server running and the flag of the
// role sent; the errors leave the window open in ModeQuery for another try.
TEST_F(LoginFixture, ConfirmationStatuses) {
  struct Case {
    LoginRole role;
    std::string reply;
    PhoneLinkState state;
    std::vector<std::string> shown;
    int adminFlag;
    int closes;
    int imports;
  };
  const Case cases[] = {
      {LoginRole::kUser, "CNF login 1", PhoneLinkState::ModeQuery, {"ERR 900"}, 0, 0, 0},
      {LoginRole::kAdmin, "CNF login 2", PhoneLinkState::ModeQuery, {"ERR 901"}, 0, 0, 0},
      {LoginRole::kUser,
       "CNF login 7",
       PhoneLinkState::ModeQuery,
       {texts::kUnknownLoginError},
       0,
       0,
       0},
      // No status, or one that is no number, is no success.
      {LoginRole::kUser,
       "CNF login",
       PhoneLinkState::ModeQuery,
       {texts::kUnknownLoginError},
       0,
       0,
       0},
      {LoginRole::kUser,
       "CNF login ok",
       PhoneLinkState::ModeQuery,
       {texts::kUnknownLoginError},
       0,
       0,
       0},
      // The retry that succeeds ends the table.
      {LoginRole::kAdmin, "CNF login 0", PhoneLinkState::Online, {texts::kOnLineMode}, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    ui.shown.clear();
    host.closes = host.imports = 0;
    operation.OnOk(c.role, "tarbu");
    ui.shown.clear();
    const int redraws = frame.redraws;
    Receive(c.reply + "\r\n");
    EXPECT_EQ(link.GetLinkState(), c.state);
    EXPECT_EQ(ui.Texts(), c.shown);
    EXPECT_EQ(link.status().GetAdminLogin(), c.adminFlag);
    EXPECT_EQ(host.closes, c.closes);
    EXPECT_EQ(host.imports, c.imports);
    EXPECT_GT(frame.redraws, redraws);
    EXPECT_FALSE(operation.PendingRole().has_value());
    EXPECT_EQ(tftp.starts, c.state == PhoneLinkState::Online ? 1 : 0);
  }
}

// A confirmation that answers no login of this window (a second reply, a stray line)
// changes nothing: no role is known for it.
TEST_F(LoginFixture, ConfirmationWithoutALoginSentIsIgnored) {
  Receive("CNF login 0\r\n");
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::ModeQuery);
  EXPECT_EQ(tftp.starts, 0);
  EXPECT_TRUE(ui.shown.empty());
  operation.OnOk(LoginRole::kUser, "x");
  Receive("CNF login 2\r\nCNF login 0\r\n");
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::ModeQuery);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"ERR 901"});
}

TEST_F(LoginFixture, ServerThatDoesNotStartEndsTheConnection) {
  tftp.starts_ok = false;
  operation.OnOk(LoginRole::kAdmin, "tarbu");
  Receive("CNF login 0\r\n");
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Offline);
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{texts::kOffLineMode});
  EXPECT_EQ(link.status().GetAdminLogin(), 0);
  EXPECT_GE(host.closes, 1);
  EXPECT_EQ(host.imports, 0);
}

// The phone closes while Online's keep-alive pause runs: the window closes itself, no
// "On-Line Mode", no admin flag, no import.
TEST_F(LoginFixture, LinkLostWhileGoingOnline) {
  pause.whilePaused.push_back([&] { channel.OnSocketEvent(kEventClose, 0); });
  operation.OnOk(LoginRole::kAdmin, "tarbu");
  Receive("CNF login 0\r\n");
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Offline);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"ERR 305"});
  EXPECT_EQ(link.status().GetAdminLogin(), 0);
  EXPECT_GE(host.closes, 1);
  EXPECT_EQ(host.imports, 0);
}

TEST_F(LoginFixture, CancelAndOkByState) {
  struct Case {
    PhoneLinkState state;
    bool ok;  // else Cancel
    std::vector<std::string> shown;
    bool closes;
  };
  const Case cases[] = {
      {PhoneLinkState::Connecting, true, {texts::kConnectingPleaseWait}, false},
      {PhoneLinkState::Connecting, false, {texts::kConnectingPleaseWait}, false},
      {PhoneLinkState::BootCodeMode, true, {}, false},
      {PhoneLinkState::ModeQuery, false, {texts::kOffLineMode}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.state));
    ui.shown.clear();
    host.closes = 0;
    link.SetLinkState(c.state);
    if (c.ok)
      operation.OnOk(LoginRole::kUser, "x");
    else
      operation.OnCancel();
    EXPECT_EQ(ui.Texts(), c.shown);
    EXPECT_EQ(host.closes > 0, c.closes);
    EXPECT_TRUE(LoginLines().empty());
  }
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Offline);
  EXPECT_FALSE(channel.IsOpen());
  // Off-line, OK acts as Cancel.
  ui.shown.clear();
  operation.OnOk(LoginRole::kUser, "x");
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{texts::kOffLineMode});
}

TEST_F(LoginFixture, LogoutOnlyWhenOnline) {
  link.SetLinkState(PhoneLinkState::ImportRequested);
  EXPECT_FALSE(LogoutPhone(channel, link, ui));
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{texts::kLogoutBusy});
  EXPECT_TRUE(channel.IsOpen());

  link.SetLinkState(PhoneLinkState::Online);
  ui.shown.clear();
  stream.sent.clear();
  EXPECT_TRUE(LogoutPhone(channel, link, ui));
  EXPECT_EQ(stream.sent, std::vector<std::string>{"REQ logout\r\n"});
  EXPECT_EQ(link.GetLinkState(), PhoneLinkState::Offline);
  EXPECT_FALSE(channel.IsOpen());
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{texts::kOffLineMode});
}

TEST_F(LoginFixture, ChangeAdminPasswordNeedsAnAdminLoginOnline) {
  EXPECT_FALSE(MayChangeAdminPassword(link, ui));  // ModeQuery
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Please login first !"});
  link.SetLinkState(PhoneLinkState::Online);
  ui.shown.clear();
  EXPECT_FALSE(MayChangeAdminPassword(link, ui));
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{std::string(texts::kAdminPrivilegeNeeded)});
  link.status().SetAdminLogin(1);
  ui.shown.clear();
  EXPECT_TRUE(MayChangeAdminPassword(link, ui));
  EXPECT_TRUE(ui.shown.empty());
}

TEST(ChangeAdminPassword, OkMessages) {
  struct Case {
    std::string newPassword;
    std::string verify;
    int setResult;
    std::vector<std::string> shown;
    std::vector<std::string> stored;
    bool closes;
  };
  const std::string sixteen = "0123456789abcdef";
  const Case cases[] = {
      {"", "", 1, {texts::kAdminPasswordEmpty}, {}, false},
      {"", "x", 1, {texts::kPasswordsDoNotMatch}, {}, false},
      {"x", "", 1, {texts::kPasswordsDoNotMatch}, {}, false},
      {"abc", "abC", 1, {texts::kPasswordsDoNotMatch}, {}, false},
      {"abc ", "abc", 1, {texts::kPasswordsDoNotMatch}, {}, false},
      {sixteen, sixteen, 1, {texts::kAdminPasswordChanged}, {sixteen}, true},
      // The store's own message was shown; the dialog stays.
      {"new", "new", 0, {}, {"new"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newPassword + "/" + c.verify);
    FakeMessages ui;
    std::vector<std::string> stored;
    const bool closes = ChangeAdminPasswordOk(
        c.newPassword, c.verify,
        [&](std::string_view password) {
          stored.emplace_back(password);
          return c.setResult;
        },
        ui);
    EXPECT_EQ(closes, c.closes);
    EXPECT_EQ(ui.Texts(), c.shown);
    EXPECT_EQ(stored, c.stored);
  }
}

// A reconnect with the admin login flag set (Change Phone) logs in by itself; its
// confirmation lets the automatic import start, and a refusal is shown and ends the
// connection, which is logged in as nobody.
TEST_F(LoginFixture, AutomaticLoginOfTheReconnect) {
  struct Case {
    std::string reply;
    bool confirmed;
    PhoneLinkState state;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"CNF login 0", true, PhoneLinkState::Online, {}},
      {"CNF login 2", false, PhoneLinkState::Offline, {"ERR 901"}},
      {"CNF login 9", false, PhoneLinkState::Offline, {texts::kUnknownLoginError}},
      {"CNF getmac 02:00:00:00:58:37", false, PhoneLinkState::Online, {}},
  };
  frame.onHint = nullptr;  // no Login window here
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    channel.Disconnect();
    link.status().SetAdminLogin(1);
    stream.sent.clear();
    ui.shown.clear();
    ASSERT_EQ(channel.Connect("127.0.0.1", 5001), 0);
    ASSERT_EQ(link.GetLinkState(), PhoneLinkState::Online);
    ASSERT_EQ(LoginLines(), std::vector<std::string>{"REQ login admin qopwix\r\n\r\n"});

    EXPECT_EQ(AutomaticLoginConfirmed(c.reply, channel, link, ui), c.confirmed);
    EXPECT_EQ(link.GetLinkState(), c.state);
    EXPECT_EQ(ui.Texts(), c.shown);
  }
}

}  // namespace
}  // namespace mivo::operations
