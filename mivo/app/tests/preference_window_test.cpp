// The phone preference window as the program hosts it: the title's modified mark, Apply
// through Save, and the configuration wizard started on a window.

#include <QAbstractButton>
#include <QTabWidget>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "app/phone_preference.h"
#include "app/wizard_command.h"
#include "app_fixture.h"
#include "editors/config_wizard.h"
#include "editors/filter_edit.h"
#include "editors/phone_book_page.h"
#include "editors/preference_page.h"
#include "editors/preference_pages.h"
#include "editors/testing/user_input.h"

namespace mivo::app::testing {
namespace {

using pages::PhoneBookField;

// A page that refuses its input, as a page does after showing why.
class RefusingPage final : public editors::CPreferencePage {
 public:
  void RefreshFromDocument() override {}
  bool StoreIntoDocument() override { return false; }
  bool HasChanges() const override { return false; }
  void OnDocumentSaved() override {}
  void OnEditCut() override {}
  void OnEditCopy() override {}
  void OnEditPaste() override {}
};

CPhonePreference* NewDocument(AppFixture& fixture) {
  fixture.app->OnFileNew();
  return static_cast<CPhonePreference*>(fixture.Active());
}

void AddEntry(CPhonePreference& document, const QString& name, const QString& number) {
  editors::PhoneBookPanel& panel = document.Pages().PhoneBook().Panel();
  panel.Field(PhoneBookField::kName).SetText(name);
  panel.Field(PhoneBookField::kOffice).SetText(number);
  panel.Add();
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

class PreferenceWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setApplicationName("mivo-preference-tests");
    QApplication::setOrganizationName("mivo-tests");
  }

  // The title gains " *" on the timer's tick after a change; a successful save takes it
  // away, the phone book's mark too; the list reaches the file.
  void titleMarksChanges() {
    AppFixture fixture;
    CPhonePreference* document = NewDocument(fixture);
    QVERIFY(document != nullptr);
    QWidget* frame = document->Frame();
    const QString path = QString::fromStdString(document->Id().path);
    QCOMPARE(frame->windowTitle(), "Phone Profile - " + path + "  ");
    QVERIFY(document->TitleTimer().isActive());
    QCOMPARE(document->TitleTimer().interval(), 1000);
    QCOMPARE(document->Pages().findChild<QTabWidget*>()->count(), 6);

    AddEntry(*document, "Front Desk", "1234");
    QCOMPARE(frame->windowTitle(), "Phone Profile - " + path + "  ");  // until the tick
    document->UpdateTitle();
    QCOMPARE(frame->windowTitle(), "Phone Profile - " + path + " *");

    QVERIFY(document->Save(true));
    QVERIFY(ReadFile(document->Id().path).find("Front Desk") != std::string::npos);
    document->UpdateTitle();
    QCOMPARE(frame->windowTitle(), "Phone Profile - " + path + "  ");
  }

  // A change on any tab marks the window; Save and Save As take the mark away on every
  // tab, so Export and Exit no longer offer to save a saved file; a later change on the
  // same tab marks it again. Steps: "field=text" types into a field, "button" clicks it.
  void aSuccessfulSaveClearsEveryTabsMark_data() {
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("change");
    QTest::addColumn<QStringList>("again");
    QTest::addColumn<bool>("saveAs");
    QTest::newRow("network profile")
        << int(pages::PreferenceTab::kNetworkProfile) << QStringList{"profileNameEdit=Lobby"}
        << QStringList{"profileNameEdit=Hall"} << false;
    QTest::newRow("phone settings")
        << int(pages::PreferenceTab::kPhoneSettings) << QStringList{"greetingEdit=Hi there"}
        << QStringList{"welcomeEdit=Hello"} << false;
    QTest::newRow("user profile") << int(pages::PreferenceTab::kUserProfile)
                                  << QStringList{"warningOff"} << QStringList{"warningTone"}
                                  << false;
    QTest::newRow("phone lock password")
        << int(pages::PreferenceTab::kPhoneLock)
        << QStringList{"changeCheck", "newPasswordEdit=1234", "verifyPasswordEdit=1234"}
        << QStringList{"newPasswordEdit=99"} << false;
    QTest::newRow("phone book") << int(pages::PreferenceTab::kPhoneBook)
                                << QStringList{"nameEdit=Front Desk", "officeEdit=1234",
                                               "addButton"}
                                << QStringList{"nameEdit=Lab", "cellEdit=77", "addButton"} << false;
    QTest::newRow("speed dial") << int(pages::PreferenceTab::kSpeedDial)
                                << QStringList{"key2Edit=1234"} << QStringList{"key3Edit=5"}
                                << false;
    QTest::newRow("speed dial, save as")
        << int(pages::PreferenceTab::kSpeedDial) << QStringList{"key2Edit=1234"}
        << QStringList{"key2Edit=12"} << true;
  }
  void aSuccessfulSaveClearsEveryTabsMark() {
    QFETCH(int, tab);
    QFETCH(QStringList, change);
    QFETCH(QStringList, again);
    QFETCH(bool, saveAs);
    AppFixture fixture;
    QVERIFY(fixture.Startup());
    CPhonePreference* document = NewDocument(fixture);
    fixture.Frame().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&fixture.Frame()));
    QVERIFY(document->Save(true));
    QVERIFY(!document->IsModified());
    document->Pages().SelectTab(pages::PreferenceTab(tab));
    QWidget& page = document->Pages().Page(pages::PreferenceTab(tab));
    const auto run = [&](const QStringList& steps) {
      for (const QString& step : steps) {
        const QString name = step.section('=', 0, 0);
        if (step.contains('=')) {
          auto* field = page.findChild<editors::CFilterEdit*>(name);
          QVERIFY2(field != nullptr, qPrintable(name));
          editors::testing::Type(*field, step.section('=', 1));
        } else {
          auto* button = page.findChild<QAbstractButton*>(name);
          QVERIFY2(button != nullptr, qPrintable(name));
          editors::testing::Click(*button);
        }
      }
    };
    run(change);
    QVERIFY(document->IsModified());
    if (saveAs) {
      const QString path = QString::fromStdString(fixture.folder.path().string()) + "/As.txt";
      fixture.dialogs.files = {path};
      QVERIFY(document->SaveAs());
    } else {
      QVERIFY(document->Save(true));
    }
    QVERIFY(!document->IsModified());
    document->UpdateTitle();
    QVERIFY(document->Frame()->windowTitle().endsWith("  "));
    run(again);
    QVERIFY(document->IsModified());
  }

  // Save applies the pages first; a page that refuses stops it before anything is written
  // and its tab comes forward.
  void saveStopsAtTheRefusingPage() {
    AppFixture fixture;
    CPhonePreference* document = NewDocument(fixture);
    document->Pages().SetPage(pages::PreferenceTab::kPhoneLock, new RefusingPage);
    document->Pages().SelectTab(pages::PreferenceTab::kPhoneBook);
    QVERIFY(!document->Save(true));
    QVERIFY(!std::filesystem::exists(document->Id().path));
    QCOMPARE(document->Pages().CurrentTab(), int(pages::PreferenceTab::kPhoneLock));
    QCOMPARE(document->NewFlag(), 1);
  }

  // Ctrl+W without a preference window makes one (unsaved) and starts on Network Profile;
  // on a window showing the Phone Book tab it starts on " Phone  Book". The wizard's edits
  // stay in the window after it closes.
  void wizardStartsOnTheActiveWindow() {
    AppFixture fixture;
    QVERIFY(fixture.Action(kCommandWizard)->isEnabled());
    const WizardTarget first = FindWizardTarget(*fixture.app);
    QVERIFY(first.window != nullptr);
    QCOMPARE(first.window->NewFlag(), 1);
    QCOMPARE(first.firstChoice, 0);
    QCOMPARE(fixture.Count(kCommandPhonePreference), 1);

    first.window->Pages().SelectTab(pages::PreferenceTab::kPhoneBook);
    const WizardTarget again = FindWizardTarget(*fixture.app);
    QCOMPARE(again.window, first.window);
    QCOMPARE(again.firstChoice, 3);

    // Walk to the phone book page, add an entry and cancel, from inside the modal wizard.
    int shownPage = 0;
    QTimer::singleShot(0, [&] {
      auto* wizard = qobject_cast<editors::CConfigWizard*>(QApplication::activeModalWidget());
      if (wizard == nullptr) return;
      wizard->Next();
      shownPage = wizard->CurrentPageId();
      auto& page = *wizard->findChild<editors::PhoneBookPanel*>();
      page.Field(PhoneBookField::kName).SetText("wizard");
      page.Field(PhoneBookField::kCell).SetText("77");
      page.Add();
      wizard->reject();
    });
    fixture.Frame().ExecuteCommand(kCommandWizard);
    QCOMPARE(shownPage, 159);
    QCOMPARE(fixture.Count(kCommandPhonePreference), 1);
    QVERIFY(!first.window->Pages().PhoneBook().IsEmpty());
    QVERIFY(first.window->Frame()->windowTitle().endsWith(" *"));
  }
};

}  // namespace mivo::app::testing

QTEST_MAIN(mivo::app::testing::PreferenceWindowTest)
#include "preference_window_test.moc"
