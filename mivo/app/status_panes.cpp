/*
 * Draws the link state as a coloured circle followed by its text, looking both up through the
 * state callback on each paint and query. The constructor fixes the width once, from the label and
 * every state text, so the pane never resizes.
 */
#include "app/status_panes.h"

#include <QPainter>

#include "app/app_texts.h"
#include "link/phone_link_status.h"

namespace mivo::app {
namespace {

constexpr int kCircleLeft = 4;
constexpr int kCircleWidth = 16;
constexpr int kCircleHeight = 14;
constexpr int kTextLeft = 28;
constexpr int kExtraWidth = 50;

link::LineStatusIndicator Indicator(link::PhoneLinkState state) {
  return link::LineStatusFor(state);
}

}  // namespace

CLineStatusPane::CLineStatusPane(std::function<link::PhoneLinkState()> state, QWidget* parent)
    : QWidget(parent), m_state(std::move(state)) {
  setObjectName("LineStatus");
  // The pane is as wide as its name plus 50 pixels, and never narrower than its
  // longest state text, so no text is clipped in any font.
  const QFontMetrics metrics = fontMetrics();
  // For example, a 70-pixel label gives 120; a 100-pixel state text gives 28+100+6=134, so the
  // text wins.
  m_width = metrics.horizontalAdvance(texts::kPaneLineStatus.data()) + kExtraWidth;
  // This walks every value from 0 through FirmwareUpgrading, so the enum's values must run
  // contiguously up to it.
  for (int value = 0; value <= static_cast<int>(link::PhoneLinkState::FirmwareUpgrading); ++value) {
    const std::string_view text = Indicator(static_cast<link::PhoneLinkState>(value)).text;
    m_width = std::max(m_width, kTextLeft +
                                    metrics.horizontalAdvance(QString::fromUtf8(
                                        text.data(), static_cast<qsizetype>(text.size()))) +
                                    6);
  }
  setFixedWidth(m_width);
}

QSize CLineStatusPane::sizeHint() const {
  // The height is at least 18, the circle plus 4, or the font height plus 4 when that is larger.
  return {m_width, std::max(kCircleHeight + 4, fontMetrics().height() + 4)};
}

QString CLineStatusPane::Text() const {
  const auto text = Indicator(m_state()).text;
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QColor CLineStatusPane::CircleColour() const {
  const auto indicator = Indicator(m_state());
  return QColor(indicator.red, indicator.green, indicator.blue);
}

void CLineStatusPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The circle is centred vertically; a height of 22 gives a top of 4.
  const int top = (height() - kCircleHeight) / 2;
  // The outline is the button-text colour lightened by 50 percent, one pixel wide.
  painter.setPen(QPen(palette().color(QPalette::ButtonText).lighter(150), 1));
  painter.setBrush(CircleColour());
  // The half-pixel offset and the size reduced by one keep the one-pixel outline inside the 16 by
  // 14 box when antialiased.
  painter.drawEllipse(QRectF(kCircleLeft + 0.5, top + 0.5, kCircleWidth - 1, kCircleHeight - 1));
  painter.setPen(palette().color(QPalette::ButtonText));
  // The text box runs from x=28 to the right edge.
  painter.drawText(QRect(kTextLeft, 0, width() - kTextLeft, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, Text());
}

}  // namespace mivo::app
