/*
 * Paints the background of the MDI client area: a grey fill with a picture of a handset beside the
 * product's name, centred in the viewport. The helpers in the anonymous namespace draw that
 * picture into a transparent pixmap of fixed size. Picture stores the pixmap in a function-local
 * static the first time it is called, and every later paint and every other caller reuses it.
 */
#include "app/client_frame.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace mivo::app {
namespace {

// The area's background brush and the refill in paintEvent both use this one grey, so they always
// match.
constexpr QColor kGrey(128, 128, 128);
// All coordinates in the drawing helpers are laid out inside this 440 by 300 box. Changing the
// size does not rescale them.
constexpr QSize kPictureSize(440, 300);

// The handset: body, antenna, screen with signal bars, keypad.
void DrawHandset(QPainter& p) {
  // Handset body.
  const QRectF body(40, 40, 120, 220);
  // The gradient runs left to right across the body, so the left edge is light and the right edge
  // darker.
  QLinearGradient shell(body.topLeft(), body.topRight());
  shell.setColorAt(0, QColor(236, 240, 244));
  shell.setColorAt(1, QColor(176, 186, 198));
  p.setPen(QPen(QColor(30, 36, 44), 2));
  p.setBrush(shell);
  p.drawRoundedRect(body, 22, 22);
  // Antenna.
  p.drawRoundedRect(QRectF(128, 14, 14, 34), 6, 6);
  // Screen.
  const QRectF screen(56, 62, 88, 64);
  QLinearGradient glass(screen.topLeft(), screen.bottomRight());
  glass.setColorAt(0, QColor(160, 220, 160));
  glass.setColorAt(1, QColor(90, 160, 110));
  p.setBrush(glass);
  p.drawRoundedRect(screen, 6, 6);
  // Signal bars on the screen.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(20, 60, 30));
  // Each bar is 9 units further right and 7 units taller, while every bottom stays at 120. Bar 0
  // spans y 114 to 120; bar 3 starts at 114 - 21 = 93 with height 27.
  for (int bar = 0; bar < 4; ++bar) {
    p.drawRect(QRectF(64 + bar * 9, 114 - bar * 7, 6, 6 + bar * 7));
  }
  // Keypad.
  p.setBrush(QColor(70, 80, 94));
  // The keypad has 4 rows by 3 columns of keys, 28 units apart across and 26 down. The last row
  // starts at y 224 and ends at 240, inside the body, which ends at 260.
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) {
      p.drawRoundedRect(QRectF(60 + column * 28, 146 + row * 26, 22, 16), 5, 5);
    }
  }
}

// The product's name and a USB cable from the handset towards it.
void DrawName(QPainter& p) {
  // Name.
  p.setPen(QColor(255, 255, 255));
  QFont title = p.font();
  title.setPixelSize(40);
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRectF(180, 80, 250, 50), Qt::AlignLeft | Qt::AlignVCenter, "Velto 5837");
  QFont subtitle = title;
  subtitle.setPixelSize(20);
  subtitle.setBold(false);
  p.setFont(subtitle);
  p.setPen(QColor(200, 214, 230));
  p.drawText(QRectF(182, 134, 250, 60), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
             "Configuration Utility");
  // A USB cable leaving the handset towards the name.
  QPainterPath cable;
  // The cable starts on the body's bottom edge (y 260) and ends at the plug rectangle drawn below
  // it.
  cable.moveTo(100, 260);
  cable.cubicTo(110, 290, 230, 290, 250, 230);
  p.setPen(QPen(QColor(200, 214, 230), 4, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(cable);
  p.setBrush(QColor(200, 214, 230));
  p.drawRoundedRect(QRectF(240, 206, 22, 26), 3, 3);
}

// A handset beside the product's name, drawn in the program's own colours.
QPixmap DrawPicture() {
  QPixmap pixmap(kPictureSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);

  // Card with a soft gradient.
  QLinearGradient card(0, 0, 0, kPictureSize.height());
  card.setColorAt(0, QColor(58, 96, 140));
  card.setColorAt(1, QColor(24, 44, 72));
  p.setPen(QPen(QColor(200, 214, 230), 2));
  p.setBrush(card);
  // The card is inset by 2 on each side, so the 2-pixel pen stays inside the pixmap.
  p.drawRoundedRect(QRectF(2, 2, kPictureSize.width() - 4, kPictureSize.height() - 4), 18, 18);

  DrawHandset(p);
  DrawName(p);
  return pixmap;
}

}  // namespace

CClientFrame::CClientFrame(QWidget* parent) : QMdiArea(parent) {
  setObjectName("ClientFrame");
  setBackground(kGrey);
}

QPixmap CClientFrame::Picture() {
  // The static is drawn once, on the first call; the language makes its initialisation happen only
  // once. Each call then returns a QPixmap, which shares its data with the cached one.
  static const QPixmap picture = DrawPicture();
  return picture;
}

void CClientFrame::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const QRect area = viewport()->rect();
  // Qt clips painting in paintEvent to the region being updated, so only the damaged part is
  // actually refilled and redrawn.
  painter.fillRect(event->rect(), kGrey);
  const QPixmap picture = Picture();
  // Centring example: a 1000 by 700 viewport has centre (499, 349), because QRect::center uses
  // right = width - 1. The picture's top-left is then (279, 199). In a viewport smaller than the
  // picture the coordinates go negative and the picture is cut on each side.
  const QPoint topLeft(area.center().x() - picture.width() / 2,
                       area.center().y() - picture.height() / 2);
  painter.drawPixmap(topLeft, picture);
}

}  // namespace mivo::app
