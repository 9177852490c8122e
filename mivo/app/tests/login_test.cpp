// Logging in and out through the real command channel, against phonesim on loopback, with
// the user's answers scripted; and the Change Admin Password command over the store.

#include <sys/stat.h>

#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>

#include "app/change_admin_password_dialog.h"
#include "app/login_phone.h"
#include "app/logout_phone.h"
#include "app/safe_changes.h"
#include "app_fixture.h"
#include "editors/filter_edit.h"
#include "link/phone_link_status.h"
#include "link/qt/link_session.h"
#include "operations/admin_store.h"

namespace mivo::app::testing {
namespace {

using link::PhoneLinkState;

constexpr int kWaitMs = 15000;

// phonesim on a free loopback port, its log of requests and replies kept in a file.
class Phone {
 public:
  explicit Phone(const std::string& options = {}) {
    const char* program = std::getenv("PHONESIM");
    if (program == nullptr) return;
    m_process = std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{
        "sh", "-c",
        std::string("exec '") + program + "' --listen 127.0.0.1:0 --tftp-port 9 -v " + options +
            " 2>'" + (m_folder / "phonesim.log").string() + "'"});
    port = static_cast<std::uint16_t>(std::atoi(m_process->ReadLine().c_str()));
  }

  // The requests of a command that reached the phone, in order ("REQ login user x").
  QStringList Requests(const QString& command) const {
    QStringList requests;
    const QString log = QString::fromStdString(testsupport::ReadFile(m_folder / "phonesim.log"));
    for (const QString& line : log.split('\n')) {
      const QString marker = "phonesim: <- ";
      if (line.startsWith(marker + "REQ " + command)) requests << line.mid(marker.size());
    }
    return requests;
  }

  void Stop() { m_process->Stop(); }

  std::uint16_t port = 0;

 private:
  TempFolder m_folder;
  std::unique_ptr<testsupport::ChildProcess> m_process;
};

// The program started against the phone, its Login window open.
struct Session {
  explicit Session(const std::string& phoneOptions = {}, std::string adminStore = {})
      : phone(phoneOptions), app(phone.port, std::move(adminStore)) {}

  bool Start() {
    if (phone.port == 0 || !app.Startup()) return false;
    return QTest::qWaitFor([this] { return Login() != nullptr; }, kWaitMs);
  }
  CLoginPhone* Login() const {
    return static_cast<CLoginPhone*>(app.app->Document().FindView(kCommandLogin));
  }
  int State() const { return static_cast<int>(app.app->LinkState()); }
  void Type(operations::LoginRole role, const QString& password) const {
    Login()->findChild<QComboBox*>("roleList")->setCurrentIndex(static_cast<int>(role));
    Login()->findChild<editors::CFilterEdit*>("password")->SetText(password);
  }
  void Press(QWidget* view, const char* button) const {
    QTest::mouseClick(view->findChild<QPushButton*>(button), Qt::LeftButton);
  }
  void OkAndWaitFor(int requests) {
    Press(Login(), "ok");
    QVERIFY(QTest::qWaitFor([&] { return phone.Requests("login").size() == requests; }, kWaitMs));
  }
  bool WaitOnline() {
    return QTest::qWaitFor([this] { return State() == int(PhoneLinkState::Online); }, kWaitMs);
  }
  QStringList ErrorCaptions() const {
    QStringList captions;
    for (const ErrorDialogContent& error : app.dialogs.errors)
      captions << QString("%1 %2").arg(error.code).arg(error.caption);
    return captions;
  }

  Phone phone;
  AppFixture app;
};

// Runs the modal dialog's script as soon as it shows.
void WhenModal(std::function<void(QDialog&)> script) {
  QTimer::singleShot(0, [script = std::move(script)] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog != nullptr);
    script(*dialog);
  });
}

}  // namespace

class LoginTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setApplicationName("mivo-login-tests");
    QApplication::setOrganizationName("mivo-tests");
    if (std::getenv("PHONESIM") == nullptr) QSKIP("PHONESIM not set");
  }

  // The Admin role: a password that does not match the store sends nothing; the stored one
  // sends the phone's own account. Then the password is changed and the user logs out;
  // the next Admin login takes the new password only.
  void adminLogsInChangesThePasswordAndLogsOut() {
    Session s;
    QVERIFY(s.Start());
    s.Type(operations::LoginRole::kAdmin, "qopwix");
    s.Press(s.Login(), "ok");
    QCOMPARE(s.ErrorCaptions(), QStringList{"901 Warning Message - Login"});
    QVERIFY(s.Login() != nullptr);
    s.Type(operations::LoginRole::kAdmin, "tarbu");
    s.OkAndWaitFor(1);
    QVERIFY(s.WaitOnline());
    // The wrong password before never reached the phone.
    QCOMPARE(s.phone.Requests("login"), QStringList{"REQ login admin qopwix"});
    Settle();
    QVERIFY(s.Login() == nullptr);
    QCOMPARE(s.app.app->Session()->link().status().GetAdminLogin(), 1);
    QVERIFY(s.app.app->Session()->tftpServer() != nullptr);
    QCOMPARE(s.app.dialogs.MessageTexts(), QStringList{"On-Line Mode"});
    QVERIFY(s.app.Action(kCommandLogout)->isEnabled());

    // Change Admin Password: a mismatch keeps the dialog, a match changes the store.
    const QString sixteen = "0123456789 bcdef";
    bool closed = false;
    WhenModal([&](QDialog& dialog) {
      auto* newField = dialog.findChild<editors::CFilterEdit*>("newPassword");
      auto* verifyField = dialog.findChild<editors::CFilterEdit*>("verifyPassword");
      newField->SetText(sixteen + "overlong");
      verifyField->SetText(sixteen.left(15));
      dialog.accept();
      QVERIFY(dialog.isVisible());
      verifyField->SetText(sixteen);
      dialog.accept();
      closed = !dialog.isVisible();
    });
    s.app.Frame().ExecuteCommand(kCommandChangeAdminPassword);
    QVERIFY(closed);
    QCOMPARE(s.app.dialogs.MessageTexts().mid(1),
             (QStringList{"The passwords do not match!",
                          "The Admin's password has been successfully changed."}));
    QCOMPARE(testsupport::ReadFile(s.app.folder / "admin-password"),
             operations::AdminDigest(sixteen.toStdString()));

    // Logout: the phone gets the request, the link goes off-line at once.
    s.app.dialogs.messages.clear();
    s.app.Frame().ExecuteCommand(kCommandLogout);
    auto* logout = static_cast<CLogoutPhone*>(s.app.app->Document().FindView(kCommandLogout));
    QVERIFY(logout != nullptr);
    QCOMPARE(logout->Frame()->windowTitle(), QString("Logout"));
    s.Press(logout, "yes");
    QCOMPARE(s.State(), int(PhoneLinkState::Offline));
    QCOMPARE(s.app.dialogs.MessageTexts(), QStringList{"Off-Line Mode"});
    QCOMPARE(s.app.app->Session()->link().status().GetAdminLogin(), 0);
    Settle();
    QVERIFY(s.app.app->Document().FindView(kCommandLogout) == nullptr);
    QVERIFY(QTest::qWaitFor([&] { return s.phone.Requests("logout").size() == 1; }, kWaitMs));
    // The visit's audit rows name the phone, the login's too, though the phone says its MAC
    // only after the login.
    const auto audit = *s.app.app->SafeChanges().Store()->Audit({});
    QStringList rows;
    for (const history::AuditEntry& entry : audit)
      rows << QString::fromStdString(entry.operation + " " + entry.result + " " + entry.mac);
    QCOMPARE(rows, (QStringList{"login ok 02:00:00:00:58:37", "admin-password ok 02:00:00:00:58:37",
                                "logout ok 02:00:00:00:58:37"}));

    // Again: the old password is refused, the new one logs in.
    s.app.dialogs.errors.clear();
    s.app.Frame().ExecuteCommand(kCommandLogin);
    QVERIFY(QTest::qWaitFor([&] { return s.Login() != nullptr; }, kWaitMs));
    s.Type(operations::LoginRole::kAdmin, "tarbu");
    s.Press(s.Login(), "ok");
    QCOMPARE(s.ErrorCaptions(), QStringList{"901 Warning Message - Login"});
    s.Type(operations::LoginRole::kAdmin, sixteen);
    s.OkAndWaitFor(2);
    QVERIFY(s.WaitOnline());
  }

  // The User role sends the typed text as it is, spaces included; a refused password
  // leaves the window for another try. The flag follows the role that was sent, even when
  // the list changes before the confirmation arrives. A logout while an operation runs is
  // refused.
  void userSendsThePasswordAsTyped() {
    Session s("--user-password ' a b '");
    QVERIFY(s.Start());
    s.Type(operations::LoginRole::kUser, "a b");
    s.OkAndWaitFor(1);
    QVERIFY(QTest::qWaitFor([&] { return !s.app.dialogs.errors.empty(); }, kWaitMs));
    QCOMPARE(s.ErrorCaptions(), QStringList{"901 Warning Message - Login"});
    QCOMPARE(s.State(), int(PhoneLinkState::ModeQuery));
    QVERIFY(s.Login() != nullptr);

    s.Type(operations::LoginRole::kUser, " a b ");
    s.Press(s.Login(), "ok");
    s.Login()->findChild<QComboBox*>("roleList")->setCurrentIndex(0);  // Admin, too late
    QVERIFY(s.WaitOnline());
    QCOMPARE(s.phone.Requests("login"),
             (QStringList{"REQ login user a b", "REQ login user  a b "}));
    QCOMPARE(s.app.app->Session()->link().status().GetAdminLogin(), 0);

    // Change Admin Password wants an Admin login.
    s.app.dialogs.messages.clear();
    s.app.Frame().ExecuteCommand(kCommandChangeAdminPassword);
    QCOMPARE(s.app.dialogs.MessageTexts(), QStringList{"Please log in with Admin privilege."});

    // Busy: the Logout window stays and the link with it; No closes the window.
    s.app.app->Session()->link().SetLinkState(PhoneLinkState::ImportRequested);
    s.app.dialogs.messages.clear();
    s.app.Frame().ExecuteCommand(kCommandLogout);
    auto* logout = s.app.app->Document().FindView(kCommandLogout);
    QVERIFY(logout != nullptr);
    s.Press(logout, "yes");
    QCOMPARE(s.app.dialogs.messages.size(), std::size_t(1));
    QCOMPARE(s.app.dialogs.messages[0].text,
             QString("Logout : Connection is busy please try again later..."));
    QCOMPARE(s.app.dialogs.messages[0].caption, QString("Warning"));
    QCOMPARE(s.app.dialogs.messages[0].icon, MessageIcon::kWarning);
    QVERIFY(s.app.app->Session()->channel().IsOpen());
    QVERIFY(s.app.app->Document().FindView(kCommandLogout) == logout);
    s.Press(logout, "no");
    Settle();
    QVERIFY(s.app.app->Document().FindView(kCommandLogout) == nullptr);
    QVERIFY(s.phone.Requests("logout").isEmpty());
  }

  // The phone's refusals: each shows its dialog, the window stays and OK tries again.
  void refusedLoginCanBeRetried_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown");
    QTest::newRow("unknown user") << 1 << "error 900 Warning Message - Login";
    QTest::newRow("invalid password") << 2 << "error 901 Warning Message - Login";
    QTest::newRow("other") << 7 << "box Unknown Login Error ! Warning";
  }
  void refusedLoginCanBeRetried() {
    QFETCH(int, status);
    QFETCH(QString, shown);
    Session s("--login-status " + std::to_string(status));
    QVERIFY(s.Start());
    s.Type(operations::LoginRole::kAdmin, "tarbu");
    for (int attempt = 1; attempt <= 2; ++attempt) {
      s.OkAndWaitFor(attempt);
      QVERIFY(QTest::qWaitFor(
          [&] {
            return s.app.dialogs.errors.size() + s.app.dialogs.messages.size() ==
                   std::size_t(attempt);
          },
          kWaitMs));
      QString seen;
      if (!s.app.dialogs.errors.empty()) {
        const ErrorDialogContent& error = s.app.dialogs.errors.back();
        seen = QString("error %1 %2").arg(error.code).arg(error.caption);
      } else {
        const auto& box = s.app.dialogs.messages.back();
        seen = "box " + box.text + " " + box.caption;
        QCOMPARE(box.icon, MessageIcon::kWarning);
      }
      QCOMPARE(seen, shown);
      QCOMPARE(s.State(), int(PhoneLinkState::ModeQuery));
      QVERIFY(s.Login() != nullptr);
    }
  }

  // An admin store that holds no digest (here a FIFO, which must not hold the program) is
  // said to be so at once, never blamed on the password, and nothing goes to the phone.
  void adminStoreWithoutADigestIsSaidSo() {
    TempFolder folder;
    const std::string fifo = (folder / "admin-password").string();
    QCOMPARE(::mkfifo(fifo.c_str(), 0644), 0);
    Session s({}, fifo);
    QVERIFY(s.Start());
    s.Type(operations::LoginRole::kAdmin, "tarbu");
    s.Press(s.Login(), "ok");
    QCOMPARE(s.app.dialogs.MessageTexts(), QStringList{"Open Admin data error!"});
    QVERIFY(s.app.dialogs.errors.empty());
    QVERIFY(s.phone.Requests("login").isEmpty());
    QVERIFY(s.Login() != nullptr);
  }

  // Cancel closes the window and the connection. The window has no close button and its
  // system menu's Close is greyed.
  void cancelGoesOffline() {
    Session s;
    QVERIFY(s.Start());
    CChildFrame* frame = s.Login()->Frame();
    QVERIFY(!frame->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!frame->windowFlags().testFlag(Qt::WindowSystemMenuHint));
    QCOMPARE(s.Login()->focusWidget(), s.Login()->findChild<QWidget*>("password"));
    bool closeEntry = false;
    for (QAction* action : frame->systemMenu()->actions()) {
      if (action->shortcut() != QKeySequence(QKeySequence::Close)) continue;
      closeEntry = true;
      QVERIFY(!action->isEnabled());
    }
    QVERIFY(closeEntry);

    // Edit > Paste reaches the password field, cut to its 16 characters.
    QGuiApplication::clipboard()->setText("0123456789abcdefXYZ");
    QVERIFY(s.app.Action(kCommandEditPaste)->isEnabled());
    s.app.Frame().ExecuteCommand(kCommandEditPaste);
    QCOMPARE(s.Login()->findChild<QLineEdit*>("password")->text(), QString("0123456789abcdef"));

    // Cancel waits for the phone to close in a nested loop: the window must outlive it.
    QPointer<CLoginPhone> login = s.Login();
    bool aliveDuringMessage = false;
    s.app.dialogs.whileOpen.push_back([&] { aliveDuringMessage = login != nullptr; });
    s.Press(login, "cancel");
    QVERIFY(aliveDuringMessage);
    QCOMPARE(s.State(), int(PhoneLinkState::Offline));
    QVERIFY(!s.app.app->Session()->channel().IsOpen());
    QCOMPARE(s.app.dialogs.MessageTexts(), QStringList{"Off-Line Mode"});
    QCOMPARE(s.app.dialogs.messages[0].icon, MessageIcon::kInformation);
    Settle();
    QVERIFY(s.Login() == nullptr);
    QVERIFY(s.phone.Requests("login").isEmpty());
  }

  // Enter in the role list is OK (a wrong Admin password is refused before anything goes to
  // the phone), Esc in the password field is Cancel.
  void enterIsOkAndEscIsCancel() {
    Session s;
    QVERIFY(s.Start());
    s.Type(operations::LoginRole::kAdmin, "wrong");
    QTest::keyClick(s.Login()->findChild<QComboBox*>("roleList"), Qt::Key_Return);
    QCOMPARE(s.ErrorCaptions(), QStringList{"901 Warning Message - Login"});
    QTest::keyClick(s.Login()->findChild<QWidget*>("password"), Qt::Key_Escape);
    QVERIFY(QTest::qWaitFor([&] { return s.State() == int(PhoneLinkState::Offline); }, kWaitMs));
    Settle();
    QVERIFY(s.Login() == nullptr);
  }

  // The phone goes away while the Login window is open: the window closes itself.
  void loginWindowClosesWhenTheLinkDrops() {
    Session s;
    QVERIFY(s.Start());
    s.phone.Stop();
    QVERIFY(QTest::qWaitFor([&] { return s.State() == int(PhoneLinkState::Offline); }, kWaitMs));
    Settle();
    QVERIFY(s.Login() == nullptr);
    QVERIFY(s.app.Action(kCommandLogin)->isEnabled());
  }

  // Off-line, Change Admin Password asks for a login first.
  void changeAdminPasswordWantsALogin() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    QVERIFY(fixture.Action(kCommandChangeAdminPassword)->isEnabled());
    fixture.dialogs.messages.clear();
    fixture.Frame().ExecuteCommand(kCommandChangeAdminPassword);
    QCOMPARE(fixture.dialogs.MessageTexts(), QStringList{"Please login first !"});
  }
};

}  // namespace mivo::app::testing

QTEST_MAIN(mivo::app::testing::LoginTest)
#include "login_test.moc"
