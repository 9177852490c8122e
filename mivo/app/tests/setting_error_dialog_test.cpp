#include "app/setting_error_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/text_spin_box.h"
#include "scripted_dialogs.h"
#include "settings/phone_settings.h"

using namespace mivo;
using namespace mivo::app;

namespace {

ParsedSettingLine Line(int32_t code, std::string name, std::string value) {
  ParsedSettingLine line;
  line.code = code;
  line.name = std::move(name);
  line.value = std::move(value);
  return line;
}

QString Field(const CSettingErrorDialog& dialog, const char* name) {
  if (auto* edit = dialog.findChild<QLineEdit*>(name)) return edit->text();
  return dialog.findChild<CTextSpinBox*>(name)->text();
}

CTextSpinBox& Spin(const CSettingErrorDialog& dialog, const char* name) {
  return *dialog.findChild<CTextSpinBox*>(name);
}

// Types `text` into the spin's field in place of what it shows.
void Type(CTextSpinBox& spin, const QString& text) {
  spin.setFocus();
  spin.selectAll();
  QTest::keyClick(&spin, Qt::Key_Delete);
  QTest::keyClicks(&spin, text);
}

}  // namespace

class SettingErrorDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // An unknown parameter: the error and the line are shown; the parameter starts at the
  // first row, spins past the security settings, and the value follows the parameter's
  // kind; Apply gives the corrected line.
  void unknownParameterIsCorrectedThroughTheSpins() {
    PhoneSettings settings;
    testing::ScriptedDialogs dialogs;
    CSettingErrorDialog dialog(settings, Line(201, "Bogus", "1"), 100, dialogs);
    QCOMPARE(Field(dialog, "code"), QString("ERR 201"));
    QCOMPARE(Field(dialog, "description"), QString("Unknown setting parameter."));
    QCOMPARE(Field(dialog, "failedName"), QString("Bogus"));
    QCOMPARE(Field(dialog, "failedValue"), QString("1"));
    QVERIFY(dialog.findChild<QPushButton*>("skipButton")->isEnabled());
    QCOMPARE(Field(dialog, "name"), QString("Prof1_Name"));
    QCOMPARE(Field(dialog, "value"), QString());

    CTextSpinBox& name = Spin(dialog, "name");
    CTextSpinBox& value = Spin(dialog, "value");
    name.stepBy(1);
    QCOMPARE(name.text(), QString("Prof1_Modify"));
    QCOMPARE(value.text(), QString("Disable"));
    value.stepBy(1);
    QCOMPARE(value.text(), QString("Enable"));
    value.stepBy(1);  // the last choice stays
    QCOMPARE(value.text(), QString("Enable"));

    // A typed name is looked up ignoring case; the spin goes on from it.
    Type(name, "prof1_datarate");
    QCOMPARE(value.text(), QString("1"));
    name.stepBy(1);  // Authentication .. LEAPpassword are security settings
    QCOMPARE(name.text(), QString("Prof1_PresharedKey"));
    name.stepBy(-1);
    QCOMPARE(name.text(), QString("Prof1_DataRate"));

    const struct {
      const char* name;
      const char* value;
    } prefills[] = {{"VDPTTL", "0"},
                    {"Prof2_SubnetMask", "255.255.255.0"},
                    {"Prof2_IPaddress", "1.0.0.1"},
                    {"Prof2_SSID", ""},
                    {"NoSuchName", ""}};
    for (const auto& prefill : prefills) {
      Type(name, prefill.name);
      QCOMPARE(value.text(), QString(prefill.value));
    }
    Type(name, "VDPTTL");
    value.stepBy(1);
    QCOMPARE(value.text(), QString("1"));
    Type(value, "300");
    value.stepBy(1);  // the range holds the spin
    QCOMPARE(value.text(), QString("255"));

    dialog.Apply();
    QCOMPARE(dialog.Answer().result, SettingDialogResult::kApply);
    QCOMPARE(dialog.Answer().correctedLine, std::string("VDPTTL=255\r\n"));
    QVERIFY(dialogs.messages.empty());
  }

  // Apply refuses a line of 256 characters or more and a line the buffer cannot take;
  // the dialog stays open with nothing decided.
  void applyRefusesLinesThatDoNotFit() {
    PhoneSettings settings;
    testing::ScriptedDialogs dialogs;
    CSettingErrorDialog longLine(settings, Line(1, "Prof1_SSID", "x"), 0, dialogs);
    longLine.show();
    Type(Spin(longLine, "value"), QString(244, 'a'));  // "Prof1_SSID=" + 244 + CR LF = 257
    longLine.Apply();
    QCOMPARE(dialogs.messages.size(), size_t{1});
    QCOMPARE(dialogs.messages[0].text,
             QString("The length of setting parameter and setting value is too long !"));
    QCOMPARE(dialogs.messages[0].caption, QString("Warning"));
    QVERIFY(longLine.isVisible());
    QCOMPARE(longLine.Answer().result, SettingDialogResult::kClose);

    CSettingErrorDialog full(settings, Line(1, "Prof1_SSID", "x"), 30719 - 15, dialogs);
    full.show();
    Type(Spin(full, "value"), "abcd");  // 17 bytes with CR LF
    full.Apply();
    QCOMPARE(dialogs.messages.size(), size_t{2});
    QCOMPARE(dialogs.messages[1].text,
             QString("The update setting plus configuration file size exceed the internal buffer "
                     "(30KBytes) !"));
    QVERIFY(full.isVisible());
    Type(Spin(full, "value"), "ab");  // 15 bytes: fits
    full.Apply();
    QCOMPARE(full.Answer().result, SettingDialogResult::kApply);
    QCOMPARE(full.Answer().correctedLine, std::string("Prof1_SSID=ab\r\n"));
  }

  // A known parameter with a bad value starts at that parameter; Skip is only for unknown
  // parameters; Delete, Close and the close box end with their results.
  void buttonsEndWithTheirResults() {
    PhoneSettings settings;
    testing::ScriptedDialogs dialogs;
    {
      CSettingErrorDialog dialog(settings, Line(2, "VDPTTL", "999"), 0, dialogs);
      QCOMPARE(Field(dialog, "code"), QString("ERR 002"));
      QCOMPARE(Field(dialog, "name"), QString("VDPTTL"));
      QCOMPARE(Field(dialog, "value"), QString("0"));
      QVERIFY(!dialog.findChild<QPushButton*>("skipButton")->isEnabled());
      dialog.Skip();
      QCOMPARE(dialog.result(), 0);  // still open
      dialog.findChild<QPushButton*>("deleteButton")->click();
      QCOMPARE(dialog.Answer().result, SettingDialogResult::kDelete);
    }
    {
      CSettingErrorDialog dialog(settings, Line(201, "Bogus", "1"), 0, dialogs);
      dialog.findChild<QPushButton*>("skipButton")->click();
      QCOMPARE(dialog.Answer().result, SettingDialogResult::kSkip);
    }
    {
      CSettingErrorDialog dialog(settings, Line(201, "Bogus", "1"), 0, dialogs);
      dialog.show();
      QTest::keyClick(&dialog, Qt::Key_Escape);
      QCOMPARE(dialog.Answer().result, SettingDialogResult::kClose);
      QVERIFY(!dialog.isVisible());
    }
    {
      CSettingErrorDialog dialog(settings, Line(201, "Bogus", "1"), 0, dialogs);
      dialog.findChild<QPushButton*>("helpButton")->click();
      QCOMPARE(dialogs.messages.back().caption, QString("Help"));
      QVERIFY(dialogs.messages.back().text.startsWith("ERR 201: Unknown setting parameter."));
      dialog.findChild<QPushButton*>("closeButton")->click();
      QCOMPARE(dialog.Answer().result, SettingDialogResult::kClose);
    }
  }
};

QTEST_MAIN(SettingErrorDialogTest)
#include "setting_error_dialog_test.moc"
