/*
 * Builds a column of radio buttons from a text table and a screen order. Each button's group id is
 * its choice number, not its row on screen. Choice, Preselect and FillAnswers therefore all work
 * in choice numbers. The page id decides which WizardAnswers field gets the choice.
 */
#include "editors/wizard_menu_page.h"

#include <QButtonGroup>
#include <QRadioButton>

#include "editors/page_widgets.h"
#include "pages/editor_texts.h"
#include "ui_wizard_menu_page.h"

namespace mivo::editors {

CWizardMenuPage::CWizardMenuPage(int pageId, std::string_view prompt,
                                 std::span<const std::string_view> choices,
                                 std::span<const int> screenOrder, QWidget* parent)
    : CWizardPage(pageId, parent),
      m_ui(std::make_unique<Ui::WizardMenuPage>()),
      m_group(new QButtonGroup(this)) {
  m_ui->setupUi(this);
  m_ui->prompt->setText(FromView(prompt));
  for (int choice : screenOrder) {
    // Each screenOrder entry indexes `choices`. For example, with the order {2, 0, 1}, choices[2]
    // goes on top and gets id 2.
    auto* button = new QRadioButton(FromView(choices[static_cast<size_t>(choice)]), this);
    button->setObjectName(QStringLiteral("choice%1").arg(choice));
    m_group->addButton(button, choice);
    m_ui->choices->addWidget(button);
  }
  // The top row on screen is chosen at first; screenOrder must not be empty.
  Preselect(screenOrder.front());
}

CWizardMenuPage::~CWizardMenuPage() = default;

// checkedId() is -1 when no radio is checked; max turns that into choice 0.
int CWizardMenuPage::Choice() const { return std::max(m_group->checkedId(), 0); }

void CWizardMenuPage::Preselect(int choice) {
  // A choice with no button is ignored.
  if (QAbstractButton* button = m_group->button(choice)) button->setChecked(true);
}

void CWizardMenuPage::FillAnswers(pages::WizardAnswers& answers) const {
  // Any page id other than the main menu writes the profile menu answer.
  if (PageId() == pages::kWizardMainMenu)
    answers.mainMenuChoice = Choice();
  else
    answers.profileMenuChoice = Choice();
}

CWizardMenuPage* CreateMainMenuPage(QWidget* parent) {
  return new CWizardMenuPage(pages::kWizardMainMenu, pages::texts::kMainMenuPrompt,
                             pages::kMainMenuChoices, pages::kMainMenuScreenOrder, parent);
}

CWizardMenuPage* CreateProfileMenuPage(QWidget* parent) {
  // With this identity order, the screen rows match the choice numbers.
  constexpr std::array<int, 5> kOrder = {0, 1, 2, 3, 4};
  return new CWizardMenuPage(pages::kWizardProfileMenu, pages::texts::kProfileMenuPrompt,
                             pages::kProfileMenuChoices, kOrder, parent);
}

}  // namespace mivo::editors
