/*
 * A modal progress dialog whose life is driven through Run, SetProgress and End. m_running marks
 * that the loop of exec is active, so End can close the dialog. m_ended records an End that came
 * first, so a Run called after it returns at once instead of blocking.
 */
#include "app/connecting_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace mivo::app {

// These window flags give the dialog a title bar but no close or system buttons.
CConnectingDialog::CConnectingDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_bar(new QProgressBar(this)),
      m_status(new QLabel(this)) {
  setObjectName("PhoneConnection");
  setWindowTitle("Phone Connection");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(10);
  layout->addWidget(new QLabel("Connecting to Velto 5837....", this));
  // Positions from SetProgress are steps of this 0 to 20 range; the percent text is shown exactly
  // as given.
  m_bar->setRange(0, 20);
  m_bar->setValue(0);
  m_bar->setTextVisible(false);
  m_bar->setMinimumWidth(300);
  layout->addWidget(m_bar);
  m_status->setText("Status : 0%");
  layout->addWidget(m_status);
  setFixedSize(sizeHint());
}

void CConnectingDialog::Run() {
  if (!m_ended) {
    m_bar->setValue(0);
    m_status->setText("Status : 0%");
    m_running = true;
    exec();
    m_running = false;
  }
  // Cleared on every return, so the next Run shows the dialog again.
  m_ended = false;
}

void CConnectingDialog::SetProgress(int position, std::string_view percent) {
  m_bar->setValue(position);
  m_status->setText("Status : " +
                    QString::fromUtf8(percent.data(), static_cast<qsizetype>(percent.size())));
}

void CConnectingDialog::End() {
  m_ended = true;
  // Outside exec only the flag is set; the next Run sees it and skips exec.
  if (m_running) done(QDialog::Accepted);
}

int CConnectingDialog::Position() const { return m_bar->value(); }

QString CConnectingDialog::StatusText() const { return m_status->text(); }

void CConnectingDialog::closeEvent(QCloseEvent* event) {
  // Close requests that arrive before End are ignored.
  if (m_ended)
    QDialog::closeEvent(event);
  else
    event->ignore();
}

}  // namespace mivo::app
