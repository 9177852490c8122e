#pragma once

#include <array>
#include <memory>

#include "editors/preference_page.h"
#include "pages/field_check.h"

namespace Ui {
class NetworkProfilePage;
}

class QAbstractButton;
class QButtonGroup;
class QComboBox;

namespace mivo {
class PhoneSettings;
}

namespace mivo::editors {

class CFilterEdit;
class CIpAddressEdit;
class PageDialogs;

// The "Network Profile" tab of the phone preference window: the four network profiles and
// the active profile. The selector buttons show one profile (or "Auto", with every profile
// control disabled); each control writes its parameter of the profile shown into the
// working values as soon as it changes, text fields only while they have the focus and
// after their change check. Apply runs the network profile checks and commits the profiles
// only when they pass. GUI thread only; changes and Apply may open modal boxes.
class NetworkProfilePage final : public CPreferencePage {
  Q_OBJECT

 public:
  NetworkProfilePage(PhoneSettings& settings, PageDialogs& dialogs, QWidget* parent = nullptr);
  ~NetworkProfilePage() override;

  // Shows profile `profile` (0..3) or Auto (4), as NetworkProfileActive names it on a refresh.
  void ShowProfile(int profile);
  int ShownProfile() const { return m_shown; }

  // Shows the profile that NetworkProfileActive names.
  void RefreshFromDocument() override;
  // Runs the network profile checks on the working values; false after their message, with
  // nothing committed. Otherwise commits the four profiles and the active profile.
  bool StoreIntoDocument() override;
  // A working value of the four profiles or Prof_Active differs from its committed value.
  bool HasChanges() const override;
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
  struct TextField {
    CFilterEdit* edit;
    FieldCheck check;
    int pos;  // the field's parameter in the profile
  };

  void SetUpTextField(TextField& field);
  void SetUpAddresses();
  void SetUpChoices();
  int Row(int pos) const;
  void FillControls();
  void BlankControls();
  void SetProfileControlsEnabled(bool enabled);
  void ApplyDhcpRule();
  void ApplySsidTypeRule();
  void ApplyKeyTypeRule();
  void LoadWepKey(int key);
  void MaskWepKeys();
  void ShowText(TextField& field, const std::string& text);

  void OnTextChanged(TextField& field);
  void OnDhcpChanged(bool checked);
  void OnTftpOptionChosen(int option);
  void OnSsidTypeChanged(int type);
  void OnKeyTypeChosen(int type);
  void OnEncryptionChanged(int key, int encryption);
  void OnFocusLeft(QObject* field);
  TextField* FocusedTextField();
  static bool ShowsMaskedKey(const TextField& field);

  PhoneSettings& m_settings;
  PageDialogs& m_dialogs;
  std::unique_ptr<Ui::NetworkProfilePage> m_ui;
  // Profile 1 to Profile 4 and Auto.
  std::array<QAbstractButton*, 5> m_selector{};
  QButtonGroup* m_active;
  QButtonGroup* m_tftpOption;
  QButtonGroup* m_keyType;
  QButtonGroup* m_authentication;
  QButtonGroup* m_wepIndex;
  std::array<CIpAddressEdit*, 6> m_addresses{};
  std::array<QComboBox*, 4> m_encryption{};
  TextField m_name;
  TextField m_ssid;
  TextField m_hexPassword;
  TextField m_asciiPassword;
  TextField m_eapUser;
  TextField m_eapPassword;
  std::array<TextField, 4> m_wepKeys;
  int m_shown = 0;
  bool m_loading = false;
};

}  // namespace mivo::editors
