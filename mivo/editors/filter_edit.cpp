/*
 * Implements CFilterEdit by sending every path that can change the text (typing, SetText, paste,
 * drop, the context menu, input methods and the filter setters) through ChangeFiltered. That
 * method holds back signals, cleans the text with pages::CleanText and emits at most one
 * textChanged and textEdited. Typed keys go to HandleKey, which lets pages::DecideTyped choose
 * between beeping, dropping, overwriting and normal handling. Key and input-method handling run
 * inside KeepingTypeAhead, whose TypeAhead filter queues the characters sent to another window
 * meanwhile and replays them into the field. The width helpers derive the size hints and the
 * maximum width from the maximum length.
 */
#include "editors/filter_edit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <memory>
#include <vector>

namespace mivo::editors {
namespace {

// The character a key press stands for in the filter's terms (Backspace and the clipboard
// keys as their control characters); 0 for keys the filter leaves alone (moving the
// caret, other shortcuts).
char32_t TypedCharacter(const QKeyEvent* event) {
  // The clipboard shortcuts are tested first, so that Ctrl+V and the like are not turned into 0 by
  // the modifier test below.
  if (event->matches(QKeySequence::Paste)) return pages::kCtrlV;
  if (event->matches(QKeySequence::Cut)) return pages::kCtrlX;
  if (event->matches(QKeySequence::Copy)) return pages::kCtrlC;
  if (event->key() == Qt::Key_Backspace) return pages::kBackspace;
  if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return 0;
  const std::u32string text = event->text().toStdU32String();
  // Only the first code point counts; control characters and DEL give 0.
  if (text.empty() || text[0] < 32 || text[0] == 127) return 0;
  return text[0];
}

// A key that types a character: text without Ctrl, Alt or Meta that is no control
// character (Enter, Esc and Tab are, so they still reach a box).
bool TypesCharacter(const QKeyEvent* event) {
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = event->text();
  return !text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 127;
}

}  // namespace

// Holds back, while it lives, the character keys that go to a widget of another window,
// and keeps their presses in order.
class CFilterEdit::TypeAhead final : public QObject {
 public:
  explicit TypeAhead(const CFilterEdit& field) : m_field(field) {
    // A filter on the application sees every object's events before the object does.
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~TypeAhead() override { QCoreApplication::instance()->removeEventFilter(this); }

  std::unique_ptr<QKeyEvent> Take() {
    if (m_keys.empty()) return nullptr;
    std::unique_ptr<QKeyEvent> key = std::move(m_keys.front());
    m_keys.erase(m_keys.begin());
    return key;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    if (!watched->isWidgetType()) return false;  // a window hands it on to its widget
    const auto* widget = static_cast<const QWidget*>(watched);
    // Keys for the field's own window pass untouched; only keys going to other windows are held.
    if (widget->window() == m_field.window()) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (!TypesCharacter(key)) return false;
    if (event->type() == QEvent::KeyPress) {
      // Qt owns the event, so presses are cloned; releases are swallowed as well, so the other
      // window never gets half a keystroke.
      m_keys.emplace_back(static_cast<QKeyEvent*>(key->clone()));
    }
    return true;
  }

 private:
  const CFilterEdit& m_field;
  std::vector<std::unique_ptr<QKeyEvent>> m_keys;
};

CFilterEdit::CFilterEdit(QWidget* parent) : QLineEdit(parent) {}

template <typename Handle>
void CFilterEdit::KeepingTypeAhead(Handle handle) {
  // An outer call already has a keeper, and its queue collects these keys too.
  if (m_typeAhead != nullptr) {
    handle();
    return;
  }
  // A box's loop may delete the field (its window closed meanwhile): no member is
  // touched after that.
  const QPointer<CFilterEdit> alive(this);
  TypeAhead keeper(*this);
  m_typeAhead = &keeper;
  handle();
  // Each queued key goes through HandleKey, which may open a box again; keys typed meanwhile join
  // the same queue and keep their order. Keys are dropped while the field is disabled or hidden.
  while (alive != nullptr) {
    const std::unique_ptr<QKeyEvent> key = keeper.Take();
    if (key == nullptr) break;
    if (isEnabled() && isVisible()) HandleKey(key.get());
  }
  // When the field was deleted, `this` is gone and is not touched.
  if (alive != nullptr) m_typeAhead = nullptr;
}

void CFilterEdit::SetFilter(const pages::FilterSettings& filter) { ApplyFilter(filter); }

void CFilterEdit::SetAllowedCharacters(std::u32string_view characters) {
  pages::FilterSettings filter = m_filter;
  filter.allowed = characters;
  ApplyFilter(filter);
}

void CFilterEdit::SetExcludedCharacters(std::u32string_view characters) {
  pages::FilterSettings filter = m_filter;
  filter.excluded = characters;
  ApplyFilter(filter);
}

void CFilterEdit::SetMaximumLength(int length) {
  pages::FilterSettings filter = m_filter;
  // A negative length clamps to 0, which means no maximum.
  filter.maxLength = std::max(length, 0);
  ApplyFilter(filter);
}

void CFilterEdit::ApplyFilter(const pages::FilterSettings& filter) {
  const bool changed = filter.allowed != m_filter.allowed || filter.excluded != m_filter.excluded ||
                       filter.maxLength != m_filter.maxLength;
  // The width only follows the maximum when SetWidthCharacters set no width of its own.
  const bool resized = filter.maxLength != m_filter.maxLength && m_widthCharacters == 0;
  m_filter = filter;
  // The change is empty: this only cleans the text to the new filter and emits textChanged, but
  // not textEdited.
  if (changed) ChangeFiltered([] {}, false);
  if (resized) UpdateMaximumWidth();
}

void CFilterEdit::SetWidthCharacters(int characters) {
  m_widthCharacters = std::max(characters, 0);
  UpdateMaximumWidth();
}

int CFilterEdit::WidthCharacters() const {
  return m_widthCharacters > 0 ? m_widthCharacters : m_filter.maxLength;
}

int CFilterEdit::WidthFor(int characters) const {
  // QLineEdit's own hint is 17 'x' wide plus its frame and margins.
  const int x = fontMetrics().horizontalAdvance(QLatin1Char('x'));
  // Example: hint 150 px and 'x' 7 px give 150 - 119 + 10 * 7 = 101 px for 10 characters.
  return QLineEdit::sizeHint().width() - 17 * x + characters * x;
}

QSize CFilterEdit::sizeHint() const {
  QSize hint = QLineEdit::sizeHint();
  if (WidthCharacters() > 0) hint.setWidth(WidthFor(std::min(WidthCharacters(), 32)));
  return hint;
}

QSize CFilterEdit::minimumSizeHint() const {
  QSize hint = QLineEdit::minimumSizeHint();
  if (WidthCharacters() > 0) hint.setWidth(WidthFor(std::min(WidthCharacters(), 16)));
  return hint;
}

void CFilterEdit::UpdateMaximumWidth() {
  // One extra character leaves room for the caret. A 26-character WEP key caps at 27 characters;
  // without a maximum the cap is removed.
  setMaximumWidth(WidthCharacters() > 0 ? WidthFor(std::min(WidthCharacters(), 64) + 1)
                                        : QWIDGETSIZE_MAX);
  updateGeometry();
}

void CFilterEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  // A new font or style changes the character advance and the base hint, so the cap is worked out
  // again.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
    UpdateMaximumWidth();
}

void CFilterEdit::SetText(const QString& text) {
  ChangeFiltered([this, &text] { QLineEdit::setText(text); }, false);
}

void CFilterEdit::Paste() {
  // The selection is captured first because the paste replaces it.
  const bool hadSelection = hasSelectedText();
  const int start = hadSelection ? selectionStart() : cursorPosition();
  const int length = hadSelection ? static_cast<int>(selectedText().size()) : 0;
  ChangeFiltered(
      [this, start, length, hadSelection] {
        QLineEdit::paste();
        // When cleaning left the paste unchanged, QLineEdit's own caret is kept.
        if (!CleanCurrentText()) return;
        const int size = static_cast<int>(text().size());
        const int from = std::min(start, size);
        if (hadSelection) {
          // Example: a selection at 5 of length 4 in a cleaned text of 7 characters becomes 5 to
          // 7.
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
    // The blocker ends before the emits below, so listeners still get them while none of
    // QLineEdit's intermediate signals get out.
    const QSignalBlocker blocker(this);
    change();
    CleanCurrentText();
  }
  // An unchanged result, including a cleaning that undid the change, emits nothing.
  if (text() == before) return;
  const QString now = text();
  emit textChanged(now);
  if (edited) emit textEdited(now);
}

bool CFilterEdit::CleanCurrentText() {
  const std::u32string current = text().toStdU32String();
  const std::u32string cleaned = pages::CleanText(current, m_filter);
  // The text is left alone when it is already clean, so the caret does not move.
  if (cleaned == current) return false;
  QLineEdit::setText(QString::fromStdU32String(cleaned));
  return true;
}

void CFilterEdit::keyPressEvent(QKeyEvent* event) {
  KeepingTypeAhead([this, event] { HandleKey(event); });
}

void CFilterEdit::HandleKey(QKeyEvent* event) {
  const char32_t ch = TypedCharacter(event);
  if (ch == 0) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  const QString current = text();
  const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
  // The rules count characters, the widget UTF-16 units.
  const int start = static_cast<int>(current.left(caret).toStdU32String().size());
  const pages::TypedDecision decision =
      pages::DecideTyped(ch, current.toStdU32String(), start, m_filter);
  // The key is accepted so that it does not reach the parent, for instance as a default button.
  event->accept();
  if (decision.action == pages::TypedAction::kBeep) {
    QApplication::beep();
    return;
  }
  if (decision.action == pages::TypedAction::kDrop) return;
  if (decision.clearFirst) QLineEdit::clear();
  if (decision.action == pages::TypedAction::kOverwrite) {
    // Without a selection, the next character is selected so that the insert replaces it.
    if (!hasSelectedText()) cursorForward(true, 1);
    insert(event->text());
    return;
  }
  // Filtered clipboard keys use this class's paste and cut; Backspace and allowed characters get
  // QLineEdit's own handling.
  switch (ch) {
    case pages::kCtrlV:
      Paste();
      break;
    case pages::kCtrlX:
      Cut();
      break;
    case pages::kCtrlC:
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
  // An input-method commit can also open a box, so it gets both the type-ahead and the filtering.
  KeepingTypeAhead([this, event] {
    ChangeFiltered([this, event] { QLineEdit::inputMethodEvent(event); }, true);
  });
}

}  // namespace mivo::editors
