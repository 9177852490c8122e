// The start-up sequence: the admin store, the windows it opens, and the phone reached
// through phonesim on loopback.

#include <sys/stat.h>

#include <QLabel>

#include "app/status_panes.h"
#include "app_fixture.h"
#include "link/phone_link_status.h"
#include "link/qt/link_session.h"

namespace mivo::app::testing {

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setApplicationName("mivo-startup-tests");
    QApplication::setOrganizationName("mivo-tests");
  }

  // The first start makes the store with the default password; the windows open.
  void firstStartCreatesTheStoreAndOpensTheWindows() {
    AppFixture fixture;
    const std::string store = (fixture.folder / "admin-password").string();
    QVERIFY(fixture.Startup());
    QCOMPARE(testsupport::ReadFile(store), std::string("e551b7c23bf6810a4d1ea76177c4d6d7"));
    struct stat info {};
    QCOMPARE(::stat(store.c_str(), &info), 0);
    QCOMPARE(info.st_mode & 07777, 0644u);
    QVERIFY(fixture.FrameOf(kCommandCurrentSettings) != nullptr);
    QVERIFY(fixture.FrameOf(kCommandLogHistory)->isMinimized());
    QVERIFY(fixture.Action(kCommandLogin)->isEnabled());  // the refused connect left it Offline
  }

  // A store that cannot be made: its message, then the program closes.
  void failingStoreClosesTheProgram() {
    TempFolder blocked;
    testsupport::WriteFile(blocked / "file", "x");
    AppFixture fixture(ClosedLoopbackPort(), (blocked / "file/admin-password").string());
    QVERIFY(fixture.Frame().isVisible());
    QVERIFY(!fixture.Startup());
    QCOMPARE(fixture.dialogs.MessageTexts(), QStringList{"Create Admin data error!"});
    QTRY_VERIFY(!fixture.Frame().isVisible());
    QVERIFY(fixture.app->StartupFailed());
    QVERIFY(fixture.app->Session() == nullptr);
  }

  // Against phonesim on loopback the Login command of the start-up reaches the phone: the
  // mode is asked and answered, the Login window opens, the indicator leaves Off-Line.
  void reachesThePhoneOnLoopback() {
    const char* phonesim = std::getenv("PHONESIM");
    if (phonesim == nullptr) QSKIP("PHONESIM not set");
    testsupport::ChildProcess phone({phonesim, "--listen", "127.0.0.1:0", "--tftp-port", "9"});
    const QString port = QString::fromStdString(phone.ReadLine());
    QVERIFY(port.toUInt() != 0);
    AppFixture fixture(static_cast<std::uint16_t>(port.toUInt()));
    QVERIFY(fixture.Startup());
    QTRY_VERIFY_WITH_TIMEOUT(fixture.app->Document().FindView(kCommandLogin) != nullptr, 10000);
    QCOMPARE(fixture.app->LinkState(), link::PhoneLinkState::ModeQuery);
    QCOMPARE(fixture.FrameOf(kCommandLogin)->windowTitle(), QString("Login"));
    const auto* line = fixture.Frame().findChild<CLineStatusPane*>("LineStatus");
    QCOMPARE(line->Text(), QString("Connecting..."));
    QCOMPARE(line->CircleColour(), QColor(255, 255, 0));
    // The mode came: the program waits for the user now, not for the phone.
    QCOMPARE(fixture.Frame().findChild<QLabel*>("MessagePane")->text(), QString());
    QVERIFY(fixture.Action(kCommandLogin)->isEnabled());
    QVERIFY(!fixture.Action(kCommandLogout)->isEnabled());
    QVERIFY(fixture.dialogs.messages.empty());
    // Exit closes the channel.
    QVERIFY(fixture.Frame().close());
    QVERIFY(!fixture.app->Session()->channel().IsOpen());
  }
};

}  // namespace mivo::app::testing

QTEST_MAIN(mivo::app::testing::StartupTest)
#include "startup_test.moc"
