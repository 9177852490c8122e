#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QSlider>
#include <QStyle>
#include <QTest>

#include "editors/filter_edit.h"
#include "editors/ip_address_edit.h"

// The user's mouse and keys on the editors' controls, for the widget tests of the pages
// and of the windows that hold them.
namespace mivo::editors::testing {

// Clicks a button where its text or indicator is, as the user does.
inline void Click(QAbstractButton& button) {
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(6, button.height() / 2));
}

// Types into a field as the user does: the focus in it, its text replaced.
inline void Type(CFilterEdit& edit, const QString& text) {
  edit.setFocus();
  edit.selectAll();
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClicks(&edit, text);
}

// Types an address into a field that was emptied first.
inline void TypeAddress(CIpAddressEdit& edit, const QString& text) {
  edit.Clear();
  edit.Octet(0).setFocus();
  // Each key goes where the focus is, as the field moves it from octet to octet.
  for (QChar ch : text) QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
}

// The centre of the slider's handle at `value`.
inline QPoint HandleCentre(const QSlider& slider, int value) {
  const int length = slider.style()->pixelMetric(QStyle::PM_SliderLength, nullptr, &slider);
  const int x = QStyle::sliderPositionFromValue(slider.minimum(), slider.maximum(), value,
                                                slider.width() - length);
  return {x + length / 2, slider.height() / 2};
}

}  // namespace mivo::editors::testing
