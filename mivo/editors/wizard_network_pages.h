#pragma once

#include <memory>

#include "editors/wizard_page.h"

class QLabel;

namespace mivo {
class PhoneSettings;
}

namespace mivo::editors {

class CPreferencePages;
class PageDialogs;

// The configuration wizard's network profile pages (109, 111 to 119). The pages after the
// first edit the profile that NetworkProfileActive names (the one chosen on the first page)
// in the window's working values. Unless a page says otherwise its controls write their
// parameters as they change, as on the Network Profile tab. GUI thread only; a Store may
// open a modal box.

// The network page `pageId`; nullptr for an identifier that is not one of them.
CWizardPage* CreateNetworkWizardPage(int pageId, CPreferencePages& window, PageDialogs& dialogs,
                                     QWidget* parent);

// What the network pages share: the window's settings and the profile they edit.
class CWizardNetworkPage : public CWizardPage {
  Q_OBJECT

 public:
  CWizardNetworkPage(int pageId, CPreferencePages& window, PageDialogs& dialogs,
                     QWidget* parent = nullptr);

 protected:
  PhoneSettings& Settings() const;
  PageDialogs& Dialogs() const { return m_dialogs; }
  // The configured profile, 0..3.
  int Profile() const;
  int Row(int pos) const;
  // Sets the prompt and, with `profileLabel`, "Profile %d" with the configured profile.
  void ShowHeading(QLabel& prompt, std::string_view text, QLabel* profileLabel) const;

 private:
  CPreferencePages& m_window;
  PageDialogs& m_dialogs;
};

}  // namespace mivo::editors
