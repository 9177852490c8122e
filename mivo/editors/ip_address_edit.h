#pragma once

#include <QFrame>
#include <array>

#include "pages/ip_address_octets.h"

class QLineEdit;
class QLabel;

namespace mivo::editors {

// An IP address field: four octet fields of up to three digits between dots, in one
// frame that looks like a line edit, as wide as they need (it does not stretch). Typing
// fills an octet and moves on after its third digit or at '.' or a blank; Backspace in an
// empty octet goes back to the one before. An octet above 255 becomes 255. Pasting a text
// with dots ("10.0.0.1") fills all four octets; a text without dots goes into the focused
// octet as its digits.
//
// With an octet rule, a 0 in a forbidden octet is shown and given as 1 (at once for a
// typed 0, when the field loses the focus for an emptied octet). An empty octet reads as
// 0 before the rule. addressEdited is emitted for every change the user makes, never for
// SetAddress or Clear. Runs on the GUI thread.
class CIpAddressEdit : public QFrame {
  Q_OBJECT

 public:
  explicit CIpAddressEdit(QWidget* parent = nullptr);
  ~CIpAddressEdit() override;

  void SetOctetRule(pages::OctetRule rule);
  pages::OctetRule Rule() const { return m_rule; }

  // The four octets, the rule applied.
  Octets Address() const;
  // Shows `octets` as they are (no rule, no signal).
  void SetAddress(const Octets& octets);
  // Empties all four octets (no signal).
  void Clear();
  // True when every octet is empty.
  bool IsBlank() const;
  // The text as shown, "a.b.c.d" with empty octets left empty.
  QString Text() const;

  // The Edit menu: Copy copies the whole address; Paste as described above.
  void Copy() const;
  void Paste();

  QLineEdit& Octet(int index) const { return *m_octets[static_cast<size_t>(index)]; }
  // True when one of the octet fields has the focus.
  bool HasFocusedOctet() const;

 signals:
  void addressEdited();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  // A click beside the octets (the frame's margins, between the dots) puts the caret at
  // the end of the octet nearest to it.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int IndexOf(QObject* octet) const;
  void OnOctetEdited(int index);
  void OnOctetFinished(int index);
  // A digit typed into an octet; false when the octet is full.
  bool TypeDigit(int index, QChar digit);
  void FocusOctet(int index);
  // Puts a pasted text into the address; true when it held an address.
  bool PasteText(const QString& text, int index);

  std::array<QLineEdit*, pages::kOctetCount> m_octets{};
  std::array<QLabel*, pages::kOctetCount - 1> m_dots{};
  pages::OctetRule m_rule = pages::OctetRule::kAny;
};

}  // namespace mivo::editors
