// The windows of the phone operations against phonesim on loopback, through the real
// command channel and TFTP server: Upload Firmware Image (also in boot code mode),
// Reset To Factory Default, and Current Phone Settings after an import.

#include <unistd.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <functional>

#include "app/app_ports.h"
#include "app/cur_phone_setting_view.h"
#include "app/progress_pane_bar.h"
#include "app/status_panes.h"
#include "app/tftp_bindings.h"
#include "app/upload_image_view.h"
#include "link/qt/link_session.h"
#include "link/qt/qt_timers.h"
#include "operations/import_operation.h"
#include "phone_fixture.h"
#include "testsupport/phonesim_process.h"

namespace mivo::app::testing {
namespace {

using link::PhoneLinkState;
using Outcome = operations::FirmwareUpload::Outcome;

constexpr int kLimitMs = kPhoneLimitMs;

struct Fixture : PhoneFixture {
  using PhoneFixture::PhoneFixture;

  CUploadImage* Upload() const {
    return qobject_cast<CUploadImage*>(app->Document().FindView(kCommandUploadFirmware));
  }
  template <typename T>
  T* In(QWidget* view, const char* name) const {
    return view->findChild<T*>(name);
  }
};

// What the upload window showed while an image moved.
struct Watch {
  QStringList statusTexts;
  int largestPosition = -1;
  void Attach(CUploadImage& window) {
    auto* status = window.findChild<QLabel*>("status");
    QObject::connect(window.findChild<QProgressBar*>("progress"), &QProgressBar::valueChanged,
                     [this, status](int value) {
                       largestPosition = std::max(largestPosition, value);
                       if (statusTexts.isEmpty() || statusTexts.last() != status->text())
                         statusTexts << status->text();
                     });
  }
};

std::string WriteImage(const TempFolder& folder, const std::string& name, std::size_t bytes) {
  const std::string path = (folder / name).string();
  testsupport::WriteFile(path, std::string(bytes, 'i'));
  return path;
}

// Runs an import through the import operation, as the automatic import after a login
// does, with the program's ports; a window without a frame receives the hints for it.
class ImportRunner : public CMivoFormView, private operations::ImportDocument {
 public:
  explicit ImportRunner(CMivoApp& app)
      : CMivoFormView(app, CMivoObjectID::Window(), kCommandPhonePreference),
        m_tftp(app),
        m_bar(app),
        m_timers([this](int id) { m_import->OnTimer(id); }) {
    link::LinkSession& session = *app.Session();
    m_import.emplace(
        operations::ImportPorts{session.channel(), session.link(), app.Ports(), m_timers, m_tftp,
                                m_bar, app.Buffer(), app.AppSettings()},
        static_cast<operations::ImportDocument&>(*this), true);
  }
  QString Caption() const override { return "import"; }
  void OnPhoneReply(const PhoneReply& reply) override { m_import->OnPhoneReply(reply); }
  void OnTftpEvent(TransferKind kind) override { m_import->OnTftpEvent(kind); }
  operations::ImportOperation& Import() { return *m_import; }

 private:
  PhoneSettings& Settings() override { return m_settings; }
  void RefreshPages() override {}
  void ResetPhoneLockPage() override {}
  void ReloadPhoneBook() override {}
  void CloseHiddenWindow() override {}

  PhoneSettings m_settings;
  AppTftpProgress m_tftp;
  CProgressPaneBar m_bar;
  link::QtTimerPort m_timers;
  std::optional<operations::ImportOperation> m_import;
};

}  // namespace

class PhoneWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setApplicationName("mivo-phone-windows-tests");
    QApplication::setOrganizationName("mivo-tests");
    if (std::getenv("PHONESIM") == nullptr) QSKIP("PHONESIM not set");
  }

  // The image moves with the bar and the status text of the transfer, then the phone's
  // confirmation: "Upload succeeded !", the log entry, the window ready again. The path
  // in capitals is sent in small letters and the phone reads exactly the image.
  void firmwareUploadShowsProgressToSuccess() {
    // One acknowledgement held back, so the transfer takes a while to watch.
    Phone phone({"--tftp-delay", "21:400"});
    Fixture fixture(phone);
    QVERIFY(fixture.ConnectAsAdmin());
    const std::string image = WriteImage(fixture.folder, "P006_NEW.BIN", 512 * 40 + 100);

    fixture.Frame().ExecuteCommand(kCommandUploadFirmware);
    CUploadImage* window = fixture.Upload();
    QVERIFY(window != nullptr);
    QCOMPARE(fixture.FrameOf(kCommandUploadFirmware)->windowTitle(),
             QString("Upload Firmware Image"));
    QVERIFY(!fixture.In<QProgressBar>(window, "progress")->isVisibleTo(window));
    Watch watch;
    watch.Attach(*window);
    QString statusAtSuccess;
    fixture.dialogs.answers.push_back(MessageAnswer::kOk);  // the reboot question
    fixture.dialogs.whileOpen.push_back([] {});             // the reboot question
    // The status as "Upload succeeded !" shows it (other boxes may come first).
    std::function<void()> atSuccess = [&] {
      if (fixture.dialogs.messages.back().text == "Upload succeeded !") {
        statusAtSuccess = fixture.In<QLabel>(window, "status")->text();
      } else {
        fixture.dialogs.whileOpen.push_back(atSuccess);
      }
    };
    fixture.dialogs.whileOpen.push_back(atSuccess);
    // The Edit menu acts on the focused path field: Cut and Copy need a selection.
    auto* path = fixture.In<QLineEdit>(window, "path");
    QApplication::setActiveWindow(&fixture.Frame());
    path->setFocus();
    QTRY_VERIFY(path->hasFocus());
    path->setText(QString::fromStdString(image));
    path->selectAll();
    QVERIFY(fixture.Action(kCommandEditCopy)->isEnabled());
    QVERIFY(fixture.Action(kCommandEditCut)->isEnabled());
    path->deselect();
    QVERIFY(!fixture.Action(kCommandEditCopy)->isEnabled());
    QVERIFY(!fixture.Action(kCommandEditCut)->isEnabled());
    QVERIFY(fixture.Action(kCommandEditPaste)->isEnabled());
    fixture.In<QPushButton>(window, "ok")->click();
    QCOMPARE(fixture.dialogs.messages.size(), std::size_t{1});
    QCOMPARE(fixture.dialogs.messages[0].text,
             QString("The Velto 5837 phone needs to be rebooted \nto complete the process of "
                     "uploading Firmware Image.\n\nContinue ?"));

    QTRY_VERIFY_WITH_TIMEOUT(fixture.dialogs.MessageTexts().contains("Upload succeeded !"),
                             kLimitMs);
    QCOMPARE(statusAtSuccess, QString("Status : 100%   (Write Firmware Image)"));
    // Somewhere between the first block and the last, the transfer showed its share.
    const QRegularExpression transfer(R"(^Status : (\d+)%   \(Upload Firmware Image\)$)");
    bool partway = false;
    for (const QString& text : watch.statusTexts) {
      const auto match = transfer.match(text);
      if (match.hasMatch() && match.captured(1).toInt() > 0 && match.captured(1).toInt() < 100)
        partway = true;
    }
    QVERIFY2(partway, qPrintable(watch.statusTexts.join(" | ")));
    QCOMPARE(watch.largestPosition, 41);

    QCOMPARE(fixture.State(), PhoneLinkState::Online);
    QVERIFY(!fixture.In<QProgressBar>(window, "progress")->isVisibleTo(window));
    QVERIFY(fixture.In<QPushButton>(window, "ok")->isEnabled());
    QVERIFY(fixture.In<QLineEdit>(window, "path")->isEnabled());
    QCOMPARE(window->Upload()->outcome(), Outcome::kSucceeded);
    QCOMPARE(fixture.app->Log().Rows().size(), std::size_t{1});
    QVERIFY(QString::fromStdString(fixture.app->Log().Rows()[0][3])
                .contains(QString::fromStdString(image)));
    // Served only while the upload ran.
    QVERIFY(
        !fixture.app->Files()->IsOffered(QString::fromStdString(image).toLower().toStdString()));
    const std::string log = phone.process->Log();
    QVERIFY2(log.find(QString::fromStdString(image).toLower().toStdString()) != std::string::npos,
             log.c_str());
    QVERIFY2(log.find("transfer done, 20580 bytes read") != std::string::npos, log.c_str());
  }

  // The phone goes away while it reads the image: the channel reports the lost
  // connection, and message 2029 resets the window so a new upload can start.
  void lostConnectionDuringUploadResetsTheWindow() {
    Phone phone({"--tftp-delay", "5:60000"});
    Fixture fixture(phone);
    QVERIFY(fixture.ConnectAsAdmin());
    const std::string image = WriteImage(fixture.folder, "zrterm_5837.pkc", 512 * 20);
    fixture.Frame().ExecuteCommand(kCommandUploadFirmware);
    CUploadImage* window = fixture.Upload();
    QVERIFY(window != nullptr);
    fixture.dialogs.answers.push_back(MessageAnswer::kOk);
    fixture.In<QLineEdit>(window, "path")->setText(QString::fromStdString(image));
    fixture.In<QPushButton>(window, "ok")->click();
    auto* progress = fixture.In<QProgressBar>(window, "progress");
    QTRY_VERIFY_WITH_TIMEOUT(progress->isVisibleTo(window), kLimitMs);
    QCOMPARE(fixture.State(), PhoneLinkState::FirmwareUpgrading);
    QVERIFY(!fixture.In<QPushButton>(window, "cancel")->isEnabled());

    phone.process->Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!progress->isVisibleTo(window), kLimitMs);
    QCOMPARE(fixture.State(), PhoneLinkState::Offline);
    QCOMPARE(window->Upload()->outcome(), Outcome::kCutOff);
    QVERIFY(fixture.In<QPushButton>(window, "cancel")->isEnabled());
    QVERIFY(fixture.In<QPushButton>(window, "ok")->isEnabled());
    QCOMPARE(fixture.In<QLineEdit>(window, "path")->text(), QString::fromStdString(image));
    QVERIFY(fixture.app->Log().Rows().empty());
    QVERIFY(!fixture.app->Files()->IsOffered(image));
    // Cancel now closes the window.
    fixture.In<QPushButton>(window, "cancel")->click();
    Settle();
    QVERIFY(fixture.Upload() == nullptr);
  }

  // A phone in boot code mode: its mode answer opens the upload window with the boot code
  // notice, the TFTP server runs without a login, and the image goes through.
  void bootCodeModeOpensTheUploadWindowAndServesTheImage() {
    Phone phone({"--boot-code"});
    Fixture fixture(phone);
    QVERIFY(fixture.Startup());
    QTRY_VERIFY_WITH_TIMEOUT(fixture.Upload() != nullptr, kLimitMs);
    QCOMPARE(fixture.State(), PhoneLinkState::BootCodeMode);
    QCOMPARE(fixture.Active(), static_cast<CMivoFormView*>(fixture.Upload()));
    QCOMPARE(fixture.dialogs.MessageTexts(),
             QStringList{"[ Boot Code Mode ] : \n\nPlease upload firmware image first!"});
    QVERIFY(fixture.Session().tftpServer() != nullptr);
    QVERIFY(fixture.app->Document().FindView(kCommandLogin) == nullptr);
    // The indicator says what the phone does: connected, in its boot code.
    const auto* line = fixture.Frame().findChild<CLineStatusPane*>("LineStatus");
    QCOMPARE(line->Text(), QString("Boot Code"));
    QCOMPARE(line->CircleColour(), QColor(255, 0, 0));
    QCOMPARE(fixture.Frame().findChild<QLabel*>("MessagePane")->text(),
             QString("Boot code mode: waiting for a firmware image..."));

    // "..." puts the chosen file into the path field.
    const std::string image = WriteImage(fixture.folder, "p006-boot.bin", 700);
    CUploadImage* window = fixture.Upload();
    fixture.dialogs.files.push_back(QString::fromStdString(image));
    fixture.In<QPushButton>(window, "browse")->click();
    QCOMPARE(fixture.In<QLineEdit>(window, "path")->text(), QString::fromStdString(image));
    fixture.dialogs.answers.push_back(MessageAnswer::kOk);
    fixture.In<QPushButton>(window, "ok")->click();
    QTRY_VERIFY_WITH_TIMEOUT(fixture.dialogs.MessageTexts().contains("Upload succeeded !"),
                             kLimitMs);
    QCOMPARE(window->Upload()->outcome(), Outcome::kSucceeded);
    QVERIFY(phone.process->Log().find("transfer done, 700 bytes read") != std::string::npos);
    // Not logged in by the upload: still the boot code's state, never On-Line.
    QCOMPARE(fixture.State(), PhoneLinkState::BootCodeMode);
    QCOMPARE(line->Text(), QString("Boot Code"));
  }

  // Cancel on the power-down question sends nothing; OK sends the request, logs it and says
  // that the phone resets and powers down; the phone closing the connection then is the
  // expected end, no lost connection.
  void factoryResetAsksThenThePhonePowersDown() {
    Phone phone;
    Fixture fixture(phone);
    QVERIFY(fixture.ConnectAsAdmin());
    QVERIFY(fixture.Action(kCommandResetFactory)->isEnabled());
    const QString question =
        "The Velto 5837 phone needs to power down \nto complete the process of resetting with "
        "factory default values.\n\nContinue ?";
    fixture.dialogs.answers = {MessageAnswer::kCancel, MessageAnswer::kOk};
    fixture.Frame().ExecuteCommand(kCommandResetFactory);
    QCOMPARE(fixture.dialogs.MessageTexts(), QStringList{question});
    QCOMPARE(fixture.State(), PhoneLinkState::Online);
    // A request sent now reaches the phone after anything the Cancel might have sent.
    const int asked = phone.Count("<- REQ getmac");
    fixture.Session().channel().SendCommand("REQ", "getmac");
    QTRY_VERIFY_WITH_TIMEOUT(phone.Count("<- REQ getmac") > asked, kLimitMs);
    QVERIFY(phone.process->Log().find("FactoryDefault") == std::string::npos);

    const std::size_t logRows = fixture.app->Log().Rows().size();
    fixture.Frame().ExecuteCommand(kCommandResetFactory);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.State(), PhoneLinkState::Offline, kLimitMs);
    Settle();
    QVERIFY(fixture.dialogs.errors.empty());
    QCOMPARE(fixture.dialogs.MessageTexts().last(),
             QString("The Velto 5837 phone is resetting with factory default values and "
                     "powering down..."));
    QTRY_VERIFY_WITH_TIMEOUT(
        phone.process->Log().find("factory defaults restored") != std::string::npos, kLimitMs);
    const auto rows = fixture.app->Log().Rows();
    QCOMPARE(rows.size(), logRows + 1);
    QCOMPARE(QString::fromStdString(rows.front()[3]), QString("Reset to factory default values"));
    QCOMPARE(QString::fromStdString(rows.front()[1]), QString("02:00:00:00:58:37"));
  }

  // An import fills the settings buffer; the window shows the phone's identity and the
  // settings in use, the status lines are cut off the buffer, and the progress bar in the
  // status bar comes and goes. Off-line again, only the model and the version remain.
  void currentSettingsShowThePhoneAfterAnImport() {
    Phone phone({"--hardware-info", "C5837-B7", "--domain", "ETSI"});
    Fixture fixture(phone);
    QVERIFY(fixture.ConnectAsAdmin());
    auto* view = qobject_cast<CCurPhoneSettingView*>(
        fixture.app->Document().FindView(kCommandCurrentSettings));
    QVERIFY(view != nullptr);
    QCOMPARE(view->findChild<QLineEdit*>("model")->text(), QString("Velto 5837"));
    QCOMPARE(view->findChild<QLineEdit*>("utilityVersion")->text(), QString("3.0"));
    // As the login's settimeout does: the identity is asked.
    fixture.Session().channel().SendCommand("REQ", "getmac");
    fixture.Session().channel().SendCommand("REQ", "getfirmwareinfo");
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.Session().link().status().GetBootVersion().empty(), kLimitMs);

    fixture.app->AutoImport().SetFlag(1);
    ImportRunner runner(*fixture.app);
    QVERIFY(runner.Import().Start());
    QTRY_VERIFY_WITH_TIMEOUT(runner.Import().outcome() != operations::TransferOutcome::kRunning,
                             kLimitMs);
    QCOMPARE(runner.Import().outcome(), operations::TransferOutcome::kSucceeded);
    QVERIFY(fixture.dialogs.messages.empty());

    const std::pair<const char*, QString> shown[] = {
        {"mac", "02:00:00:00:58:37"},
        {"firmware", "P006.1.20"},
        {"bsp", "B1.4"},
        {"boot", "R2.1"},
        {"hardwareInfo", "C5837-B7"},
        {"domain", "ETSI"},
        {"userProfile", "Normal"},
    };
    for (const auto& [name, text] : shown) {
      QCOMPARE(view->findChild<QLineEdit*>(name)->text(), text);
    }
    const operations::CurrentSettings& fields = view->Fields();
    QCOMPARE(view->findChild<QLineEdit*>("ipAddress")->text(),
             QString::fromStdString(fields.ipAddress));
    QVERIFY(!fields.networkProfile.empty());
    QVERIFY(!fields.ipAddress.empty());
    QCOMPARE(view->findChild<QCheckBox*>("dhcpClient")->isChecked(), fields.dhcpClient);
    QVERIFY(fixture.app->Buffer().Text().find("CurUserProfile") == std::string_view::npos);
    QVERIFY(!fixture.app->Buffer().Text().empty());
    // The import's bar was shown in the status bar's pane and has gone.
    QProgressBar* bar = CProgressPaneBar::Bar(fixture.Frame());
    QVERIFY(bar != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), kLimitMs);

    fixture.Session().channel().Disconnect();
    QCOMPARE(view->findChild<QLineEdit*>("model")->text(), QString("Velto 5837"));
    QCOMPARE(view->findChild<QLineEdit*>("utilityVersion")->text(), QString("3.0"));
    for (const char* name : {"mac", "firmware", "hardwareInfo", "domain", "ipAddress",
                             "userProfile", "networkProfile"}) {
      QCOMPARE(view->findChild<QLineEdit*>(name)->text(), QString());
    }
    QVERIFY(!view->findChild<QCheckBox*>("dhcpClient")->isChecked());
  }

  // With MIVO_SCREENSHOT_DIR set: the main window at 1024x768 with the Current Phone
  // Settings after an import, and the Upload Firmware Image window during an upload.
  void screenshots() {
    const char* folder = std::getenv("MIVO_SCREENSHOT_DIR");
    if (folder == nullptr) QSKIP("MIVO_SCREENSHOT_DIR not set");
    Phone phone({"--tftp-delay", "21:60000"});
    Fixture fixture(phone);
    fixture.Frame().showNormal();
    fixture.Frame().setGeometry(0, 0, 1024, 768);
    QVERIFY(fixture.ConnectAsAdmin());
    fixture.Session().channel().SendCommand("REQ", "getmac");
    fixture.Session().channel().SendCommand("REQ", "getfirmwareinfo");
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.Session().link().status().GetBootVersion().empty(), kLimitMs);
    fixture.app->AutoImport().SetFlag(1);
    {
      ImportRunner runner(*fixture.app);
      QVERIFY(runner.Import().Start());
      QTRY_VERIFY_WITH_TIMEOUT(runner.Import().outcome() != operations::TransferOutcome::kRunning,
                               kLimitMs);
    }
    fixture.app->AutoImport().SetFlag(0);
    CChildFrame* settings = fixture.FrameOf(kCommandCurrentSettings);
    fixture.Frame().Client().setActiveSubWindow(settings);
    QVERIFY(fixture.Frame().grab().save(QString(folder) + "/current-settings-1024x768.png"));

    const std::string image = WriteImage(fixture.folder, "P006_NEW.BIN", 512 * 40);
    fixture.Frame().ExecuteCommand(kCommandUploadFirmware);
    CUploadImage* window = fixture.Upload();
    fixture.FrameOf(kCommandUploadFirmware)->move(40, 40);
    QVERIFY(fixture.Frame().grab().save(QString(folder) + "/upload-firmware-1024x768.png"));
    fixture.dialogs.answers.push_back(MessageAnswer::kOk);
    fixture.In<QLineEdit>(window, "path")->setText(QString::fromStdString(image));
    fixture.In<QPushButton>(window, "ok")->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        fixture.In<QLabel>(window, "status")->text().contains("(Upload Firmware Image)"), kLimitMs);
    QVERIFY(fixture.Frame().grab().save(QString(folder) + "/upload-progress-1024x768.png"));
  }
};

}  // namespace mivo::app::testing

QTEST_MAIN(mivo::app::testing::PhoneWindowsTest)
#include "phone_windows_test.moc"
