/*
 * Sets up the About box from its generated form, filling its caption, a 48×48 program icon, the
 * name-and-version line and the program picture.
 */
#include "app/about_dialog.h"

#include "app/app_texts.h"
#include "app/client_frame.h"
#include "app/command_icons.h"
#include "ui_about_dialog.h"

namespace mivo::app {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CAboutDlg>()) {
  m_ui->setupUi(this);
  setWindowTitle(QString::fromUtf8(texts::kAboutCaption.data()));
  m_ui->icon->setPixmap(ProgramIcon().pixmap(48, 48));
  m_ui->version->setText(QString("%1 %2").arg(texts::kAboutLine.data(), texts::kVersion.data()));
  // scaledToWidth keeps the aspect ratio, so the picture is 330 pixels wide and as tall as its
  // proportions give.
  m_ui->picture->setPixmap(CClientFrame::Picture().scaledToWidth(330, Qt::SmoothTransformation));
}

CAboutDlg::~CAboutDlg() = default;

}  // namespace mivo::app
