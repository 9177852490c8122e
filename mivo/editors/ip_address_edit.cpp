/*
 * Implements CIpAddressEdit as a sunken, non-focusable frame that holds one borderless QLineEdit
 * per octet, with dot labels between them, so that they look like one field. The frame filters the
 * octets' key presses: digits go through TypeDigit, which applies the octet rule and moves on when
 * an octet is full, while period, space, Backspace and the arrows move between octets and paste
 * and copy work on the whole address. User changes emit addressEdited. SetAddress, Clear and
 * pasted values hold back the octets' own signals, so that at most one addressEdited comes from
 * the caller. Address() reads each octet, empty as 0, and passes the result through the octet
 * rule.
 */
#include "editors/ip_address_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdlib>

namespace mivo::editors {
namespace {

int OctetNumber(const QLineEdit& octet) {
  // Empty or unreadable text reads as 0.
  return pages::OctetValue(octet.text().toStdString()).value_or(0);
}

}  // namespace

CIpAddressEdit::CIpAddressEdit(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  setFocusPolicy(Qt::NoFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(0);
  auto* validator =
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
  // Every octet gets the same fixed width: three zeros plus 8 px of margin.
  const int octetWidth = fontMetrics().horizontalAdvance(QStringLiteral("000")) + 8;
  for (int i = 0; i < pages::kOctetCount; ++i) {
    auto* octet = new QLineEdit(this);
    octet->setObjectName(QStringLiteral("octet%1").arg(i + 1));
    octet->setFrame(false);
    octet->setMaxLength(pages::kOctetDigits);
    octet->setValidator(validator);
    octet->setAlignment(Qt::AlignCenter);
    octet->setFixedWidth(octetWidth);
    // The frame sees each key press before the octet does; eventFilter decides which reach it.
    octet->installEventFilter(this);
    octet->setContextMenuPolicy(Qt::NoContextMenu);
    m_octets[static_cast<size_t>(i)] = octet;
    layout->addWidget(octet);
    // Each lambda captures its octet's index.
    connect(octet, &QLineEdit::textEdited, this, [this, i] { OnOctetEdited(i); });
    connect(octet, &QLineEdit::editingFinished, this, [this, i] { OnOctetFinished(i); });
    if (i + 1 < pages::kOctetCount) {
      auto* dot = new QLabel(QStringLiteral("."), this);
      dot->setAlignment(Qt::AlignCenter);
      m_dots[static_cast<size_t>(i)] = dot;
      layout->addWidget(dot);
    }
  }
  // A fixed size means that FitFieldWidths aligns the address at the left rather than stretching
  // it.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusProxy(m_octets.front());
  for (int i = 0; i + 1 < pages::kOctetCount; ++i) {
    QWidget::setTabOrder(m_octets[static_cast<size_t>(i)], m_octets[static_cast<size_t>(i + 1)]);
  }
}

CIpAddressEdit::~CIpAddressEdit() {
  // The octets outlive this object's own part while QWidget tears the rest down, and a
  // window closing then takes their focus: nothing may reach this object any more.
  for (QLineEdit* octet : m_octets) {
    octet->removeEventFilter(this);
    octet->disconnect(this);
  }
}

void CIpAddressEdit::SetOctetRule(pages::OctetRule rule) { m_rule = rule; }

Octets CIpAddressEdit::Address() const {
  Octets octets{};
  for (int i = 0; i < pages::kOctetCount; ++i) {
    octets[static_cast<size_t>(i)] = static_cast<uint8_t>(OctetNumber(Octet(i)));
  }
  // The rule is applied to the whole address last, so a blank octet may come out other than 0.
  return pages::ApplyOctetRule(m_rule, octets);
}

void CIpAddressEdit::SetAddress(const Octets& octets) {
  for (int i = 0; i < pages::kOctetCount; ++i) {
    // With the signals held, setting the address emits no textEdited and therefore no
    // addressEdited.
    const QSignalBlocker blocker(m_octets[static_cast<size_t>(i)]);
    Octet(i).setText(QString::number(octets[static_cast<size_t>(i)]));
  }
}

void CIpAddressEdit::Clear() {
  for (QLineEdit* octet : m_octets) {
    const QSignalBlocker blocker(octet);
    octet->clear();
  }
}

bool CIpAddressEdit::IsBlank() const {
  for (const QLineEdit* octet : m_octets) {
    if (!octet->text().isEmpty()) return false;
  }
  return true;
}

QString CIpAddressEdit::Text() const {
  QStringList parts;
  for (const QLineEdit* octet : m_octets) parts << octet->text();
  // Octets join as typed, so empty ones leave adjacent dots; Copy uses the formatted Address
  // instead.
  return parts.join('.');
}

bool CIpAddressEdit::HasFocusedOctet() const { return IndexOf(QApplication::focusWidget()) >= 0; }

void CIpAddressEdit::Copy() const {
  if (IsBlank()) return;
  QApplication::clipboard()->setText(QString::fromStdString(pages::FormatAddress(Address())));
}

void CIpAddressEdit::Paste() {
  const int focused = IndexOf(QApplication::focusWidget());
  // Without a focused octet, a single value goes into the first one.
  if (PasteText(QApplication::clipboard()->text(), focused >= 0 ? focused : 0))
    emit addressEdited();
}

bool CIpAddressEdit::PasteText(const QString& text, int index) {
  const std::string latin = text.toStdString();
  // A dot means a whole address; any other text must be one octet's value for the target octet.
  if (text.contains('.')) {
    const std::optional<Octets> octets = pages::ParseAddress(latin);
    // On an unreadable text nothing changes and false keeps the caller from signalling.
    if (!octets) return false;
    SetAddress(pages::ApplyOctetRule(m_rule, *octets));
    return true;
  }
  const std::optional<int> value = pages::OctetValue(latin);
  if (!value) return false;
  QLineEdit& octet = Octet(index);
  const QSignalBlocker blocker(&octet);
  octet.setText(QString::number(pages::ApplyOctetRule(m_rule, index, *value)));
  return true;
}

int CIpAddressEdit::IndexOf(QObject* octet) const {
  for (int i = 0; i < pages::kOctetCount; ++i) {
    if (m_octets[static_cast<size_t>(i)] == octet) return i;
  }
  return -1;
}

void CIpAddressEdit::mousePressEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  QLineEdit* nearest = m_octets.front();
  for (QLineEdit* octet : m_octets) {
    // The octet whose centre is nearest the click takes it, so clicks on a dot or the margin land
    // too; on a tie the earlier octet wins.
    const int distance = std::abs(octet->geometry().center().x() - x);
    if (distance < std::abs(nearest->geometry().center().x() - x)) nearest = octet;
  }
  if (nearest->isEnabled()) {
    nearest->setFocus(Qt::MouseFocusReason);
    nearest->end(false);
  }
  event->accept();
}

void CIpAddressEdit::FocusOctet(int index) {
  // Out of range indexes are ignored, so moving past the last or before the first octet stays put.
  if (index < 0 || index >= pages::kOctetCount) return;
  QLineEdit& octet = Octet(index);
  octet.setFocus(Qt::TabFocusReason);
  octet.selectAll();
}

void CIpAddressEdit::OnOctetEdited(int index) {
  (void)index;
  emit addressEdited();
}

bool CIpAddressEdit::TypeDigit(int index, QChar digit) {
  QLineEdit& octet = Octet(index);
  QString text = octet.text();
  int caret = octet.cursorPosition();
  if (octet.hasSelectedText()) {
    caret = octet.selectionStart();
    text.remove(caret, static_cast<int>(octet.selectedText().size()));
  }
  // Three digits and no selection leave no room; the false makes the caller beep.
  if (text.size() >= pages::kOctetDigits) return false;
  text.insert(caret, digit);
  // An octet above 255, or a 0 the field may not hold, is corrected where it is typed.
  const int typed = text.toInt();
  // Example: "25" followed by 9 is 259, capped to 255 and then given to the rule; the octet shows
  // "255" and focus moves on.
  const int shown = pages::ApplyOctetRule(m_rule, index, std::min(typed, 255));
  if (shown != typed) text = QString::number(shown);
  {
    const QSignalBlocker blocker(&octet);
    octet.setText(text);
    octet.setCursorPosition(std::min(caret + 1, static_cast<int>(text.size())));
  }
  emit addressEdited();
  // Focus moves on only when the third digit was just typed at the end.
  if (text.size() == pages::kOctetDigits && octet.cursorPosition() == pages::kOctetDigits)
    FocusOctet(index + 1);
  return true;
}

void CIpAddressEdit::OnOctetFinished(int index) {
  QLineEdit& octet = Octet(index);
  // With kAny, or with a blank address, the octets stay as typed, so an empty field stays empty.
  if (m_rule == pages::OctetRule::kAny || IsBlank()) return;
  // An octet the user emptied or left at 0 reads as 0; where 0 is not allowed the field
  // shows the 1 it gives.
  const int value = pages::OctetValue(octet.text().toStdString()).value_or(0);
  const int shown = pages::ApplyOctetRule(m_rule, index, value);
  if (shown == value && !octet.text().isEmpty()) return;
  // An empty octet that the rule leaves at 0 stays empty rather than showing 0.
  if (shown == 0) return;
  const QSignalBlocker blocker(&octet);
  octet.setText(QString::number(shown));
}

bool CIpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
  const int index = IndexOf(watched);
  // Other objects and other events take the base path.
  if (index < 0 || event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  QLineEdit& octet = Octet(index);
  if (key->matches(QKeySequence::Paste)) {
    if (PasteText(QApplication::clipboard()->text(), index)) emit addressEdited();
    return true;
  }
  // With a selection, copying is left to QLineEdit; without one, the whole address is copied.
  if (key->matches(QKeySequence::Copy) && !octet.hasSelectedText()) {
    Copy();
    return true;
  }
  const QString typed = key->text();
  // Only ASCII digits without modifiers count; every such digit is swallowed, whether it was typed
  // or refused.
  if (typed.size() == 1 && typed[0].isDigit() && typed[0].unicode() < 128 &&
      !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    if (!TypeDigit(index, typed[0])) QApplication::beep();
    return true;
  }
  switch (key->key()) {
    case Qt::Key_Period:
    case Qt::Key_Space:
      // Period and space are always swallowed and move on only from a filled octet without a
      // selection.
      if (!octet.text().isEmpty() && !octet.hasSelectedText()) FocusOctet(index + 1);
      return true;
    case Qt::Key_Backspace:
      // Backspace at the start moves to the end of the previous octet without deleting anything
      // there.
      if (octet.text().isEmpty() || octet.cursorPosition() == 0) {
        if (!octet.hasSelectedText() && index > 0) {
          FocusOctet(index - 1);
          Octet(index - 1).end(false);
          return true;
        }
      }
      break;
    case Qt::Key_Left:
      if (octet.cursorPosition() == 0 && !octet.hasSelectedText() && index > 0) {
        Octet(index - 1).setFocus(Qt::OtherFocusReason);
        Octet(index - 1).end(false);
        return true;
      }
      break;
    case Qt::Key_Right:
      if (octet.cursorPosition() == octet.text().size() && index + 1 < pages::kOctetCount) {
        Octet(index + 1).setFocus(Qt::OtherFocusReason);
        Octet(index + 1).home(false);
        return true;
      }
      break;
    default:
      break;
  }
  // Other keys, such as Delete, Tab and Home, reach the octet.
  return QFrame::eventFilter(watched, event);
}

void CIpAddressEdit::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  // A disabled address greys its background as a disabled line edit does.
  if (event->type() == QEvent::EnabledChange)
    setBackgroundRole(isEnabled() ? QPalette::Base : QPalette::Window);
}

}  // namespace mivo::editors
