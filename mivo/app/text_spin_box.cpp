/*
 * Implements a spin box whose value is free text: validate accepts any input, and the arrows and
 * step keys hand the current text to a caller-supplied stepper and put its answer in place.
 * stepEnabled asks the stepper for one step each way, so an update() after a text or stepper
 * change refreshes the arrows. Typing and steps leave through textEdited; every text change, typed
 * or set, leaves through textChanged.
 */
#include "app/text_spin_box.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

namespace mivo::app {

CTextSpinBox::CTextSpinBox(QWidget* parent) : QAbstractSpinBox(parent) {
  setKeyboardTracking(true);
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  // Forwards typing only, because QLineEdit::textEdited is not raised by setText, so SetText alone
  // never emits textEdited.
  connect(lineEdit(), &QLineEdit::textEdited, this, &CTextSpinBox::textEdited);
  connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
    emit textChanged(text);
    // The arrows follow the text: a stepper may have nothing beyond the new text.
    update();
  });
}

void CTextSpinBox::SetText(const QString& text) {
  // Skipping an unchanged text avoids a redundant textChanged signal and repaint.
  if (lineEdit()->text() != text) lineEdit()->setText(text);
}

void CTextSpinBox::SetStepper(Stepper stepper) {
  m_stepper = std::move(stepper);
  update();
}

void CTextSpinBox::stepBy(int steps) {
  if (!m_stepper || steps == 0) return;
  // A nullopt answer leaves the text as it is and emits nothing.
  if (const std::optional<QString> next = m_stepper(text(), steps)) {
    SetText(*next);
    lineEdit()->selectAll();
    // Emitted by hand because SetText does not raise textEdited, yet a step is a user edit.
    emit textEdited(*next);
  }
}

QValidator::State CTextSpinBox::validate(QString& input, int& pos) const {
  (void)input;
  (void)pos;
  return QValidator::Acceptable;
}

QAbstractSpinBox::StepEnabled CTextSpinBox::stepEnabled() const {
  StepEnabled enabled = StepNone;
  if (!m_stepper || isReadOnly()) return enabled;
  const QString current = text();
  const std::optional<QString> up = m_stepper(current, 1);
  const std::optional<QString> down = m_stepper(current, -1);
  // A step that returns the same text counts as none, so that arrow stays disabled.
  if (up && *up != current) enabled |= StepUpEnabled;
  if (down && *down != current) enabled |= StepDownEnabled;
  return enabled;
}

QSize CTextSpinBox::sizeHint() const {
  // Room for a setting's name or value of ordinary length beside the arrows.
  ensurePolished();
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  const QFontMetrics metrics(font());
  // Thirty-two widths of 'x'; at 7 pixels each that is 224 pixels of text, and the style adds the
  // frame and arrows.
  const QSize text(metrics.horizontalAdvance(QLatin1Char('x')) * 32,
                   lineEdit()->sizeHint().height());
  return style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, this);
}

QSize CTextSpinBox::minimumSizeHint() const {
  const QSize hint = sizeHint();
  // Half the preferred width lets a layout shrink the field, but never below the text's height.
  return {hint.width() / 2, hint.height()};
}

}  // namespace mivo::app
