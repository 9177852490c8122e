#pragma once

#include <QMdiArea>
#include <QPixmap>

namespace mivo::app {

// The area behind the child windows: the program's picture centred on grey. It paints
// everything itself; the picture is drawn once, on first use.
class CClientFrame : public QMdiArea {
  Q_OBJECT

 public:
  explicit CClientFrame(QWidget* parent = nullptr);

  // The background picture (also the About box's).
  static QPixmap Picture();

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace mivo::app
