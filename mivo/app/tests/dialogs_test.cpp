// The "Warning Message" error dialog and the plain message boxes of the real program.

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "app/app_ports.h"
#include "app/connecting_dialog.h"
#include "app/error_dialog.h"
#include "app/qt_dialog_provider.h"
#include "app_fixture.h"

namespace mivo::app::testing {
namespace {

// Runs check on the modal dialog once it is open, then closes it.
void WhenModalOpens(std::function<void(QWidget*)> check) {
  QTimer::singleShot(0, [check = std::move(check)] {
    QWidget* modal = QApplication::activeModalWidget();
    QVERIFY(modal != nullptr);
    check(modal);
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(0);
  });
}

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setApplicationName("mivo-dialogs-tests");
    QApplication::setOrganizationName("mivo-dialogs-tests");
  }

  // The ports fill the dialog from the error table: caption suffix after " - ", the code
  // padded to two places, the description and the extra text after a tab.
  void errorDialogTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("codeText");
    QTest::addColumn<QString>("description");
    QTest::newRow("900 login") << 900 << "Login"
                               << ""
                               << "Warning Message - Login"
                               << "ERR 900"
                               << "Unknown user name.\t";
    QTest::newRow("7 unknown") << 7 << ""
                               << ""
                               << "Warning Message"
                               << "ERR  7"
                               << "Unknown error !\t";
    QTest::newRow("101 extra") << 101 << ""
                               << "prefix"
                               << "Warning Message"
                               << "ERR 101"
                               << "The specified address is already in use.\tprefix";
  }
  void errorDialogTexts() {
    QFETCH(int, code);
    QFETCH(QString, suffix);
    QFETCH(QString, extra);
    QFETCH(QString, caption);
    QFETCH(QString, codeText);
    QFETCH(QString, description);
    AppFixture fixture;
    fixture.app->Ports().ErrorDialog(code, suffix.toStdString(), extra.toStdString());
    QCOMPARE(fixture.dialogs.errors.size(), 1u);
    const ErrorDialogContent& content = fixture.dialogs.errors.front();
    QCOMPARE(content.caption, caption);
    QCOMPARE(content.codeText, codeText);
    QCOMPARE(content.description, description);

    CErrorDialog dialog(content);
    QCOMPARE(dialog.windowTitle(), caption);
    QCOMPARE(dialog.findChild<QLineEdit*>("code")->text(), codeText);
    QVERIFY(dialog.findChild<QLineEdit*>("code")->isReadOnly());
    QCOMPARE(dialog.findChild<QPlainTextEdit*>("description")->toPlainText(), description);
    QVERIFY(dialog.findChild<QPlainTextEdit*>("description")->isReadOnly());
  }

  // While the real dialog is open its code is the current help code, 0 again afterwards.
  void errorDialogSetsTheHelpCode() {
    QtDialogProvider dialogs;
    int whileOpen = -1;
    WhenModalOpens([&](QWidget*) { whileOpen = CurrentHelpCode(); });
    dialogs.ErrorDialog(nullptr, {305, "Warning Message", "ERR 305", "x"});
    QCOMPARE(whileOpen, 305);
    QCOMPARE(CurrentHelpCode(), 0);
  }

  // The connecting dialog: progress as the channel sets it, Escape ignored, ended only by
  // End() (also before Run(), which then returns at once).
  void connectingDialogEndsOnlyByTheChannel() {
    CConnectingDialog dialog;
    QCOMPARE(dialog.windowTitle(), QString("Phone Connection"));
    QCOMPARE(dialog.StatusText(), QString("Status : 0%"));
    dialog.End();
    dialog.Run();  // returns at once
    QTimer::singleShot(0, &dialog, [&dialog] {
      dialog.SetProgress(3, "15%");
      QTest::keyClick(&dialog, Qt::Key_Escape);
      QVERIFY(dialog.isVisible());
      QCOMPARE(dialog.Position(), 3);
      QCOMPARE(dialog.StatusText(), QString("Status : 15%"));
      dialog.End();
    });
    dialog.Run();
    QVERIFY(!dialog.isVisible());
  }

  // Plain boxes carry the program's title; warnings the "Warning" caption and icon.
  void messageBoxCaptionsAndIcons() {
    QtDialogProvider dialogs;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    const auto look = [&](QWidget* modal) {
      title = modal->windowTitle();
      icon = static_cast<QMessageBox*>(modal)->icon();
    };
    WhenModalOpens(look);
    dialogs.Message(nullptr, "x", "", MessageIcon::kNone, MessageButtons::kOk);
    QCOMPARE(title, QString("Velto 5837 Configuration Utility"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    WhenModalOpens(look);
    dialogs.Message(nullptr, "x", "Warning", MessageIcon::kWarning, MessageButtons::kOk);
    QCOMPARE(title, QString("Warning"));
    QCOMPARE(icon, QMessageBox::Warning);
    // Closing a Yes/No/Cancel box by its window button answers Cancel.
    WhenModalOpens([](QWidget*) {});
    QCOMPARE(
        dialogs.Message(nullptr, "x", "", MessageIcon::kQuestion, MessageButtons::kYesNoCancel),
        MessageAnswer::kCancel);
  }

  // Enter presses the default button, Yes on a Yes/No box; on a box whose Yes is the risky
  // answer it is No, and Esc answers No as well.
  void riskyQuestionsDefaultToNo() {
    const struct {
      MessageButtons buttons;
      Qt::Key key;
      MessageAnswer answer;
    } cases[] = {
        {MessageButtons::kYesNo, Qt::Key_Return, MessageAnswer::kYes},
        {MessageButtons::kYesNoDefaultNo, Qt::Key_Return, MessageAnswer::kNo},
        {MessageButtons::kYesNoDefaultNo, Qt::Key_Enter, MessageAnswer::kNo},
        {MessageButtons::kYesNoDefaultNo, Qt::Key_Escape, MessageAnswer::kNo},
    };
    QtDialogProvider dialogs;
    for (const auto& each : cases) {
      // The key only: the box must close by it, with the answer it gives. A box the key
      // left open is closed later and fails the case.
      bool forced = false;
      QTimer::singleShot(0, [key = each.key] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal != nullptr);
        QTest::keyClick(modal, key);
      });
      QTimer guard;
      guard.setSingleShot(true);
      QObject::connect(&guard, &QTimer::timeout, [&forced] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
          forced = true;
          box->done(0);
        }
      });
      guard.start(2000);
      QCOMPARE(dialogs.Message(nullptr, "x", "Warning", MessageIcon::kWarning, each.buttons),
               each.answer);
      QVERIFY(!forced);
    }
  }
};

}  // namespace mivo::app::testing

QTEST_MAIN(mivo::app::testing::DialogsTest)
#include "dialogs_test.moc"
