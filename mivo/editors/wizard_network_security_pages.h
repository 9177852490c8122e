#pragma once

#include <array>
#include <memory>

#include "editors/wizard_network_pages.h"
#include "pages/network_profile_rules.h"

namespace Ui {
class WizardWpaKeyPage;
class WizardAuthenticationPage;
class WizardWepKeysPage;
class WizardProfileNamesPage;
}  // namespace Ui

class QCheckBox;
class QComboBox;

namespace mivo::editors {

class CFilterEdit;

// The wizard's network security pages: the WPA pre-shared key (116), authentication (117),
// WEP keys (118) and profile names (119). See wizard_network_pages.h. Their fields filter
// typed characters and length only; they run no change check.

// 116: the pre-shared key type and its password, checked and stored with the page.
class WizardWpaKeyPage final : public CWizardNetworkPage {
  Q_OBJECT

 public:
  WizardWpaKeyPage(CPreferencePages& window, PageDialogs& dialogs, QWidget* parent = nullptr);
  ~WizardWpaKeyPage() override;

  void PreparePage() override;
  bool StorePage(bool final) override;

 private:
  // The chosen type's stored password in its field; the other field empty and disabled.
  // No stored password is cleared.
  void ShowType(int type);

  std::unique_ptr<Ui::WizardWpaKeyPage> m_ui;
  QButtonGroup* m_type;
};

// 117: authentication type and the EAP controls, stored as they change.
class WizardAuthenticationPage final : public CWizardNetworkPage {
  Q_OBJECT

 public:
  WizardAuthenticationPage(CPreferencePages& window, PageDialogs& dialogs,
                           QWidget* parent = nullptr);
  ~WizardAuthenticationPage() override;

  void PreparePage() override;

 private:
  std::unique_ptr<Ui::WizardAuthenticationPage> m_ui;
  QButtonGroup* m_type;
  bool m_loading = false;
};

// 118: the WEP key index, keys and their encryption, stored with the page. A key with an
// encryption shows the asterisks of its full length until it is typed over.
class WizardWepKeysPage final : public CWizardNetworkPage {
  Q_OBJECT

 public:
  WizardWepKeysPage(CPreferencePages& window, PageDialogs& dialogs, QWidget* parent = nullptr);
  ~WizardWepKeysPage() override;

  void PreparePage() override;
  bool StorePage(bool final) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnEncryptionChanged(int key, int encryption);

  std::unique_ptr<Ui::WizardWepKeysPage> m_ui;
  QButtonGroup* m_index;
  std::array<CFilterEdit*, pages::kWepKeyCount> m_keys{};
  std::array<QComboBox*, pages::kWepKeyCount> m_lists{};
  bool m_loading = false;
};

// 119: the names of the four profiles and whether each may be modified, stored with the page.
class WizardProfileNamesPage final : public CWizardNetworkPage {
  Q_OBJECT

 public:
  WizardProfileNamesPage(CPreferencePages& window, PageDialogs& dialogs, QWidget* parent = nullptr);
  ~WizardProfileNamesPage() override;

  void PreparePage() override;
  bool StorePage(bool final) override;

 private:
  std::unique_ptr<Ui::WizardProfileNamesPage> m_ui;
  std::array<CFilterEdit*, pages::kNetworkProfileCount> m_names{};
  std::array<QCheckBox*, pages::kNetworkProfileCount> m_modify{};
};

}  // namespace mivo::editors
