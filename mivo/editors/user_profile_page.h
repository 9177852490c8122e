#pragma once

#include <array>
#include <memory>

#include "editors/preference_page.h"
#include "pages/user_profile_page_logic.h"

namespace Ui {
class UserProfilePage;
}

class QAbstractButton;
class QButtonGroup;
class QSlider;

namespace mivo {
class PhoneSettings;
}

namespace mivo::editors {

// The "User Profile" tab of the phone preference window: four mode buttons, exactly one
// down, beside the "Mode Settings" of the mode shown. Choosing a mode shows it and makes it
// the active mode. The controls edit the shown mode's working values directly: a slider
// when the mouse lets go of it (a slider moved with the keyboard alone is not written), a
// radio when it is clicked. Apply commits the user profiles; it never refuses. A thin
// widget over UserProfilePageLogic. GUI thread only.
class UserProfilePage final : public CPreferencePage {
  Q_OBJECT

 public:
  // `settings` must outlive the page.
  explicit UserProfilePage(PhoneSettings& settings, QWidget* parent = nullptr);
  ~UserProfilePage() override;

  pages::UserProfilePageLogic& Logic() { return m_logic; }
  // The mode shown (0..3).
  int ShownMode() const { return m_logic.ShownMode(); }
  QAbstractButton& ModeButton(int mode) const;
  QSlider& VolumeSlider(pages::UserProfileValue value) const;
  // The radio of a value's choice (an alert: 0 On, 1 Off; the warning style 0..2).
  QAbstractButton& Radio(pages::UserProfileValue value, int choice) const;

  void RefreshFromDocument() override;
  // Commits the user profiles.
  bool StoreIntoDocument() override;
  bool HasChanges() const override;
  // Apply committed what the page changed: nothing is left to forget.
  void OnDocumentSaved() override {}
  // The page has no text field.
  void OnEditCut() override {}
  void OnEditCopy() override {}
  void OnEditPaste() override {}

  // A mode button, as a click on it does.
  void ChooseMode(int mode);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Shows the logic's mode and its values.
  void Sync();
  QButtonGroup* Group(pages::UserProfileValue value) const;

  pages::UserProfilePageLogic m_logic;
  std::unique_ptr<Ui::UserProfilePage> m_ui;
  // Normal, Silent, Meeting and Outdoors.
  std::array<QAbstractButton*, pages::kUserProfileModeCount> m_modeButtons{};
};

}  // namespace mivo::editors
