#pragma once

#include <array>
#include <memory>
#include <optional>

#include "editors/preference_page.h"
#include "pages/network_profile_page_logic.h"

namespace Ui {
class NetworkProfilePage;
}

class QAbstractButton;
class QButtonGroup;
class QComboBox;

namespace mivo::editors {

class CFilterEdit;
class CIpAddressEdit;
class PageDialogs;

// The "Network Profile" tab of the phone preference window: the four network profiles and
// the active profile. The selector buttons show one profile (or "Auto", with every profile
// control disabled). A thin widget over NetworkProfilePageLogic: each control passes its
// change to the logic, which writes the profile shown into the working values (text fields
// only while they have the focus and after their change check), and shows what the logic
// says afterwards. Apply runs the network profile checks and commits the profiles only
// when they pass. GUI thread only; changes and Apply may open modal boxes.
class NetworkProfilePage final : public CPreferencePage {
  Q_OBJECT

 public:
  NetworkProfilePage(PhoneSettings& settings, PageDialogs& dialogs, QWidget* parent = nullptr);
  ~NetworkProfilePage() override;

  pages::NetworkProfilePageLogic& Logic() { return m_logic; }

  // Shows profile `profile` (0..3) or Auto (4), as NetworkProfileActive names it on a refresh.
  void ShowProfile(int profile);
  int ShownProfile() const { return m_logic.ShownProfile(); }

  // Shows the profile that NetworkProfileActive names.
  void RefreshFromDocument() override;
  // Runs the network profile checks on the working values; false after their message, with
  // nothing committed. Otherwise commits the four profiles and the active profile.
  bool StoreIntoDocument() override;
  // A working value of the four profiles or Prof_Active differs from its committed value.
  bool HasChanges() const override { return m_logic.HasChanges(); }
  // Apply committed what the page changed: nothing is left to forget.
  void OnDocumentSaved() override {}
  // On the focused text or address field; Cut and Copy do nothing on a WEP key field that
  // shows asterisks.
  void OnEditCut() override;
  void OnEditCopy() override;
  void OnEditPaste() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetUpTextFields();
  void SetUpAddresses();
  void SetUpChoices();
  // Runs a user's change on the logic, unless the page is filling its controls itself, and
  // shows what follows from it.
  template <typename Change>
  void Act(Change change);
  // The controls from the logic: all of them when a profile is shown; the TFTP option, the
  // enabled controls and the texts after a change.
  void ShowAll();
  void ShowChanged();
  void ShowChoices();
  void BlankChoices();
  void ShowEnabled();
  void ShowTexts();
  void OnTextChanged(pages::NetworkProfileField field);
  std::optional<pages::NetworkProfileField> FieldOf(const QObject* widget) const;
  std::optional<pages::NetworkProfileField> FocusedField() const;
  CFilterEdit& Edit(pages::NetworkProfileField field) const;

  PageDialogs& m_dialogs;
  pages::NetworkProfilePageLogic m_logic;
  std::unique_ptr<Ui::NetworkProfilePage> m_ui;
  // Profile 1 to Profile 4 and Auto.
  std::array<QAbstractButton*, 5> m_selector{};
  QButtonGroup* m_active;
  QButtonGroup* m_tftpOption;
  QButtonGroup* m_keyType;
  QButtonGroup* m_authentication;
  QButtonGroup* m_wepIndex;
  std::array<CIpAddressEdit*, 6> m_addresses{};
  std::array<QComboBox*, pages::kWepKeyCount> m_encryption{};
  std::array<CFilterEdit*, pages::kNetworkProfileFieldCount> m_fields{};
  bool m_loading = false;
};

}  // namespace mivo::editors
