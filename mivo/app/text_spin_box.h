#pragma once

#include <QAbstractSpinBox>
#include <functional>
#include <optional>

namespace mivo::app {

// An editable text field with spin arrows: the user types any text, and the arrows (or
// the Up and Down keys, Page Up and Page Down) replace it by what the stepper makes of it.
// Without a stepper, or where the stepper has nothing, the arrows are disabled.
class CTextSpinBox : public QAbstractSpinBox {
  Q_OBJECT

 public:
  // The text after `steps` steps (positive: up) from `text`; nullopt when there is no
  // step that way.
  using Stepper = std::function<std::optional<QString>(const QString& text, int steps)>;

  explicit CTextSpinBox(QWidget* parent = nullptr);

  void SetText(const QString& text);
  void SetStepper(Stepper stepper);

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void textEdited(const QString& text);
  void textChanged(const QString& text);

 protected:
  StepEnabled stepEnabled() const override;

 private:
  Stepper m_stepper;
};

}  // namespace mivo::app
