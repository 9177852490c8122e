// Export, import and the automatic import of the phone preference window against
// phonesim on loopback, through the real command channel and TFTP server.

#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

#include "app/cur_phone_setting_view.h"
#include "app/login_phone.h"
#include "app/mivo_doc.h"
#include "app/phone_preference.h"
#include "app/preference_transfers.h"
#include "app/progress_pane_bar.h"
#include "app/qt_dialog_provider.h"
#include "app/upload_image_view.h"
#include "editors/filter_edit.h"
#include "editors/phone_book_page.h"
#include "editors/phone_book_panel.h"
#include "editors/preference_pages.h"
#include "link/qt/link_session.h"
#include "operations/login_operation.h"
#include "operations/operation_texts.h"
#include "phone_fixture.h"
#include "settings/config_line.h"
#include "testsupport/phonesim_process.h"

namespace mivo::app::testing {
namespace {

using link::PhoneLinkState;
using operations::TransferOutcome;
namespace texts = operations::texts;

constexpr int kLimitMs = kPhoneLimitMs;

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

struct Fixture : PhoneFixture {
  using PhoneFixture::PhoneFixture;

  // A new document, saved once so that its file exists and the export asks nothing but
  // the phone book question.
  CPhonePreference* NewSavedWindow() {
    app->OnFileNew();
    auto* window = app->ActiveDocument();
    if (window == nullptr || !window->Save(true)) return nullptr;
    dialogs.messages.clear();
    return window;
  }

  // Logs in through the Login window as User (the phone takes "pw"); true once the
  // confirmation has come.
  bool LogInAsUser() {
    if (!Startup()) return false;
    if (keepAliveMs > 0) Session().channel().SetKeepAlivePeriods(keepAliveMs, 2 * keepAliveMs);
    CMivoDoc& document = app->Document();
    if (!QTest::qWaitFor([&] { return document.FindView(kCommandLogin) != nullptr; }, kLimitMs)) {
      return false;
    }
    auto* login = static_cast<CLoginPhone*>(document.FindView(kCommandLogin));
    login->findChild<QComboBox*>("roleList")->setCurrentIndex(int(operations::LoginRole::kUser));
    login->findChild<editors::CFilterEdit*>("password")->SetText("pw");
    const int confirmed = phone.Count("-> CNF login");
    QTest::mouseClick(login->findChild<QPushButton*>("ok"), Qt::LeftButton);
    return QTest::qWaitFor([&] { return phone.Count("-> CNF login") > confirmed; }, kLimitMs);
  }

  // Holds the box that shows `text` open for `periods` keep-alive periods (running events
  // as its own loop does) and notes how the link fared meanwhile.
  struct Held {
    bool done = false;
    PhoneLinkState state = PhoneLinkState::Offline;
    int probesAnswered = 0;
  };
  void HoldOpen(const QString& text, int periods, Held& held) {
    dialogs.onEveryOpen = [this, text, periods, &held](const QString& shown) {
      if (held.done || shown != text) return;
      held.done = true;
      HoldHere(periods, held);
    };
  }
  void HoldHere(int periods, Held& held) {
    const int probes = phone.Count("-> CNF probe");
    QTest::qWait(periods * keepAliveMs);
    held.state = State();
    held.probesAnswered = phone.Count("-> CNF probe") - probes;
  }

  int keepAliveMs = 0;  // shortened keep-alive of LogInAsUser; 0 keeps the program's

  // Waits until the operation of the window ended.
  static bool Ended(const CPhonePreference& window, bool import) {
    return QTest::qWaitFor(
        [&] {
          const CPreferenceTransfers& transfers = window.Transfers();
          const auto outcome =
              import ? transfers.Import()->outcome() : transfers.Export()->outcome();
          // An export is over once its read-back is.
          return outcome != TransferOutcome::kRunning && !transfers.Running();
        },
        kLimitMs);
  }
};

// Replaces "name=..." lines of a configuration file and prepends `before`; false when a
// setting is not in the file.
bool EditFile(const std::string& path,
              const std::vector<std::pair<std::string, std::string>>& values,
              const std::string& before = {}) {
  std::string text = "\r\n" + testsupport::ReadFile(path);
  for (const auto& [name, value] : values) {
    const std::size_t at = text.find("\r\n" + name + "=");
    if (at == std::string::npos) {
      qWarning("%s not in %s", name.c_str(), text.c_str());
      return false;
    }
    const std::size_t end = text.find("\r\n", at + 2);
    text.replace(at + 2, end - at - 2, name + "=" + value);
  }
  testsupport::WriteFile(path, before + text.substr(2));
  return true;
}

}  // namespace

class TransfersTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setApplicationName("mivo-transfers-tests");
    QApplication::setOrganizationName("mivo-tests");
    if (std::getenv("PHONESIM") == nullptr) QSKIP("PHONESIM not set");
  }

  // The window's values reach the phone with the bar in the status bar, and an import
  // into another window brings them back.
  void exportThenImportBringsTheValuesBack() {
    Phone phone({"--tftp-delay", "3:300"});
    Fixture fixture(phone);
    QVERIFY(fixture.ConnectAsAdmin());
    CPhonePreference* source = fixture.NewSavedWindow();
    QVERIFY(source != nullptr);
    const std::vector<std::pair<std::string, std::string>> values = {
        {"Prof1_Name", "Lab"}, {"Prof1_SSID", "lab-net"}, {"DispGreetingMsg", "Lab desk"}};
    QVERIFY(EditFile(source->Id().path, values));

    const std::size_t logRows = fixture.app->Log().Rows().size();
    fixture.dialogs.answers.push_back(MessageAnswer::kOk);  // the empty phone book
    bool barShown = false;
    // The bar fits the status bar, which keeps its height (the client area does not shrink).
    const int statusHeight = fixture.Frame().statusBar()->sizeHint().height();
    int heightWithBar = statusHeight;
    source->RunExport();
    QCOMPARE(fixture.dialogs.MessageTexts(), QStringList{Q(texts::kPhoneBookEmpty)});
    QCOMPARE(source->Transfers().Export()->outcome(), TransferOutcome::kRunning);
    QVERIFY(QTest::qWaitFor(
        [&] {
          if (QProgressBar* bar = CProgressPaneBar::Bar(fixture.Frame())) {
            if (bar->isVisibleTo(&fixture.Frame())) {
              barShown = true;
              heightWithBar = fixture.Frame().statusBar()->sizeHint().height();
            }
          }
          return source->Transfers().Export()->outcome() != TransferOutcome::kRunning;
        },
        kLimitMs));
    QCOMPARE(source->Transfers().Export()->outcome(), TransferOutcome::kSucceeded);
    QVERIFY(Fixture::Ended(*source, false));  // and its read-back
    QVERIFY(barShown);
    QCOMPARE(heightWithBar, statusHeight);
    QVERIFY(fixture.dialogs.MessageTexts().contains(Q(texts::kUploadSucceeded)));
    QCOMPARE(fixture.app->Log().Rows().size(), logRows + 1);

    fixture.app->OnFileNew();
    CPhonePreference* target = fixture.app->ActiveDocument();
    QVERIFY(target != nullptr && target != source);
    target->RunImport();
    QVERIFY(Fixture::Ended(*target, true));
    QCOMPARE(target->Transfers().Import()->outcome(), TransferOutcome::kSucceeded);
    QVERIFY(fixture.dialogs.MessageTexts().contains(Q(texts::kImportFinished)));
    QCOMPARE(fixture.app->Log().Rows().size(), logRows + 2);
    const PhoneSettings& back = target->Settings();
    for (const auto& [name, value] : values) {
      const int row = back.FindParameter(name);
      QVERIFY(row >= 0);
      QCOMPARE(QString::fromStdString(back.WorkingValueText(row)), QString::fromStdString(value));
    }
    // The application's snapshot took what the phone sent.
    const int name = back.FindParameter("DispGreetingMsg");
    QCOMPARE(QString::fromStdString(std::string(fixture.app->AppSettings().CommittedText(name))),
             QString("Lab desk"));
    QVERIFY(!CProgressPaneBar::Bar(fixture.Frame()) ||
            !CProgressPaneBar::Bar(fixture.Frame())->isVisibleTo(&fixture.Frame()));
  }

  // Lines past the phone book count pass the export check and reach the phone, which
  // rejects each: error 201, then the list of the three.
  void settingsThePhoneRejectsAreListed() {
    Phone phone;
    Fixture fixture(phone);
    QVERIFY(fixture.ConnectAsAdmin());
    CPhonePreference* window = fixture.NewSavedWindow();
    QVERIFY(window != nullptr);
    QVERIFY(EditFile(window->Id().path, {},
                     "PhBook_Count=0\r\nPhBook_Name=x\r\nBogus1=1\r\nBogus2=2\r\n"));
    fixture.dialogs.answers.push_back(MessageAnswer::kOk);
    window->RunExport();
    QVERIFY(Fixture::Ended(*window, false));
    QCOMPARE(window->Transfers().Export()->outcome(), TransferOutcome::kFailed);
    QCOMPARE(fixture.dialogs.errors.size(), std::size_t{1});
    QCOMPARE(fixture.dialogs.errors[0].code, 201);
    QCOMPARE(fixture.dialogs.unknownSettings,
             QStringList{"PhBook_Name=x\r\nBogus1=1\r\nBogus2=2\r\n"});
  }

  // The login's import runs in a hidden window of its own, past the user's limit of
  // five: their windows stay as they were, no limit message shows, Current Phone Settings
  // shows the phone, and the hidden window is gone at the end.
  void automaticImportAfterLoginFillsCurrentSettings() {
    Phone phone({"--user-password", "pw", "--hardware-info", "C5837-B7"});
    Fixture fixture(phone);
    QVERIFY(fixture.Startup());
    CMivoDoc& document = fixture.app->Document();
    QVERIFY(QTest::qWaitFor([&] { return document.FindView(kCommandLogin) != nullptr; }, kLimitMs));
    for (int i = 0; i < kMaxPreferenceWindows; ++i) fixture.app->OnFileNew();
    QCOMPARE(fixture.Count(kCommandPhonePreference), kMaxPreferenceWindows);
    const CMivoFormView* active = fixture.Active();

    auto* login = static_cast<CLoginPhone*>(document.FindView(kCommandLogin));
    login->findChild<QComboBox*>("roleList")->setCurrentIndex(int(operations::LoginRole::kUser));
    login->findChild<editors::CFilterEdit*>("password")->SetText("pw");
    QTest::mouseClick(login->findChild<QPushButton*>("ok"), Qt::LeftButton);
    auto* current = qobject_cast<CCurPhoneSettingView*>(document.FindView(kCommandCurrentSettings));
    QVERIFY(current != nullptr);
    int mostWindows = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
          mostWindows = std::max(mostWindows, fixture.Count(kCommandPhonePreference));
          return current->findChild<QLineEdit*>("hardwareInfo")->text() == "C5837-B7" &&
                 fixture.app->AutoImport().Window() == nullptr;
        },
        kLimitMs));
    Settle();
    QCOMPARE(mostWindows, kMaxPreferenceWindows + 1);
    QCOMPARE(fixture.Count(kCommandPhonePreference), kMaxPreferenceWindows);
    QCOMPARE(fixture.dialogs.MessageTexts(), QStringList{"On-Line Mode"});
    QVERIFY(fixture.dialogs.errors.empty());
    QCOMPARE(fixture.Active(), active);
    for (const CMivoFormView* view : document.Views()) {
      if (view->CommandId() != kCommandPhonePreference) continue;
      QCOMPARE(static_cast<const CPhonePreference*>(view)->NewFlag(), 1);
      QVERIFY(view->Frame() != nullptr && view->Frame()->isVisible());
    }
    QVERIFY(!current->findChild<QLineEdit*>("ipAddress")->text().isEmpty());
  }

  // Change Phone logs out, tells the user to plug in the next phone and reconnects,
  // logging in as Admin at once.
  void changePhoneReconnectsAndLogsIn() {
    Phone phone;
    Fixture fixture(phone);
    QVERIFY(fixture.ConnectAsAdmin());
    CPhonePreference* window = fixture.NewSavedWindow();
    QVERIFY(window != nullptr);
    QCOMPARE(phone.Count("REQ import"), 1);  // the automatic import of the first login
    const int windows = fixture.Count(kCommandPhonePreference);
    window->RunChangePhone();
    QVERIFY(QTest::qWaitFor(
        [&] {
          return phone.Count("REQ login admin") == 2 && fixture.State() == PhoneLinkState::Online;
        },
        kLimitMs));
    QVERIFY(phone.process->Log().find("REQ logout") != std::string::npos);
    QCOMPARE(fixture.dialogs.MessageTexts().count(Q(texts::kUnplugForNextPhone)), 1);
    QCOMPARE(fixture.Session().link().status().GetAdminLogin(), 1);
    // The automatic login's confirmation brings the new phone's settings in, in a hidden
    // window that goes again.
    QVERIFY(QTest::qWaitFor(
        [&] {
          return phone.Count("REQ import") == 2 && fixture.app->AutoImport().Window() == nullptr;
        },
        kLimitMs));
    Settle();
    QCOMPARE(fixture.Count(kCommandPhonePreference), windows);
    QCOMPARE(fixture.State(), PhoneLinkState::Online);
    QVERIFY(fixture.dialogs.errors.empty());
  }

  // A confirmation of 0 for a write that the utility refused (too large) received
  // nothing: "Have no Import Data!!" instead of the finished message, the window keeps its
  // settings, no log entry.
  void importThatReceivedNothingChangesNothing() {
    Phone phone({"--import-size", "30721", "--import-status", "0"});
    Fixture fixture(phone);
    QVERIFY(fixture.ConnectAsAdmin());
    CPhonePreference* window = fixture.NewSavedWindow();
    QVERIFY(window != nullptr);
    PhoneSettings& settings = window->Settings();
    const int row = settings.FindParameter("Prof1_Name");
    settings.SetWorkingText(row, "Mine");
    const std::size_t logRows = fixture.app->Log().Rows().size();
    window->RunImport();
    QVERIFY(Fixture::Ended(*window, true));
    QCOMPARE(window->Transfers().Import()->outcome(), TransferOutcome::kFailed);
    QVERIFY(fixture.dialogs.MessageTexts().contains(Q(texts::kNoImportData)));
    QVERIFY(!fixture.dialogs.MessageTexts().contains(Q(texts::kImportFinished)));
    QCOMPARE(fixture.app->Log().Rows().size(), logRows);
    QCOMPARE(QString::fromStdString(std::string(settings.WorkingText(row))), QString("Mine"));
  }

  // With MIVO_SCREENSHOT_DIR set: the main window at 1024x768 during an export (the bar
  // in the status bar), and the "Phone Unknown Settings" dialog.
  void screenshots() {
    const char* folder = std::getenv("MIVO_SCREENSHOT_DIR");
    if (folder == nullptr) QSKIP("MIVO_SCREENSHOT_DIR not set");
    Phone phone({"--tftp-delay", "3:60000"});
    Fixture fixture(phone);
    fixture.Frame().showNormal();
    fixture.Frame().setGeometry(0, 0, 1024, 768);
    QVERIFY(fixture.ConnectAsAdmin());
    CPhonePreference* window = fixture.NewSavedWindow();
    QVERIFY(window != nullptr);
    fixture.dialogs.answers.push_back(MessageAnswer::kOk);
    window->RunExport();
    QVERIFY(QTest::qWaitFor(
        [&] {
          QProgressBar* bar = CProgressPaneBar::Bar(fixture.Frame());
          return bar != nullptr && bar->isVisibleTo(&fixture.Frame()) && bar->value() > 0;
        },
        kLimitMs));
    QVERIFY(fixture.Frame().grab().save(QString(folder) + "/export-progress-1024x768.png"));

    QtDialogProvider real;
    bool saved = false;
    QTimer::singleShot(0, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr) return;
      saved = dialog->grab().save(QString(folder) + "/phone-unknown-settings.png");
      dialog->close();
    });
    real.UnknownSettings(&fixture.Frame(), "PhBook_Name=x\r\nBogus1=1\r\nBogus2=2\r\n");
    QVERIFY(saved);

    saved = false;
    QTimer::singleShot(0, [&] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (dialog == nullptr) return;
      saved = dialog->grab().save(QString(folder) + "/unknown-setting.png");
      dialog->close();
    });
    ParsedSettingLine line;
    line.code = 201;
    line.name = "Prof1_SSIDName";
    line.value = "office-net";
    const SettingDialogAnswer answer =
        real.SettingError(&fixture.Frame(), {window->Settings(), line, 0});
    QVERIFY(saved);
    QCOMPARE(answer.result, SettingDialogResult::kClose);
  }

  // A phone that closes right after a confirmation: the program is still inside that
  // reply's read event, in the keep-alive pause the confirmation started, when the close
  // arrives. It reports the lost connection once, goes off-line and keeps running; what
  // the phone confirmed before it closed is reported as done.
  void aPhoneClosingRightAfterItsConfirmation_data() {
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("confirmed");
    QTest::newRow("login") << "login:reply" << QString();
    QTest::newRow("automatic import") << "import:reply" << QString();
    QTest::newRow("export") << "upload:reply" << Q(texts::kUploadSucceeded);
    QTest::newRow("firmware") << "fwupgrade:reply" << Q(texts::kUploadSucceeded);
  }
  void aPhoneClosingRightAfterItsConfirmation() {
    QFETCH(QString, close);
    QFETCH(QString, confirmed);
    Phone phone({"--user-password", "pw", "--close-at", close.toStdString()});
    Fixture fixture(phone);
    QVERIFY(fixture.LogInAsUser());
    if (close == "upload:reply" || close == "fwupgrade:reply") {
      QVERIFY(QTest::qWaitFor(
          [&] {
            return fixture.State() == PhoneLinkState::Online &&
                   fixture.app->AutoImport().Window() == nullptr;
          },
          kLimitMs));
      fixture.dialogs.messages.clear();
      fixture.dialogs.answers.push_back(MessageAnswer::kOk);  // the empty phone book, reboot
      if (close == "upload:reply") {
        CPhonePreference* window = fixture.NewSavedWindow();
        QVERIFY(window != nullptr);
        fixture.dialogs.answers.push_back(MessageAnswer::kOk);
        window->RunExport();
      } else {
        const std::string image = (fixture.folder / "p006.bin").string();
        testsupport::WriteFile(image, std::string(3000, 'i'));
        fixture.Frame().ExecuteCommand(kCommandUploadFirmware);
        auto* upload =
            qobject_cast<CUploadImage*>(fixture.app->Document().FindView(kCommandUploadFirmware));
        QVERIFY(upload != nullptr);
        upload->findChild<QLineEdit*>("path")->setText(QString::fromStdString(image));
        upload->findChild<QPushButton*>("ok")->click();
      }
    }
    QTRY_COMPARE_WITH_TIMEOUT(fixture.State(), PhoneLinkState::Offline, kLimitMs);
    Settle();
    QCOMPARE(fixture.dialogs.errors.size(), std::size_t{1});
    QCOMPARE(fixture.dialogs.errors[0].code, 305);
    if (!confirmed.isEmpty()) QVERIFY(fixture.dialogs.MessageTexts().contains(confirmed));
    QVERIFY(fixture.app->AutoImport().Window() == nullptr);
    QVERIFY(fixture.app->Document().FindView(kCommandLogin) == nullptr);
    // The program is still there: it reaches the phone again.
    fixture.app->RunLoginCommand();
    QTRY_VERIFY_WITH_TIMEOUT(fixture.State() == PhoneLinkState::ModeQuery, kLimitMs);
  }

  // A box opened while a reply of the phone is handled (the login's "On-Line Mode", an
  // export's success or failure, the end of an import) or by a command stays open for a
  // dozen keep-alive periods: the phone's probe replies are read inside it and the link
  // stays On-Line.
  void theLinkStaysOnLineWhileABoxIsOpen_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("options");
    QTest::newRow("login") << Q(texts::kOnLineMode) << QStringList();
    QTest::newRow("export") << Q(texts::kUploadSucceeded) << QStringList();
    QTest::newRow("export refused")
        << "ERR 201" << QStringList{"--reject-on-upload", "DispGreetingMsg"};
    QTest::newRow("import") << Q(texts::kImportFinished) << QStringList();
    QTest::newRow("about") << "About" << QStringList();
  }
  void theLinkStaysOnLineWhileABoxIsOpen() {
    QFETCH(QString, box);
    QFETCH(QStringList, options);
    constexpr int kPeriods = 12;
    std::vector<std::string> phoneOptions = {"--user-password", "pw"};
    for (const QString& option : options) phoneOptions.push_back(option.toStdString());
    Phone phone(phoneOptions);
    Fixture fixture(phone);
    fixture.keepAliveMs = 250;
    Fixture::Held held;
    fixture.HoldOpen(box, kPeriods, held);
    QVERIFY(fixture.LogInAsUser());
    QVERIFY(QTest::qWaitFor(
        [&] {
          return held.done || (fixture.State() == PhoneLinkState::Online &&
                               fixture.app->AutoImport().Window() == nullptr);
        },
        kLimitMs));
    if (!held.done) {
      CPhonePreference* window = fixture.NewSavedWindow();
      QVERIFY(window != nullptr);
      if (box == "About") {
        QTimer::singleShot(0, [&] {
          fixture.HoldHere(kPeriods, held);
          held.done = true;
          if (QWidget* about = QApplication::activeModalWidget()) about->close();
        });
        fixture.Frame().ExecuteCommand(kCommandAppAbout);
      } else if (box == Q(texts::kImportFinished)) {
        window->RunImport();
      } else {
        fixture.dialogs.answers.push_back(MessageAnswer::kOk);  // the empty phone book
        window->RunExport();
      }
    }
    QVERIFY(QTest::qWaitFor([&] { return held.done; }, kLimitMs));
    QCOMPARE(held.state, PhoneLinkState::Online);
    QVERIFY2(held.probesAnswered >= kPeriods / 2, qPrintable(QString::number(held.probesAnswered)));
    for (const ErrorDialogContent& error : fixture.dialogs.errors) QVERIFY(error.code != 305);
    // What the box held up goes on (an export's read-back) on a link still up.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.State(), PhoneLinkState::Online, kLimitMs);
  }

  // The question before an export of an empty phone book follows the window's Phone Book
  // tab, which the export saves and sends, not the book last saved: every entry deleted
  // and not saved yet is asked about; an entry added to a saved empty book is not.
  void emptyPhoneBookQuestionFollowsTheWindow_data() {
    QTest::addColumn<bool>("savedEntry");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("firstQuestion");
    QTest::newRow("every entry deleted, not saved")
        << true << "delete" << Q(texts::kPhoneBookEmpty);
    QTest::newRow("entry added to an empty book, not saved")
        << false << "add" << Q(texts::kSaveBeforeExport);
    QTest::newRow("empty book, saved") << false << "" << Q(texts::kPhoneBookEmpty);
  }
  void emptyPhoneBookQuestionFollowsTheWindow() {
    QFETCH(bool, savedEntry);
    QFETCH(QString, edit);
    QFETCH(QString, firstQuestion);
    Phone phone;
    Fixture fixture(phone);
    QVERIFY(fixture.ConnectAsAdmin());
    CPhonePreference* window = fixture.NewSavedWindow();
    QVERIFY(window != nullptr);
    editors::PhoneBookPanel& book = window->Pages().PhoneBook().Panel();
    const auto add = [&] {
      book.Field(pages::PhoneBookField::kName).SetText("Front Desk");
      book.Field(pages::PhoneBookField::kOffice).SetText("1234");
      book.Add();
    };
    if (savedEntry) {
      add();
      QVERIFY(window->Save(false));
    }
    if (edit == "delete") {
      book.List().selectRow(0);
      book.Delete();
      QVERIFY(window->Pages().PhoneBook().IsEmpty());
    } else if (edit == "add") {
      add();
    }
    QCOMPARE(window->IsModified(), !edit.isEmpty());
    fixture.dialogs.messages.clear();
    window->RunExport();  // the first question is answered Cancel
    QVERIFY(!fixture.dialogs.messages.empty());
    QCOMPARE(fixture.dialogs.messages.front().text, firstQuestion);
    QCOMPARE(fixture.dialogs.messages.size(), std::size_t{1});
    QCOMPARE(phone.Count("<- REQ upload"), 0);
  }

  // A path of 127 characters is refused before any question, and nothing is sent.
  void longPathIsRefusedFirst() {
    Phone phone;
    Fixture fixture(phone);
    QVERIFY(fixture.ConnectAsAdmin());
    fixture.app->OnFileNew();
    CPhonePreference* window = fixture.app->ActiveDocument();
    QVERIFY(window != nullptr);
    std::string path = (fixture.folder / "").string();
    path += std::string(127 - path.size() - 4, 'x') + ".txt";
    CMivoObjectID id = window->Id();
    id.path = path;
    window->SetId(std::move(id));
    window->RunExport();
    QCOMPARE(fixture.dialogs.MessageTexts(), QStringList{Q(texts::kPathTooLong)});
    QCOMPARE(window->Transfers().Export()->outcome(), TransferOutcome::kIdle);
    QCOMPARE(fixture.State(), PhoneLinkState::Online);
  }
};

}  // namespace mivo::app::testing

QTEST_MAIN(mivo::app::testing::TransfersTest)
#include "transfers_test.moc"
