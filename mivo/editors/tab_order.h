#pragma once

#include <QWidget>
#include <initializer_list>

namespace mivo::editors {

// Puts `buttons`, in this order, after the last widget inside `container` that Tab reaches,
// so Tab goes through a form's contents before its row of buttons. Contents added to the
// container after the form was set up otherwise come after the buttons.
inline void PutButtonsAfter(QWidget* container, std::initializer_list<QWidget*> buttons) {
  QWidget* last = container;
  QWidget* start = container->window();
  QWidget* widget = start->nextInFocusChain();
  // The focus chain is a ring through every widget of the window.
  while (widget != start && widget != nullptr) {
    if (container->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus)) last = widget;
    widget = widget->nextInFocusChain();
  }
  for (QWidget* button : buttons) {
    QWidget::setTabOrder(last, button);
    last = button;
  }
}

}  // namespace mivo::editors
