// The windows as their user sees them: in a main window of 1024x768 (and at a preference
// window's smallest size) every field is in sight and wide enough to read; maximised at
// 1920x1080 no field stretches beyond what its text can need; a click beside an address
// field's octets reaches it; the read-only fields of Current Phone Settings look read-only.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>

#include "app/phone_preference.h"
#include "app_fixture.h"
#include "editors/config_wizard.h"
#include "editors/filter_edit.h"
#include "editors/ip_address_edit.h"
#include "editors/preference_page.h"
#include "editors/preference_pages.h"

namespace mivo::app::testing {
namespace {

using editors::CFilterEdit;
using editors::CIpAddressEdit;

int Chars(const QWidget& widget, int count) {
  return widget.fontMetrics().horizontalAdvance(QString(count, QLatin1Char('x')));
}

// The fields shown in `form`: line edits (not an address field's octets), lists and
// address fields; with `labels` also its labels of one line.
QList<QWidget*> Fields(const QWidget& form, bool labels = false) {
  QList<QWidget*> fields;
  for (QWidget* widget : form.findChildren<QWidget*>()) {
    if (!widget->isVisible() || qobject_cast<CIpAddressEdit*>(widget->parentWidget())) continue;
    const auto* label = qobject_cast<QLabel*>(widget);
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
        qobject_cast<CIpAddressEdit*>(widget) ||
        (labels && label != nullptr && !label->wordWrap() && !label->text().isEmpty())) {
      fields << widget;
    }
  }
  return fields;
}

QString Describe(const QWidget& field, const QString& what) {
  return QString("%1 (%2 px): %3").arg(field.objectName()).arg(field.width()).arg(what);
}

// Fields and labels of `form` cut off by an enclosing widget up to `window`, or too narrow
// to read: a field with a maximum length shows 16 characters of it (all of a shorter one),
// another line edit 16, a list its longest entry, an address field its four octets, a
// label its text.
QStringList Unreadable(const QWidget& form, const QWidget& window) {
  QStringList problems;
  for (QWidget* field : Fields(form, true)) {
    for (const QWidget* inner = field; inner != &window; inner = inner->parentWidget()) {
      const QWidget* outer = inner->parentWidget();
      if (!outer->rect().contains(inner->geometry()))
        problems << Describe(*field, "cut off by " + outer->objectName());
    }
    int needed = 0;
    if (const auto* edit = qobject_cast<CFilterEdit*>(field)) {
      const int length = edit->Filter().maxLength;
      needed = Chars(*edit, length > 0 ? std::min(length, 16) : 16);
    } else if (qobject_cast<QLineEdit*>(field)) {
      needed = Chars(*field, 16);
    } else {
      needed = field->sizeHint().width();
    }
    if (field->width() < needed) problems << Describe(*field, QString("needs %1").arg(needed));
  }
  return problems;
}

// Fields of `form` wider than their text can need: a line edit than its maximum length (at
// least the 26 characters of a WEP key; 64 at most, and 40 without a maximum) and a few
// characters, a list or an address field than its contents. A form may give a field more
// as its smallest width, or a list a width range of its own, to line it up with others.
QStringList Stretched(const QWidget& form) {
  QStringList problems;
  for (QWidget* field : Fields(form)) {
    int widest = 0;
    if (const auto* edit = qobject_cast<CFilterEdit*>(field)) {
      const int length = edit->Filter().maxLength;
      widest = Chars(*edit, length > 0 ? std::clamp(length, 26, 64) + 4 : 44);
    } else if (const auto* line = qobject_cast<QLineEdit*>(field)) {
      const int length = line->maxLength() < 32767 ? line->maxLength() : 0;
      widest = Chars(*line, length > 0 ? std::clamp(length, 26, 64) + 4 : 44);
    } else {
      widest = field->sizeHint().width() + Chars(*field, 2);
      if (qobject_cast<QComboBox*>(field) != nullptr && field->maximumWidth() < QWIDGETSIZE_MAX)
        widest = std::max(widest, field->maximumWidth());
    }
    widest = std::max(widest, field->minimumWidth());
    if (field->width() > widest) problems << Describe(*field, QString("at most %1").arg(widest));
  }
  return problems;
}

struct Program {
  Program() {
    fixture.Frame().showNormal();
    fixture.Frame().setGeometry(0, 0, 1024, 768);
    QCoreApplication::processEvents();
  }
  QRect Area() const { return fixture.Frame().Client().viewport()->rect(); }
  void Maximise() {
    fixture.Frame().setGeometry(0, 0, 1920, 1080);
    QCoreApplication::processEvents();
  }
  CPhonePreference& NewDocument() {
    fixture.app->OnFileNew();
    return static_cast<CPhonePreference&>(*fixture.Active());
  }

  AppFixture fixture;
};

}  // namespace

class LayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setApplicationName("mivo-layout-tests");
    QApplication::setOrganizationName("mivo-tests");
  }

  // A new preference window in a main window of 1024x768, as it opens and at its smallest:
  // every tab's fields in sight and readable, the window in the area.
  void preferenceWindowAt1024x768() {
    Program program;
    CPhonePreference& document = program.NewDocument();
    CChildFrame& frame = *document.Frame();
    QVERIFY(program.Area().contains(frame.geometry()));
    QVERIFY(frame.minimumSizeHint().width() <= program.Area().width());
    QVERIFY(frame.minimumSizeHint().height() <= program.Area().height());
    // Opened no smaller than its smallest size: nothing in it squeezed.
    QCOMPARE(frame.size().expandedTo(frame.minimumSizeHint()), frame.size());
    for (const bool smallest : {false, true}) {
      if (smallest) frame.resize(frame.minimumSizeHint());
      for (int tab = 0; tab < pages::kPreferenceTabCount; ++tab) {
        document.Pages().SelectTab(pages::PreferenceTab(tab));
        QCoreApplication::processEvents();
        const QWidget& page = document.Pages().Page(pages::PreferenceTab(tab));
        QVERIFY2(Unreadable(page, frame).isEmpty(),
                 qPrintable(QString("tab %1%2: ").arg(tab).arg(smallest ? " smallest" : "") +
                            Unreadable(page, frame).join("; ")));
      }
    }
  }

  // The other windows in a main window of 1024x768.
  void programWindowsAt1024x768_data() {
    QTest::addColumn<int>("command");
    QTest::newRow("Current Phone Settings") << kCommandCurrentSettings;
    QTest::newRow("Upload Firmware Image") << kCommandUploadFirmware;
    QTest::newRow("Login") << kCommandLogin;
  }
  void programWindowsAt1024x768() {
    QFETCH(int, command);
    Program program;
    CMivoFormView* view = program.fixture.Frame().OpenWindow(CMivoObjectID::Window(), command);
    QVERIFY(view != nullptr);
    CChildFrame& frame = *view->Frame();
    frame.showNormal();
    QCoreApplication::processEvents();
    QVERIFY(program.Area().contains(frame.geometry()));
    QVERIFY(frame.minimumSizeHint().width() <= program.Area().width());
    QVERIFY2(Unreadable(*view, frame).isEmpty(), qPrintable(Unreadable(*view, frame).join("; ")));
  }

  // Every page of the wizard on a screen of 1024x768: the dialog fits, its fields readable.
  void wizardAt1024x768() {
    Program program;
    CPhonePreference& document = program.NewDocument();
    editors::CConfigWizard wizard(document.Pages(), document.PageDialogs(), 0);
    wizard.show();
    QVERIFY(wizard.width() <= 1024 && wizard.height() <= 768);
    for (const pages::WizardPageInfo& info : pages::WizardPages()) {
      QVERIFY(wizard.ShowPage(info.id));
      QCoreApplication::processEvents();
      QVERIFY2(
          Unreadable(wizard, wizard).isEmpty(),
          qPrintable(QString("page %1: ").arg(info.id) + Unreadable(wizard, wizard).join("; ")));
    }
  }

  // Maximised in a main window of 1920x1080, no field stretches beyond its text: every tab
  // of a preference window, Current Phone Settings, Upload Firmware Image and the wizard.
  void noFieldStretchesAt1920x1080() {
    Program program;
    CPhonePreference& document = program.NewDocument();
    program.Maximise();
    document.Frame()->showMaximized();
    for (int tab = 0; tab < pages::kPreferenceTabCount; ++tab) {
      document.Pages().SelectTab(pages::PreferenceTab(tab));
      QCoreApplication::processEvents();
      const QWidget& page = document.Pages().Page(pages::PreferenceTab(tab));
      QVERIFY2(Stretched(page).isEmpty(),
               qPrintable(QString("tab %1: ").arg(tab) + Stretched(page).join("; ")));
    }
    for (int command : {kCommandCurrentSettings, kCommandUploadFirmware}) {
      CMivoFormView* view = program.fixture.Frame().OpenWindow(CMivoObjectID::Window(), command);
      view->Frame()->showMaximized();
      QCoreApplication::processEvents();
      QVERIFY2(Stretched(*view).isEmpty(), qPrintable(Stretched(*view).join("; ")));
    }
    editors::CConfigWizard wizard(document.Pages(), document.PageDialogs(), 0);
    wizard.show();
    wizard.resize(1920, 1000);
    for (const pages::WizardPageInfo& info : pages::WizardPages()) {
      QVERIFY(wizard.ShowPage(info.id));
      QCoreApplication::processEvents();
      QVERIFY2(Stretched(wizard).isEmpty(),
               qPrintable(QString("page %1: ").arg(info.id) + Stretched(wizard).join("; ")));
    }
  }

  // A click on the blank part of an address field, right of its last octet or on a dot,
  // puts the caret in the nearest octet.
  void aClickBesideTheOctetsReachesTheField() {
    QWidget window;
    auto* field = new CIpAddressEdit(&window);
    field->resize(field->sizeHint().width() + 60, field->sizeHint().height());
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    field->SetAddress({192, 168, 1, 20});
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 3, field->height() / 2));
    QCOMPARE(QApplication::focusWidget(), &field->Octet(3));
    QCOMPARE(field->Octet(3).cursorPosition(), 2);
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(1, field->height() / 2));
    QCOMPARE(QApplication::focusWidget(), &field->Octet(0));
  }

  // The read-only fields of Current Phone Settings have the window's colour behind their
  // text, not the white of a field one can type into.
  void currentSettingsFieldsLookReadOnly() {
    Program program;
    CMivoFormView* view =
        program.fixture.Frame().OpenWindow(CMivoObjectID::Window(), kCommandCurrentSettings);
    QVERIFY(view != nullptr);
    view->Frame()->showNormal();
    QLineEdit editable(view);
    editable.setGeometry(0, 0, 80, 24);
    editable.show();
    const auto inside = [](QWidget& field) {
      return field.grab().toImage().pixelColor(field.width() - 6, field.height() / 2);
    };
    const QColor background = view->palette().color(QPalette::Window);
    QVERIFY(inside(editable) != background);
    const QList<QLineEdit*> fields = view->findChildren<QLineEdit*>();
    QVERIFY(fields.size() > 20);
    for (QLineEdit* field : fields) {
      if (field == &editable) continue;
      QVERIFY2(field->isReadOnly(), qPrintable(field->objectName()));
      QVERIFY2(inside(*field) == background, qPrintable(field->objectName()));
    }
  }
};

}  // namespace mivo::app::testing

QTEST_MAIN(mivo::app::testing::LayoutTest)
#include "layout_test.moc"
