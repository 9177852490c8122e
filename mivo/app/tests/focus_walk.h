#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "editors/ip_address_edit.h"

// Walking the keyboard focus through a form as the user does, with Tab and the arrow keys,
// for the tests of tab order.
namespace mivo::app::testing {

// The name a focused widget goes by in the tables: its object name; an octet of an
// address field as the field's name and ".2" for the second octet.
inline QString FocusName(const QWidget* widget) {
  if (widget == nullptr) return "(none)";
  if (const auto* field = qobject_cast<const editors::CIpAddressEdit*>(widget->parentWidget())) {
    for (int i = 0; i < 4; ++i) {
      if (static_cast<const QWidget*>(&field->Octet(i)) == widget)
        return field->objectName() + "." + QString::number(i + 1);
    }
  }
  if (!widget->objectName().isEmpty()) return widget->objectName();
  // The buttons of a dialog's button box go by their captions.
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
    return QString(button->text()).remove('&');
  return widget->metaObject()->className();
}

// Presses Tab from `start` until the focus comes back to it (or after `limit` presses);
// the names of the widgets it reached, `start` first. Octets other than an address field's
// first are left out: Tab reaches them too, but they are one field.
inline QStringList TabWalk(QWidget* start, int limit = 120) {
  QWidget* window = start->window();
  if (QApplication::activeWindow() != window) {
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) return {"(window not active)"};
  }
  start->setFocus(Qt::TabFocusReason);
  QStringList names{FocusName(start)};
  for (int step = 0; step < limit; ++step) {
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr) break;
    QTest::keyClick(focused, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    if (next == start || next == nullptr) break;
    const QString name = FocusName(next);
    if (name.contains('.') && !name.endsWith(".1")) continue;
    names << name;
  }
  return names;
}

// The widgets inside `form` that a user can reach with the keyboard: shown, enabled and
// taking the focus by Tab. The names, in no particular order.
inline QStringList Focusable(const QWidget* form) {
  QStringList names;
  for (const QWidget* widget : form->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(form->window()) || !widget->isEnabled()) continue;
    if ((widget->focusPolicy() & Qt::TabFocus) == 0 || widget->focusProxy() != nullptr) continue;
    const QString name = FocusName(widget);
    if (name.contains('.') && !name.endsWith(".1")) continue;
    names << name;
  }
  return names;
}

// The buttons the arrow keys reach from `button` inside its exclusive group (radio buttons
// are one stop for Tab), `button` included.
inline QStringList ArrowWalk(QAbstractButton* button) {
  QStringList names{FocusName(button)};
  button->setFocus(Qt::TabFocusReason);
  for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
    button->setFocus(Qt::TabFocusReason);
    for (int step = 0; step < 8; ++step) {
      QTest::keyClick(QApplication::focusWidget(), key);
      const QString name = FocusName(QApplication::focusWidget());
      if (!names.contains(name)) names << name;
    }
  }
  return names;
}

}  // namespace mivo::app::testing
