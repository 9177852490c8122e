#pragma once

#include <memory>

#include "app/mivo_form_view.h"
#include "settings/phone_settings.h"

namespace mivo::app {

// The phone preference window's view: one document of phone settings backed by one
// configuration file (the identity path). Its tab pages edit the settings; each page
// reports unapplied or unsaved changes and applies its values when asked.
class CPhonePreference : public CMivoFormView {
  Q_OBJECT

 public:
  CPhonePreference(CMivoApp& app, CMivoObjectID id, QWidget* parent = nullptr);
  ~CPhonePreference() override;

  PhoneSettings& Settings() { return *m_settings; }

  // 1 while the document was made by New and never saved.
  int NewFlag() const { return m_newFlag; }
  void SetNewFlag(int flag) { m_newFlag = flag; }

  // Modified when some page reports changes not yet applied or saved.
  bool IsModified() const;

  // "Phone Profile - %s *" when modified, else "Phone Profile - %s  ".
  QString Caption() const override;
  QSize sizeHint() const override { return {640, 480}; }
  // Rewrites the frame title from the modified state.
  void UpdateTitle();

  // Applies every page in order; false when a page refused its input (that page is
  // brought forward and has said why). Without pages there is nothing to refuse.
  bool ApplyAllPages();

  // Checks and applies the network profile page (with its cross-field checks); false when
  // it refused.
  bool CheckNetworkProfilePage();

  // Lets the pages store their lists (phone book, speed dial) into the working values of
  // settings; nothing to store without pages.
  void PullPhoneBookAndSpeedDial(PhoneSettings& settings) { (void)settings; }

  // Called after the settings were replaced or saved: the pages reload from the set.
  void OnSettingsReplaced() override;

 private:
  std::unique_ptr<PhoneSettings> m_settings;
  int m_newFlag = 0;
};

}  // namespace mivo::app
