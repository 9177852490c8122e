/*
 * Widget tests for CFilterEdit. Each test drives the field as a user would, with QTest keys, the
 * application clipboard, input-method events and the field's own SetText/Paste/Cut/Clear, then
 * compares the text, cursor, selection and textChanged signals. Every slot builds its own field,
 * so the only shared state is the clipboard, which each paste or cut test sets before it reads it.
 * One test shows a window and nests a modal event loop inside the field's own textChanged.
 */
#include "editors/filter_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QSignalSpy>
#include <QtTest>

using mivo::editors::CFilterEdit;
using mivo::pages::FilterKind;
using mivo::pages::FilterSettings;
using mivo::pages::kDialCharacters;
using mivo::pages::kHexCharacters;
using mivo::pages::WithBackspace;

class FilterEditTest : public QObject {
  Q_OBJECT

 private slots:
  // Keys outside the dial set are dropped one at a time: the 'a' in "12a#" is lost and the rest
  // stays, giving "12#". Backspace still deletes.
  void typingOutsideTheAllowedSetChangesNothing() {
    CFilterEdit edit;
    edit.SetFilter({WithBackspace(kDialCharacters), U"", 23, FilterKind::Dial});
    QTest::keyClicks(&edit, "12a#");
    QCOMPARE(edit.text(), QString("12#"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QString("12"));
  }

  // Traced: at ten characters, the '7' replaces the '3' under the cursor and the cursor moves to
  // 4. The selection (5, 3) covers "567", and the single 'x' replaces it, giving "01274x89". Those
  // eight characters leave room, so "xy" is inserted. At the end of a full field there is nothing
  // to overwrite, so 'z' is dropped.
  void typingAtTheMaximumOverwrites() {
    CFilterEdit edit;
    edit.SetMaximumLength(10);
    edit.SetText("0123456789");
    edit.setCursorPosition(3);
    QTest::keyClicks(&edit, "7");
    QCOMPARE(edit.text(), QString("0127456789"));
    QCOMPARE(edit.cursorPosition(), 4);
    // A selection is replaced by the one character.
    edit.setSelection(5, 3);
    QTest::keyClicks(&edit, "x");
    QCOMPARE(edit.text(), QString("01274x89"));
    QTest::keyClicks(&edit, "xy");  // now below the maximum: inserted
    QCOMPARE(edit.text(), QString("01274xxy89"));
    edit.end(false);
    QTest::keyClicks(&edit, "z");  // at the end: dropped
    QCOMPARE(edit.text(), QString("01274xxy89"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QString("01274xxy8"));
  }

  // The clipboard text is cleaned to "1234*" and replaces the selected second '9'. Afterwards the
  // selection keeps its start (1) and length (1) over the new text.
  void pasteIsCleanedAndRestoresTheSelection() {
    CFilterEdit edit;
    edit.SetFilter({WithBackspace(kDialCharacters), U"", 23, FilterKind::Dial});
    edit.SetText("99");
    edit.setSelection(1, 1);
    QApplication::clipboard()->setText("12-34*");
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    edit.Paste();
    QCOMPARE(edit.text(), QString("91234*"));
    QCOMPARE(edit.selectionStart(), 1);
    QCOMPARE(edit.selectedText(), QString("1"));
    // One change, already clean: a page's change check never sees the raw paste.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QString("91234*"));

    // Ctrl+V is a typed character: refused where the set lacks it.
    QApplication::clipboard()->setText("5");
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit.text(), QString("91234*"));
  }

  // Lowering the maximum or excluding characters filters the current text at once: all 25 'n' are
  // first cut to 20, then to 5, then all removed.
  void setTextKeepsTheFirstMaximumCharacters() {
    CFilterEdit edit;
    edit.SetMaximumLength(20);
    edit.SetText(QString(25, 'n'));
    QCOMPARE(edit.text(), QString(20, 'n'));
    // A tighter filter cleans the text at once.
    edit.SetMaximumLength(5);
    QCOMPARE(edit.text(), QString(5, 'n'));
    edit.SetExcludedCharacters(U"n");
    QCOMPARE(edit.text(), QString());
  }

  // While the ten asterisks show, '*' is refused. The first accepted key replaces the whole text
  // instead of being inserted.
  void typingIntoAMaskedHexFieldStartsANewValue() {
    CFilterEdit edit;
    edit.SetFilter({WithBackspace(kHexCharacters), U"", 10, FilterKind::Hex});
    edit.SetText("**********");
    QTest::keyClicks(&edit, "*");
    QCOMPARE(edit.text(), QString("**********"));
    QTest::keyClicks(&edit, "A1");
    QCOMPARE(edit.text(), QString("A1"));
  }

  // The commit string goes through the same filter as typed keys, and the cleaned result arrives
  // as a single textChanged instead of one per character.
  void textFromAnInputMethodIsCleaned() {
    CFilterEdit edit;
    edit.SetFilter({WithBackspace(kDialCharacters), U"", 5, FilterKind::Dial});
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    QInputMethodEvent event;
    event.setCommitString("12-3456");
    QApplication::sendEvent(&edit, &event);
    QCOMPARE(edit.text(), QString("1234"));
    QCOMPARE(changed.count(), 1);
  }

  // A change that opens a modal box (as a page's refusal does): the characters typed on
  // while it is open go to the field after it, Enter still answers the box. "Zoë Desk"
  // typed in one go gives "Zo Desk", also through an input method.
  void keysTypedOnWhileABoxIsOpenStayInTheField_data() {
    QTest::addColumn<bool>("inputMethod");
    QTest::newRow("key") << false;
    QTest::newRow("input method") << true;
  }
  void keysTypedOnWhileABoxIsOpenStayInTheField() {
    QFETCH(bool, inputMethod);
    QWidget window;
    auto* edit = new CFilterEdit(&window);
    edit->SetMaximumLength(20);
    window.show();
    edit->setFocus();
    const QString accented = QString(QChar(0x00eb));
    QString typedToBox;
    // The handler runs inside the field's own change, so box.exec() below nests an event loop
    // while the edit is still in progress.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [&](const QString& text) {
      if (!text.contains(accented)) return;
      QMessageBox box(QMessageBox::NoIcon, "mivo", "refused", QMessageBox::Ok, &window);
      // The zero-delay timer fires only once exec() is running, so " Desk" reaches the box while
      // it is visible; typedToBox records that this happened.
      QTimer::singleShot(0, &box, [&] {
        QWidget* target = box.focusWidget() != nullptr ? box.focusWidget() : &box;
        QTest::keyClicks(target, " Desk");
        typedToBox = box.isVisible() ? "open" : "closed";
        QTest::keyClick(target, Qt::Key_Return);
      });
      box.exec();
      // Cuts the text before the accented character, as a refusal would. The final "Zo Desk"
      // therefore needs the keys typed at the box to be added after this.
      edit->SetText(text.left(text.indexOf(accented)));
    });
    QTest::keyClicks(edit, "Zo");
    if (inputMethod) {
      QInputMethodEvent event;
      event.setCommitString(accented);
      QApplication::sendEvent(edit, &event);
    } else {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, accented);
      QApplication::sendEvent(edit, &press);
    }
    QCOMPARE(typedToBox, QString("open"));
    QCOMPARE(edit->text(), QString("Zo Desk"));
  }

  // With only a cursor and no selection, Cut and Clear do nothing. With "bc" selected, Cut removes
  // it and puts it on the clipboard; Clear then removes the selected 'a'.
  void cutAndClearActOnTheSelectionOnly() {
    CFilterEdit edit;
    edit.SetText("abcdef");
    edit.setCursorPosition(2);
    edit.Cut();
    edit.Clear();
    QCOMPARE(edit.text(), QString("abcdef"));
    edit.setSelection(1, 2);
    edit.Cut();
    QCOMPARE(edit.text(), QString("adef"));
    QCOMPARE(QApplication::clipboard()->text(), QString("bc"));
    edit.setSelection(0, 1);
    edit.Clear();
    QCOMPARE(edit.text(), QString("def"));
  }
};

// QTEST_MAIN creates the QApplication that the widgets and the clipboard need, then runs every
// private slot.
QTEST_MAIN(FilterEditTest)
#include "filter_edit_test.moc"
