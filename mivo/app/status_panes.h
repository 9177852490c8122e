#pragma once

#include <QWidget>
#include <functional>

#include "link/phone_link_status.h"

namespace mivo::app {

// The "Line Status" pane: the phone link state as a filled circle (16 by 14 pixels, 4
// from the left edge) and its text (28 from the left edge) in the button-text colour.
class CLineStatusPane : public QWidget {
  Q_OBJECT

 public:
  // state() gives the link state (0 to 10) each time the pane paints.
  explicit CLineStatusPane(std::function<link::PhoneLinkState()> state, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  // The text shown for the current state.
  QString Text() const;
  // The circle colour shown for the current state.
  QColor CircleColour() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<link::PhoneLinkState()> m_state;
  int m_width;
};

}  // namespace mivo::app
