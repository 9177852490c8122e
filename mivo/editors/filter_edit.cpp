#include "editors/filter_edit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace mivo::editors {
namespace {

// The character a key press stands for in the filter's terms (Backspace and the clipboard
// keys as their control characters); 0 for keys the filter leaves alone (moving the
// caret, other shortcuts).
char32_t TypedCharacter(const QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) return kCtrlV;
  if (event->matches(QKeySequence::Cut)) return kCtrlX;
  if (event->matches(QKeySequence::Copy)) return kCtrlC;
  if (event->key() == Qt::Key_Backspace) return kBackspace;
  if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return 0;
  const std::u32string text = event->text().toStdU32String();
  if (text.empty() || text[0] < 32 || text[0] == 127) return 0;
  return text[0];
}

}  // namespace

CFilterEdit::CFilterEdit(QWidget* parent) : QLineEdit(parent) {}

void CFilterEdit::SetFilter(const FilterSettings& filter) { ApplyFilter(filter); }

void CFilterEdit::SetAllowedCharacters(std::u32string_view characters) {
  FilterSettings filter = m_filter;
  filter.allowed = characters;
  ApplyFilter(filter);
}

void CFilterEdit::SetExcludedCharacters(std::u32string_view characters) {
  FilterSettings filter = m_filter;
  filter.excluded = characters;
  ApplyFilter(filter);
}

void CFilterEdit::SetMaximumLength(int length) {
  FilterSettings filter = m_filter;
  filter.maxLength = std::max(length, 0);
  ApplyFilter(filter);
}

void CFilterEdit::ApplyFilter(const FilterSettings& filter) {
  const bool changed = filter.allowed != m_filter.allowed || filter.excluded != m_filter.excluded ||
                       filter.maxLength != m_filter.maxLength;
  m_filter = filter;
  if (changed) ChangeFiltered([] {}, false);
}

void CFilterEdit::SetText(const QString& text) {
  ChangeFiltered([this, &text] { QLineEdit::setText(text); }, false);
}

void CFilterEdit::Paste() {
  const bool hadSelection = hasSelectedText();
  const int start = hadSelection ? selectionStart() : cursorPosition();
  const int length = hadSelection ? static_cast<int>(selectedText().size()) : 0;
  ChangeFiltered(
      [this, start, length, hadSelection] {
        QLineEdit::paste();
        if (!CleanCurrentText()) return;
        const int size = static_cast<int>(text().size());
        const int from = std::min(start, size);
        if (hadSelection) {
          setSelection(from, std::min(length, size - from));
        } else {
          setCursorPosition(from);
        }
      },
      true);
}

void CFilterEdit::Cut() {
  if (!hasSelectedText()) return;
  copy();
  del();
}

void CFilterEdit::Clear() {
  if (hasSelectedText()) del();
}

template <typename Change>
void CFilterEdit::ChangeFiltered(Change change, bool edited) {
  const QString before = text();
  {
    const QSignalBlocker blocker(this);
    change();
    CleanCurrentText();
  }
  if (text() == before) return;
  const QString now = text();
  emit textChanged(now);
  if (edited) emit textEdited(now);
}

bool CFilterEdit::CleanCurrentText() {
  const std::u32string current = text().toStdU32String();
  const std::u32string cleaned = CleanText(current, m_filter);
  if (cleaned == current) return false;
  QLineEdit::setText(QString::fromStdU32String(cleaned));
  return true;
}

void CFilterEdit::keyPressEvent(QKeyEvent* event) {
  const char32_t ch = TypedCharacter(event);
  if (ch == 0) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  const QString current = text();
  const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
  // The rules count characters, the widget UTF-16 units.
  const int start = static_cast<int>(current.left(caret).toStdU32String().size());
  const TypedDecision decision = DecideTyped(ch, current.toStdU32String(), start, m_filter);
  event->accept();
  if (decision.action == TypedAction::kBeep) {
    QApplication::beep();
    return;
  }
  if (decision.action == TypedAction::kDrop) return;
  if (decision.clearFirst) QLineEdit::clear();
  if (decision.action == TypedAction::kOverwrite) {
    if (!hasSelectedText()) cursorForward(true, 1);
    insert(event->text());
    return;
  }
  switch (ch) {
    case kCtrlV:
      Paste();
      break;
    case kCtrlX:
      Cut();
      break;
    case kCtrlC:
      copy();
      break;
    default:
      QLineEdit::keyPressEvent(event);
  }
}

void CFilterEdit::contextMenuEvent(QContextMenuEvent* event) {
  // The standard menu's Paste, Undo and Redo bypass the filter; the text is cleaned when
  // the menu closes. The menu's own loop runs meanwhile with the field's signals held.
  ChangeFiltered([this, event] { QLineEdit::contextMenuEvent(event); }, true);
}

void CFilterEdit::dropEvent(QDropEvent* event) {
  ChangeFiltered([this, event] { QLineEdit::dropEvent(event); }, true);
}

void CFilterEdit::inputMethodEvent(QInputMethodEvent* event) {
  ChangeFiltered([this, event] { QLineEdit::inputMethodEvent(event); }, true);
}

}  // namespace mivo::editors
