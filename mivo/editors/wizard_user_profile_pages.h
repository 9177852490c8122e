#pragma once

#include <memory>

#include "editors/wizard_page.h"
#include "pages/user_profile_logic.h"

namespace Ui {
class WizardActiveUserProfilePage;
class WizardVolumePage;
class WizardAlertPage;
}  // namespace Ui

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QListWidget;
class QSlider;

namespace mivo {
class PhoneSettings;
}

namespace mivo::editors {

// The wizard's user profile pages. The first chooses the active mode and, with its check
// box, a mode to configure; the volume and alert pages that follow edit the mode chosen
// there (they find the first page beside them in the wizard). Unlike the User Profile tab,
// choosing the mode to configure does not make it active. Each page writes its values into
// the working values when the wizard stores it. GUI thread only; `settings` must outlive
// the pages.

// 127: the active mode (a list), "Configure User Profile" and the mode to configure. Each
// wizard starts with the box clear and "Normal  " chosen; the mode radios are enabled only
// while the box is checked. Next goes on to the volume page only while it is.
class WizardActiveUserProfilePage final : public CWizardPage {
  Q_OBJECT

 public:
  explicit WizardActiveUserProfilePage(PhoneSettings& settings, QWidget* parent = nullptr);
  ~WizardActiveUserProfilePage() override;

  QListWidget& ActiveList() const;
  QCheckBox& ConfigureBox() const;
  QAbstractButton& ModeRadio(int mode) const;
  // The mode the volume and alert pages edit (0..3).
  int EditedMode() const;

  // The list shows the working UserProf_Active.
  void PreparePage() override;
  // UserProf_Active := the list's mode.
  bool StorePage(bool final) override;
  void FillAnswers(pages::WizardAnswers& answers) const override;

 private:
  PhoneSettings& m_settings;
  std::unique_ptr<Ui::WizardActiveUserProfilePage> m_ui;
};

// 132: the edited mode's name and its two volume sliders (1 to 7). Both positions are
// written when the page is stored, however the sliders were moved.
class WizardVolumePage final : public CWizardPage {
  Q_OBJECT

 public:
  explicit WizardVolumePage(PhoneSettings& settings, QWidget* parent = nullptr);
  ~WizardVolumePage() override;

  int Mode() const { return m_mode; }
  QString ModeName() const;
  QSlider& VolumeSlider(pages::UserProfileValue value) const;

  void PreparePage() override;
  bool StorePage(bool final) override;

 private:
  PhoneSettings& m_settings;
  std::unique_ptr<Ui::WizardVolumePage> m_ui;
  int m_mode = 0;
};

// 133: the edited mode's three alerts (On, Off) and its warning style (Tone, Vibration,
// Off), written when the page is stored.
class WizardAlertPage final : public CWizardPage {
  Q_OBJECT

 public:
  explicit WizardAlertPage(PhoneSettings& settings, QWidget* parent = nullptr);
  ~WizardAlertPage() override;

  int Mode() const { return m_mode; }
  // The radio of a value's choice (an alert: 0 On, 1 Off; the warning style 0..2).
  QAbstractButton& Radio(pages::UserProfileValue value, int choice) const;

  void PreparePage() override;
  bool StorePage(bool final) override;

 private:
  QButtonGroup* Group(pages::UserProfileValue value) const;

  PhoneSettings& m_settings;
  std::unique_ptr<Ui::WizardAlertPage> m_ui;
  int m_mode = 0;
};

}  // namespace mivo::editors
