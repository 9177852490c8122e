// Closing the program: the log history prompt and the prompts of unsaved documents.

#include "app/phone_preference.h"
#include "app_fixture.h"

namespace mivo::app::testing {
namespace {

constexpr char kSaveLog[] = "Do you want to save the Log History ?";

}  // namespace

class ExitTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setApplicationName("mivo-exit-tests");
    QApplication::setOrganizationName("mivo-tests");
  }

  void emptyLogAsksNothing() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    fixture.dialogs.messages.clear();
    QVERIFY(fixture.Frame().close());
    QVERIFY(fixture.dialogs.messages.empty());
    // No window geometry goes to the profile: the window starts maximised every time.
    QVERIFY(!QSettings().contains("Settings/MainFrameGeometry"));
  }

  // With entries, the Log History window comes forward before the question. Cancel keeps
  // the program; Yes with the file dialog cancelled or an uncreatable file keeps it too;
  // No closes; Yes with a file appends the block and closes.
  void logPromptAnswers_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("message");
    QTest::newRow("cancel") << int(MessageAnswer::kCancel) << QString() << false << QString();
    QTest::newRow("no") << int(MessageAnswer::kNo) << QString() << true << QString();
    QTest::newRow("yes, dialog cancelled")
        << int(MessageAnswer::kYes) << QString() << false << QString();
    QTest::newRow("yes, cannot create")
        << int(MessageAnswer::kYes) << QString("missing-folder/PhoneLog.log") << false
        << QString("Unable to create log file!");
    QTest::newRow("yes") << int(MessageAnswer::kYes) << QString("PhoneLog.log") << true
                         << QString();
  }
  void logPromptAnswers() {
    QFETCH(int, answer);
    QFETCH(QString, file);
    QFETCH(bool, closed);
    QFETCH(QString, message);
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    fixture.app->Ports().AddLogEntry(LogType::kFileOpened, "/a/PhoneCNF.txt", "", "Velto 5837");
    fixture.app->Ports().AddLogEntry(LogType::kImport, "", "", "Velto 5837");
    fixture.dialogs.messages.clear();
    fixture.dialogs.answers = {MessageAnswer(answer)};
    const QString path = QString::fromStdString(fixture.folder.path().string()) + "/" + file;
    if (!file.isEmpty()) fixture.dialogs.files = {path};
    CMivoFormView* activeWhileAsked = nullptr;
    bool logMinimised = true;
    fixture.dialogs.whileOpen = {[&] {
      activeWhileAsked = fixture.Active();
      logMinimised = fixture.FrameOf(kCommandLogHistory)->isMinimized();
    }};
    QCOMPARE(fixture.Frame().close(), closed);
    QCOMPARE(fixture.dialogs.messages.front().text, QString(kSaveLog));
    QVERIFY(activeWhileAsked != nullptr);
    QCOMPARE(activeWhileAsked->CommandId(), kCommandLogHistory);
    QVERIFY(!logMinimised);
    if (!message.isEmpty()) QCOMPARE(fixture.dialogs.messages.back().text, message);
    if (closed && !file.isEmpty()) {
      const std::string saved = testsupport::ReadFile(path.toStdString());
      QVERIFY(saved.starts_with("\r\n\r\n************************* Velto 5837 Log History"));
      QVERIFY(saved.find("Import settings") < saved.find("Open settings from configuration file"));
    }
    QCOMPARE(fixture.app->Log().Records().size(), 2u);
  }

  // Exit saves the log, a document's question is cancelled, Exit saves to the same file
  // again: the file holds each entry once, and an entry added in between follows alone.
  void aCancelledExitDoesNotSaveTheLogTwice() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    fixture.app->Ports().AddLogEntry(LogType::kFileOpened, "/a/PhoneCNF.txt", "", "Velto 5837");
    fixture.app->OnFileNew();
    const QString path = QString::fromStdString(fixture.folder.path().string()) + "/PhoneLog.log";
    fixture.dialogs.answers = {MessageAnswer::kYes, MessageAnswer::kCancel};
    fixture.dialogs.files = {path};
    QVERIFY(!fixture.Frame().close());
    fixture.app->Ports().AddLogEntry(LogType::kImport, "", "", "Velto 5837");
    fixture.dialogs.answers = {MessageAnswer::kYes, MessageAnswer::kNo};
    fixture.dialogs.files = {path};
    QVERIFY(fixture.Frame().close());
    const QString saved = QString::fromStdString(testsupport::ReadFile(path.toStdString()));
    QCOMPARE(saved.count("Open settings from configuration file /a/PhoneCNF.txt"), 1);
    QCOMPARE(saved.count("Import settings"), 1);
    QCOMPARE(saved.count("Log History ****"), 2);
  }

  // A new document asks as when its window closes: Cancel keeps the program running, No
  // lets it close.
  void unsavedDocumentsAskAtExit() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    fixture.app->OnFileNew();
    fixture.app->OnFileNew();
    fixture.dialogs.messages.clear();
    fixture.dialogs.answers = {MessageAnswer::kNo, MessageAnswer::kCancel};
    QVERIFY(!fixture.Frame().close());
    QCOMPARE(fixture.dialogs.MessageTexts(),
             (QStringList{"Save new settings to configuration file?",
                          "Save new settings to configuration file?"}));
    QCOMPARE(fixture.Count(kCommandPhonePreference), 2);
    fixture.dialogs.messages.clear();
    fixture.dialogs.answers = {MessageAnswer::kNo, MessageAnswer::kNo};
    QVERIFY(fixture.Frame().close());
    QCOMPARE(fixture.dialogs.messages.size(), 2u);
  }
};

}  // namespace mivo::app::testing

QTEST_MAIN(mivo::app::testing::ExitTest)
#include "exit_test.moc"
