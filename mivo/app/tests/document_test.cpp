// Phone preference documents: the window limit, untitled names, Open, Save, Save As, the
// close prompts and the titles.

#include <sys/stat.h>
#include <unistd.h>

#include <QScopeGuard>
#include <fstream>

#include "app/phone_preference.h"
#include "app_fixture.h"
#include "settings/config_line.h"
#include "settings/testing/hang_guard.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_folder.h"

namespace mivo::app::testing {
namespace {

constexpr char kLimit[] = "The limit on the number of Phone Preference Window has been reached!";
constexpr char kSaveNew[] = "Save new settings to configuration file?";

CPhonePreference* Document(CMivoFormView* view) {
  return view != nullptr && view->CommandId() == kCommandPhonePreference
             ? static_cast<CPhonePreference*>(view)
             : nullptr;
}

std::string Folder(const AppFixture& fixture) { return fixture.folder.path().string() + "/"; }

}  // namespace

class DocumentTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setApplicationName("mivo-document-tests");
    QApplication::setOrganizationName("mivo-tests");
  }

  // Five windows are allowed; the sixth New or Open shows the limit before any dialog.
  void windowLimitBeforeAnyDialog() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    fixture.dialogs.messages.clear();
    for (int i = 0; i < 5; ++i) fixture.app->OnFileNew();
    QCOMPARE(fixture.Count(kCommandPhonePreference), 5);
    QVERIFY(fixture.dialogs.messages.empty());
    fixture.app->OnFileNew();
    fixture.app->OnFileOpen();
    QCOMPARE(fixture.dialogs.MessageTexts(), (QStringList{kLimit, kLimit}));
    QVERIFY(fixture.dialogs.fileDialogs.isEmpty());
    QCOMPARE(fixture.Count(kCommandPhonePreference), 5);
  }

  // Untitled 1.txt exists in the program folder and a window is open on Untitled 2.txt:
  // the next New is Untitled 3.txt there, a new document with default settings.
  void untitledNameSkipsFilesAndOpenWindows() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    const std::string folder = Folder(fixture);
    QCOMPARE(fixture.app->ProgramFolder(), folder);
    testsupport::WriteFile(folder + "Untitled 1.txt", "");
    fixture.app->OnFileNew();
    QCOMPARE(fixture.Active()->Id().path, folder + "Untitled 2.txt");
    fixture.app->OnFileNew();
    CPhonePreference* third = Document(fixture.Active());
    QCOMPARE(third->Id().path, folder + "Untitled 3.txt");
    QCOMPARE(third->NewFlag(), 1);
    QCOMPARE(third->Id(), (CMivoObjectID{0, 0, 0, folder + "Untitled 3.txt"}));
    // A FIFO takes a name too, and is not opened to find that out (that would wait).
    QCOMPARE(::mkfifo((folder + "Untitled 4.txt").c_str(), 0600), 0);
    const mivo::testing::HangGuard guard;
    fixture.app->OnFileNew();
    QCOMPARE(fixture.Active()->Id().path, folder + "Untitled 5.txt");
  }

  // Open loads the file, logs it, asks to check the security settings; opening it again
  // reuses its window and loads it again.
  void openingAnOpenFileReusesItsWindow() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    const std::string path = Folder(fixture) + "PhoneCNF.txt";
    testsupport::WriteFile(path, "Prof1_Name=Office\r\nPhBook_Count=0\r\n");
    fixture.dialogs.messages.clear();
    fixture.dialogs.files = {QString::fromStdString(path)};
    fixture.app->OnFileOpen();
    QCOMPARE(fixture.dialogs.fileDialogs, QStringList{"open PhoneCNF.txt"});
    CPhonePreference* document = Document(fixture.Active());
    QVERIFY(document != nullptr);
    QCOMPARE(document->Id().path, path);
    QCOMPARE(document->NewFlag(), 0);
    QCOMPARE(fixture.dialogs.MessageTexts(),
             QStringList{"Please verify Network Security settings before exporting."});
    QCOMPARE(fixture.app->Log().Records().size(), 1u);
    QCOMPARE(fixture.app->Log().Records()[0].operation,
             "Open settings from configuration file " + path);
    // The File menu lists it above Exit.
    const QAction* recent = fixture.Frame().findChild<QAction*>("RecentFile1");
    QVERIFY(recent != nullptr && recent->isVisible());
    QCOMPARE(recent->data().toString(), QString::fromStdString(path));

    fixture.app->OnFileNew();
    fixture.dialogs.files = {QString::fromStdString(path)};
    fixture.app->OnFileOpen();
    QCOMPARE(fixture.Count(kCommandPhonePreference), 2);
    QCOMPARE(Document(fixture.Active()), document);
    QCOMPARE(fixture.app->Log().Records().size(), 2u);
  }

  // Files named on the command line open as Open opens them, without the dialog.
  void commandLineFilesOpenWithoutTheDialog() {
    TempFolder files;
    const std::string first = (files / "a.txt").string();
    const std::string second = (files / "b.txt").string();
    testsupport::WriteFile(first, "Prof1_Name=A\r\n");
    testsupport::WriteFile(second, "Prof1_Name=B\r\n");
    AppFixture fixture(ClosedLoopbackPort(), {},
                       {QString::fromStdString(first), QString::fromStdString(second)});
    QCOMPARE(fixture.Count(kCommandPhonePreference), 2);
    QVERIFY(fixture.dialogs.fileDialogs.isEmpty());
    QCOMPARE(fixture.Active()->Id().path, second);
    QCOMPARE(fixture.app->Log().Records().size(), 2u);
  }

  // "mivo FIFO.txt": a FIFO, a folder or a device is refused at once with the message of a
  // file that cannot be read, never waited on; the program goes on.
  void filesThatAreNoRegularFilesAreRefusedAtOnce() {
    TempFolder files;
    const std::string fifo = (files / "FIFO.txt").string();
    QCOMPARE(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string good = (files / "good.txt").string();
    testsupport::WriteFile(good, "Prof1_Name=A\r\n");
    const mivo::testing::HangGuard guard;
    AppFixture fixture(ClosedLoopbackPort(), {},
                       {QString::fromStdString(fifo), QString::fromStdString(files.path()),
                        "/dev/zero", QString::fromStdString(good)});
    QCOMPARE(fixture.Count(kCommandPhonePreference), 1);
    QCOMPARE(fixture.Active()->Id().path, good);
    QCOMPARE(fixture.dialogs.MessageTexts().count("Unable to read the Configuration File !"), 3);
  }

  // The program folder is everything up to the last '/' or '\' of the program's path;
  // without one, untitled documents are named in the current folder.
  void programFolderFromThePath() {
    AppFixture fixture;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/bin/mivo", "/usr/bin/"}, {"mivo", ""}, {"C:\\Velto\\mivo.exe", "C:\\Velto\\"}};
    for (const auto& [path, folder] : cases) {
      fixture.app->SetProgramFolder(path);
      QCOMPARE(fixture.app->ProgramFolder(), folder);
    }
    fixture.app->SetProgramFolder("mivo");
    const std::string name = fixture.app->BuildUntitledName();
    QVERIFY(name.starts_with("Untitled ") && name.ends_with(".txt"));
    QCOMPARE(name.find('/'), std::string::npos);
  }

  // A bad line in a file being opened goes through the setting error dialog: Skip keeps
  // it and the load goes on; Apply puts the corrected line in its place, checked again;
  // Close aborts the load and the window stays open. With no preference window active (a
  // window of its own is), a file's bad line is asked about too.
  void badLinesGoThroughTheSettingErrorDialog() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    QVERIFY(fixture.app->ActiveDocument() == nullptr);
    fixture.dialogs.settingAnswers = {{SettingDialogResult::kDelete, {}}};
    const ParsedSettingLine unknown{201, 0, "Bogus", "1"};
    QCOMPARE(fixture.app->Ports().ShowSettingError(unknown, {}).result,
             SettingDialogResult::kDelete);
    QCOMPARE(fixture.dialogs.settingErrors.size(), 1);
    fixture.dialogs.settingErrors.clear();
    const std::string path = Folder(fixture) + "Bad.txt";
    testsupport::WriteFile(path, "Prof1_Name=Office\r\nBogus=1\r\n");
    fixture.dialogs.messages.clear();
    fixture.dialogs.settingAnswers = {{SettingDialogResult::kSkip, {}}};
    fixture.app->OpenDocumentFile(path);
    QCOMPARE(fixture.dialogs.settingErrors.size(), 1);
    QCOMPARE(fixture.dialogs.settingErrors[0],
             QString("Error Code : ERR 201\nParameter : Bogus\nValue : 1"));
    QCOMPARE(fixture.app->Log().Records().size(), 1u);  // loaded and logged

    // The corrected line is checked again: a bad value comes back to the dialog.
    const std::string fixed = Folder(fixture) + "Fixed.txt";
    testsupport::WriteFile(fixed, "Prof1_Name=Office\r\nBogus=1\r\n");
    fixture.dialogs.settingAnswers = {{SettingDialogResult::kApply, "Prof1_DataRate=9\r\n"},
                                      {SettingDialogResult::kApply, "Prof1_SSID=corrected\r\n"}};
    fixture.app->OpenDocumentFile(fixed);
    QCOMPARE(fixture.dialogs.settingErrors.size(), 3);
    QCOMPARE(fixture.dialogs.settingErrors[2],
             QString("Error Code : ERR 202\nParameter : Prof1_DataRate\nValue : 9"));
    PhoneSettings& settings = Document(fixture.Active())->Settings();
    QCOMPARE(settings.WorkingText(settings.FindParameter("Prof1_SSID")), std::string("corrected"));
    QVERIFY(testsupport::ReadFile(fixed).find("Prof1_SSID=corrected\r\n") != std::string::npos);
    QVERIFY(testsupport::ReadFile(fixed).find("Bogus") == std::string::npos);

    fixture.app->OnFileNew();  // another window is active; Open reuses the file's window
    fixture.dialogs.settingAnswers = {};
    fixture.app->OpenDocumentFile(path);
    QCOMPARE(fixture.dialogs.settingErrors.size(), 4);
    QCOMPARE(fixture.Active()->Id().path, path);
    QCOMPARE(fixture.app->Log().Records().size(), 2u);  // aborted: not logged
  }

  // A Save As that cannot write keeps the document's name and new flag.
  void failedSaveAsKeepsTheDocument() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    fixture.app->OnFileNew();
    CPhonePreference* document = Document(fixture.Active());
    const std::string before = document->Id().path;
    fixture.dialogs.messages.clear();
    fixture.dialogs.files = {QString::fromStdString(Folder(fixture) + "missing/PhoneCNF.txt")};
    QVERIFY(!document->SaveAs());
    QCOMPARE(document->Id().path, before);
    QCOMPARE(document->NewFlag(), 1);
    QCOMPARE(fixture.dialogs.messages.size(), 1u);
    QVERIFY(fixture.dialogs.messages.front().text.startsWith("Unable to write the Configuration"));
  }

  // Save writes a new document to its untitled path without a dialog and clears the new
  // flag, so closing it asks nothing.
  void saveOnANewDocumentClearsTheNewFlag() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    fixture.app->OnFileNew();
    CPhonePreference* document = Document(fixture.Active());
    const std::string path = document->Id().path;
    QVERIFY(fixture.Action(kCommandFileSave)->isEnabled());
    fixture.dialogs.messages.clear();
    fixture.Frame().ExecuteCommand(kCommandFileSave);
    QVERIFY(fixture.dialogs.fileDialogs.isEmpty());
    QVERIFY(std::filesystem::file_size(path) > 0);
    QCOMPARE(document->NewFlag(), 0);
    QCOMPARE(fixture.app->Log().Records()[0].operation,
             "Save settings to configuration file " + path);
    fixture.dialogs.messages.clear();
    document->Frame()->close();
    Settle();
    QVERIFY(fixture.dialogs.messages.empty());
    QCOMPARE(fixture.Count(kCommandPhonePreference), 0);
  }

  // New names its document in the program folder only when that folder can be written
  // (an installed mivo sits in /usr/bin): else in the documents folder, or the home
  // folder without one, so that Save, which asks no name, writes the document there.
  void untitledFolderIsOneTheUserCanWrite() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    TempFolder home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    auto restoreHome = qScopeGuard([&] { qputenv("HOME", oldHome); });
    const std::string documents = home.Path("Documents") + "/";
    std::filesystem::create_directory(home / "Documents");
    const std::string missing = home.Path("missing") + "/";
    const std::string readOnly = home.Path("read-only") + "/";
    std::filesystem::create_directory(readOnly);
    std::filesystem::permissions(
        readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

    std::vector<std::pair<std::string, std::string>> cases = {{Folder(fixture), Folder(fixture)},
                                                              {missing, documents}};
    if (geteuid() != 0) cases.push_back({readOnly, documents});  // root writes anywhere
    for (const auto& [programFolder, expected] : cases) {
      fixture.app->SetProgramFolder(programFolder + "mivo");
      QCOMPARE(fixture.app->BuildUntitledName(), expected + "Untitled 1.txt");
    }
    std::filesystem::remove(home / "Documents");
    QCOMPARE(fixture.app->BuildUntitledName(), home.Path("Untitled 1.txt"));

    std::filesystem::create_directory(home / "Documents");
    fixture.app->SetProgramFolder(missing + "mivo");
    fixture.app->OnFileNew();
    CPhonePreference* document = Document(fixture.Active());
    QCOMPARE(document->Id().path, documents + "Untitled 1.txt");
    fixture.dialogs.messages.clear();
    fixture.Frame().ExecuteCommand(kCommandFileSave);
    QVERIFY(fixture.dialogs.fileDialogs.isEmpty());
    QVERIFY2(!fixture.dialogs.MessageTexts().join('\n').contains("Unable"),
             qPrintable(fixture.dialogs.MessageTexts().join('\n')));
    QVERIFY(std::filesystem::file_size(documents + "Untitled 1.txt") > 0);
    QCOMPARE(document->NewFlag(), 0);
    document->Frame()->close();
    Settle();
  }

  // Closing a new document asks about it: No closes, Cancel keeps it, Yes saves under a
  // chosen name and closes, and Yes with the file dialog cancelled keeps it open.
  void closePromptAnswers_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("no") << int(MessageAnswer::kNo) << QString() << true << false;
    QTest::newRow("cancel") << int(MessageAnswer::kCancel) << QString() << false << false;
    QTest::newRow("yes") << int(MessageAnswer::kYes) << QString("Chosen.txt") << true << true;
    QTest::newRow("yes, dialog cancelled")
        << int(MessageAnswer::kYes) << QString() << false << false;
  }
  void closePromptAnswers() {
    QFETCH(int, answer);
    QFETCH(QString, file);
    QFETCH(bool, closed);
    QFETCH(bool, saved);
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    fixture.app->OnFileNew();
    CPhonePreference* document = Document(fixture.Active());
    const std::string chosen = Folder(fixture) + "Chosen.txt";
    fixture.dialogs.messages.clear();
    fixture.dialogs.answers = {MessageAnswer(answer)};
    if (!file.isEmpty()) fixture.dialogs.files = {QString::fromStdString(chosen)};
    document->Frame()->close();
    Settle();
    QCOMPARE(fixture.dialogs.messages.front().text, QString(kSaveNew));
    QCOMPARE(fixture.dialogs.messages.front().buttons, MessageButtons::kYesNoCancel);
    QCOMPARE(fixture.Count(kCommandPhonePreference), closed ? 0 : 1);
    QCOMPARE(std::filesystem::exists(chosen), saved);
  }

  // With two new documents, closing the one that is not active asks about that one: its
  // Save As writes its own file and the active one stays new and open.
  void closePromptConcernsTheClosingWindow() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    fixture.app->OnFileNew();
    CPhonePreference* first = Document(fixture.Active());
    fixture.app->OnFileNew();
    CPhonePreference* second = Document(fixture.Active());
    QVERIFY(first != second);
    fixture.dialogs.answers = {MessageAnswer::kYes};
    const std::string chosen = Folder(fixture) + "First.txt";
    fixture.dialogs.files = {QString::fromStdString(chosen)};
    QPointer<CPhonePreference> firstGuard(first);
    first->Frame()->close();
    Settle();
    QVERIFY(firstGuard == nullptr);
    QVERIFY(std::filesystem::exists(chosen));
    QCOMPARE(fixture.Count(kCommandPhonePreference), 1);
    QCOMPARE(second->NewFlag(), 1);
  }

  // Save As renames the window: title, identity and new flag.
  void saveAsRenamesAndTitles() {
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    fixture.app->OnFileNew();
    CPhonePreference* document = Document(fixture.Active());
    QCOMPARE(document->Frame()->windowTitle(),
             QString::fromStdString("Phone Profile - " + document->Id().path + "  "));
    const std::string chosen = Folder(fixture) + "Renamed.txt";
    fixture.dialogs.files = {QString::fromStdString(chosen)};
    fixture.Frame().ExecuteCommand(kCommandFileSaveAs);
    QCOMPARE(fixture.dialogs.fileDialogs, QStringList{"save PhoneCNF.txt"});
    QCOMPARE(document->Id().path, chosen);
    QCOMPARE(document->NewFlag(), 0);
    QCOMPARE(document->Frame()->windowTitle(),
             QString::fromStdString("Phone Profile - " + chosen + "  "));
  }
};

}  // namespace mivo::app::testing

QTEST_MAIN(mivo::app::testing::DocumentTest)
#include "document_test.moc"
