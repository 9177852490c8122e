#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "editors/wizard_page.h"

namespace Ui {
class WizardMenuPage;
}

class QButtonGroup;

namespace mivo::editors {

// A wizard page that offers a choice of where to go: the main menu (108) and the network
// profile menu (110). Its choice goes into WizardAnswers.
class CWizardMenuPage final : public CWizardPage {
  Q_OBJECT

 public:
  // `choices` are the texts by choice number; `screenOrder` lists the choice numbers from
  // top to bottom.
  CWizardMenuPage(int pageId, std::string_view prompt, std::span<const std::string_view> choices,
                  std::span<const int> screenOrder, QWidget* parent = nullptr);
  ~CWizardMenuPage() override;

  int Choice() const;
  void Preselect(int choice) override;
  void FillAnswers(pages::WizardAnswers& answers) const override;

 private:
  std::unique_ptr<Ui::WizardMenuPage> m_ui;
  QButtonGroup* m_group;
};

// The main menu and the network profile menu as the wizard shows them.
CWizardMenuPage* CreateMainMenuPage(QWidget* parent);
CWizardMenuPage* CreateProfileMenuPage(QWidget* parent);

}  // namespace mivo::editors
