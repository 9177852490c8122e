#pragma once

#include <QDialog>
#include <memory>

#include "app/dialog_requests.h"

namespace Ui {
class CErrorDialog;
}

namespace mivo::app {

// The "Warning Message" dialog: an icon, the error code ("ERR %2d") and the description
// ("%s\t%s"), both read-only, and an OK button.
class CErrorDialog : public QDialog {
  Q_OBJECT

 public:
  CErrorDialog(const ErrorDialogContent& content, QWidget* parent = nullptr);
  ~CErrorDialog() override;

 private:
  std::unique_ptr<Ui::CErrorDialog> m_ui;
};

}  // namespace mivo::app
