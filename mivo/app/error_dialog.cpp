/*
 * Builds the warning dialog from its designer form: the caption, the style's warning icon at
 * message-box size, the code and description texts, then focus on the buttons.
 */
#include "app/error_dialog.h"

#include <QLayout>
#include <QStyle>

#include "ui_error_dialog.h"

namespace mivo::app {

CErrorDialog::CErrorDialog(const ErrorDialogContent& content, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CErrorDialog>()) {
  m_ui->setupUi(this);
  // The dialog takes exactly the size its contents ask for, so the user cannot resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  setWindowTitle(content.caption);
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  m_ui->icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
  m_ui->code->setText(content.codeText);
  m_ui->description->setPlainText(content.description);
  m_ui->buttons->setFocus();
}

CErrorDialog::~CErrorDialog() = default;

}  // namespace mivo::app
