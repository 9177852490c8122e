#pragma once

#include <memory>

#include "editors/wizard_page.h"

namespace Ui {
class WizardDisplayMessagePage;
class WizardFirmwareImagePage;
class WizardVdpPage;
class WizardSoftkeyPage;
class WizardBackLightPage;
}  // namespace Ui

namespace mivo {
class PhoneSettings;
}

namespace mivo::editors {

class CPreferencePages;
class PageDialogs;

// The configuration wizard's small phone settings pages. Each loads its values from the
// window's working values when it is prepared and writes them back when it is stored; none
// refuses. Their fields filter what is typed only (no change check). GUI thread only.

// 120: DispGreetingMsg and DispWelcomeMsg.
class WizardDisplayMessagePage final : public CWizardPage {
  Q_OBJECT

 public:
  WizardDisplayMessagePage(PhoneSettings& settings, QWidget* parent = nullptr);
  ~WizardDisplayMessagePage() override;

  void PreparePage() override;
  bool StorePage(bool final) override;

 private:
  PhoneSettings& m_settings;
  std::unique_ptr<Ui::WizardDisplayMessagePage> m_ui;
};

// 123: NewFirmwareImageUpgrade and NewFirmwareImageFilename; the path and its "..." are
// enabled only while the box is checked.
class WizardFirmwareImagePage final : public CWizardPage {
  Q_OBJECT

 public:
  WizardFirmwareImagePage(PhoneSettings& settings, PageDialogs& dialogs, QWidget* parent = nullptr);
  ~WizardFirmwareImagePage() override;

  void PreparePage() override;
  bool StorePage(bool final) override;
  // "...": a file dialog for an existing firmware image.
  void BrowseImage();

 private:
  void ShowEnabled();

  PhoneSettings& m_settings;
  PageDialogs& m_dialogs;
  std::unique_ptr<Ui::WizardFirmwareImagePage> m_ui;
};

// 124: VDP, VDPtransmitInterval and VDPTTL; a number typed above its maximum becomes the
// maximum.
class WizardVdpPage final : public CWizardPage {
  Q_OBJECT

 public:
  WizardVdpPage(PhoneSettings& settings, QWidget* parent = nullptr);
  ~WizardVdpPage() override;

  void PreparePage() override;
  bool StorePage(bool final) override;

 private:
  PhoneSettings& m_settings;
  std::unique_ptr<Ui::WizardVdpPage> m_ui;
};

// 125: SoftKey_Idle and Softkey_CallUp.
class WizardSoftkeyPage final : public CWizardPage {
  Q_OBJECT

 public:
  WizardSoftkeyPage(PhoneSettings& settings, QWidget* parent = nullptr);
  ~WizardSoftkeyPage() override;

  void PreparePage() override;
  bool StorePage(bool final) override;

 private:
  PhoneSettings& m_settings;
  std::unique_ptr<Ui::WizardSoftkeyPage> m_ui;
};

// 126: BackLightType and KeypadLockType.
class WizardBackLightPage final : public CWizardPage {
  Q_OBJECT

 public:
  WizardBackLightPage(PhoneSettings& settings, QWidget* parent = nullptr);
  ~WizardBackLightPage() override;

  void PreparePage() override;
  bool StorePage(bool final) override;

 private:
  PhoneSettings& m_settings;
  std::unique_ptr<Ui::WizardBackLightPage> m_ui;
};

}  // namespace mivo::editors
