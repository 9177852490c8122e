/*
 * Draws the toolbar icons and the program icon with QPainter, with no image files. Every command
 * picture is laid out on a 24 by 24 grid. Render scales the painter so one drawing fills pixmaps
 * of any size, and CommandIconFor packs a normal and a faded disabled pixmap at 16, 24, 32 and 48
 * pixels into one QIcon. Draw maps each CommandIcon value to its drawing routine, and the helpers
 * Page, Lines and Arrow are shared among those routines.
 */
#include "app/command_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

namespace mivo::app {
namespace {

constexpr QColor kInk(40, 48, 60);
constexpr QColor kPaper(250, 250, 246);
constexpr QColor kBlue(52, 110, 190);
constexpr QColor kGreen(40, 150, 70);
constexpr QColor kRed(200, 60, 50);
constexpr QColor kYellow(240, 200, 70);

// Draws a page with its top-right corner folded. The outline cuts the corner 5 units in from both
// edges, and the two extra lines draw the crease. The rectangle is left, top, width, height, so
// {5.5, 2.5, 14, 19} spans x 5.5 to 19.5 and y 2.5 to 21.5.
void Page(QPainter& p, QRectF r) {
  QPainterPath page;
  page.moveTo(r.left(), r.top());
  page.lineTo(r.right() - 5, r.top());
  page.lineTo(r.right(), r.top() + 5);
  page.lineTo(r.right(), r.bottom());
  page.lineTo(r.left(), r.bottom());
  page.closeSubpath();
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kPaper);
  p.drawPath(page);
  p.drawLine(QPointF(r.right() - 5, r.top()), QPointF(r.right() - 5, r.top() + 5));
  p.drawLine(QPointF(r.right() - 5, r.top() + 5), QPointF(r.right(), r.top() + 5));
}

void Lines(QPainter& p, QRectF r) {
  p.setPen(QPen(QColor(140, 150, 165), 1));
  for (double y = r.top() + 8; y < r.bottom() - 2; y += 3) {
    p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
  }
}

// d is the unit direction and n its perpendicular. The head's tip sits 2 units beyond `to`, and
// its base corners sit 4 back and 4 to each side. For example, (2,12) to (9,12) gives a head of
// (11,12), (5,16) and (5,8). from and to must differ, or the division by the zero length yields
// non-finite points.
void Arrow(QPainter& p, QPointF from, QPointF to, QColor colour) {
  p.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(from, to);
  const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
  const QPointF n(-d.y(), d.x());
  QPolygonF head({to + d * 2, to - d * 4 + n * 4, to - d * 4 - n * 4});
  p.setBrush(colour);
  p.setPen(QPen(colour, 1));
  p.drawPolygon(head);
}

void DrawNew(QPainter& p) {
  // The half-unit coordinates put 1.2-wide outlines on pixel centres at the 24-pixel size, so they
  // stay sharp there.
  Page(p, {5.5, 2.5, 14, 19});
  p.setPen(Qt::NoPen);
  p.setBrush(kYellow);
  // A yellow badge with a plus sits over the page's lower-right corner.
  p.drawEllipse(QPointF(17, 17), 4.5, 4.5);
  p.setPen(QPen(kInk, 1.4));
  p.drawLine(QPointF(17, 14.5), QPointF(17, 19.5));
  p.drawLine(QPointF(14.5, 17), QPointF(19.5, 17));
}

void DrawOpen(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(214, 170, 70));
  p.drawPolygon(
      QPolygonF({{2.5, 6.5}, {9, 6.5}, {11, 8.5}, {19.5, 8.5}, {19.5, 19.5}, {2.5, 19.5}}));
  p.setBrush(kYellow);
  p.drawPolygon(QPolygonF({{5.5, 11.5}, {22.5, 11.5}, {19.5, 19.5}, {2.5, 19.5}}));
}

void DrawSave(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kBlue);
  p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
  p.setBrush(kPaper);
  p.drawRect(QRectF(6.5, 3.5, 11, 7));
  p.setBrush(QColor(200, 205, 215));
  p.drawRect(QRectF(7.5, 13.5, 9, 7));
}

void DrawCut(QPainter& p) {
  p.setPen(QPen(kInk, 1.8, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(7, 3), QPointF(15, 15));
  p.drawLine(QPointF(17, 3), QPointF(9, 15));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kRed, 1.8));
  p.drawEllipse(QPointF(7.5, 18), 3.2, 3.2);
  p.drawEllipse(QPointF(16.5, 18), 3.2, 3.2);
}

void DrawCopy(QPainter& p) {
  Page(p, {3.5, 2.5, 11, 14});
  Lines(p, {3.5, 2.5, 11, 14});
  Page(p, {9.5, 7.5, 11, 14});
  Lines(p, {9.5, 7.5, 11, 14});
}

void DrawPaste(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(170, 120, 60));
  p.drawRoundedRect(QRectF(3.5, 4.5, 14, 17), 2, 2);
  p.setBrush(QColor(200, 205, 215));
  p.drawRoundedRect(QRectF(7.5, 2.5, 6, 4), 1, 1);
  Page(p, {10.5, 9.5, 10, 12});
  Lines(p, {10.5, 9.5, 10, 12});
}

void DrawWizard(QPainter& p) {
  p.setPen(QPen(kInk, 2.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(4, 20), QPointF(14, 10));
  p.setPen(QPen(kPaper, 1.2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(12.5, 11.5), QPointF(14, 10));
  QPolygonF star;
  // Ten points alternate between outer radius 5.5 and inner radius 2.3, each 36 degrees apart
  // starting straight up. Together they form a five-pointed star centred at (17, 7); i = 0 is the
  // top tip at (17, 1.5).
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? 5.5 : 2.3;
    const double angle = -M_PI / 2 + i * M_PI / 5;
    star << QPointF(17 + radius * std::cos(angle), 7 + radius * std::sin(angle));
  }
  p.setPen(QPen(QColor(170, 120, 20), 1));
  p.setBrush(kYellow);
  p.drawPolygon(star);
}

void DrawHandset(QPainter& p, bool login) {
  // A handset with an arrow going to it (login) or coming away (logout).
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(220, 226, 234));
  p.drawRoundedRect(QRectF(12.5, 3.5, 9, 17), 2.5, 2.5);
  p.setBrush(QColor(120, 190, 130));
  p.drawRect(QRectF(14.5, 6.5, 5, 4));
  // The login arrow ends at x 9, pointing right into the body, which starts at 12.5. The logout
  // arrow runs the other way, away from the handset.
  if (login)
    Arrow(p, {2, 12}, {9, 12}, kGreen);
  else
    Arrow(p, {9, 12}, {2, 12}, kRed);
}

void DrawUpload(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(60, 70, 84));
  p.drawRect(QRectF(4.5, 15.5, 15, 6));
  p.setPen(QPen(QColor(200, 200, 200), 1));
  // Draws five pins, at x 6.5, 9.5, 12.5, 15.5 and 18.5, under the chip body.
  for (double x = 6.5; x < 19; x += 3) p.drawLine(QPointF(x, 21.5), QPointF(x, 23));
  Arrow(p, {12, 14}, {12, 5}, kBlue);
}

void DrawAbout(QPainter& p) {
  p.setPen(QPen(kBlue.darker(130), 1.2));
  p.setBrush(kBlue);
  p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
  QFont font = p.font();
  font.setPixelSize(15);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(2.5, 2.5, 19, 19), Qt::AlignCenter, "?");
}

// Every enum value has a case; kNone draws nothing and leaves the pixmap transparent.
void Draw(QPainter& p, CommandIcon icon) {
  switch (icon) {
    case CommandIcon::kNew:
      return DrawNew(p);
    case CommandIcon::kOpen:
      return DrawOpen(p);
    case CommandIcon::kSave:
      return DrawSave(p);
    case CommandIcon::kCut:
      return DrawCut(p);
    case CommandIcon::kCopy:
      return DrawCopy(p);
    case CommandIcon::kPaste:
      return DrawPaste(p);
    case CommandIcon::kWizard:
      return DrawWizard(p);
    case CommandIcon::kLogin:
      return DrawHandset(p, true);
    case CommandIcon::kLogout:
      return DrawHandset(p, false);
    case CommandIcon::kUpload:
      return DrawUpload(p);
    case CommandIcon::kAbout:
      return DrawAbout(p);
    case CommandIcon::kNone:
      return;
  }
}

QPixmap Render(CommandIcon icon, int size, bool disabled) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Scaling by size/24 maps the grid onto the pixmap: 0.667 at 16 pixels, 2 at 48. Pen widths
  // scale with it.
  painter.scale(size / 24.0, size / 24.0);
  // The disabled pixmap is the same drawing at 35% opacity, not a greyed copy derived by Qt.
  if (disabled) painter.setOpacity(0.35);
  Draw(painter, icon);
  return pixmap;
}

}  // namespace

QIcon CommandIconFor(CommandIcon icon) {
  // kNone returns a null QIcon, so an action without a picture shows none rather than an empty
  // transparent image.
  if (icon == CommandIcon::kNone) return {};
  QIcon result;
  // Each size gets both modes, so Qt can pick a pixmap already drawn at the requested size instead
  // of scaling another one.
  for (int size : {16, 24, 32, 48}) {
    result.addPixmap(Render(icon, size, false), QIcon::Normal);
    result.addPixmap(Render(icon, size, true), QIcon::Disabled);
  }
  return result;
}

QIcon ProgramIcon() {
  QIcon result;
  // The program icon is drawn inline on the same 24-unit grid, at 16 to 64 pixels, with only the
  // Normal mode added.
  for (int size : {16, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(58, 96, 140));
    p.drawRoundedRect(QRectF(6.5, 1.5, 11, 21), 3, 3);
    p.setBrush(QColor(140, 210, 150));
    p.drawRect(QRectF(8.5, 4.5, 7, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    // Draws a 3 by 3 grid of keypad dots starting at (9.5, 12.5), 2.5 apart across and 2.6 apart
    // down.
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column) {
        p.drawEllipse(QPointF(9.5 + column * 2.5, 12.5 + row * 2.6), 0.9, 0.9);
      }
    }
    result.addPixmap(pixmap);
  }
  return result;
}

}  // namespace mivo::app
