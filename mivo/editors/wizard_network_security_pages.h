#pragma once

class QWidget;

namespace mivo::editors {

class CPreferencePages;
class CWizardPage;
class PageDialogs;

// The wizard's WPA pre-shared key (116), authentication (117), WEP keys (118) and profile
// names (119) pages; nullptr for another identifier. See wizard_network_pages.h.
CWizardPage* CreateNetworkSecurityWizardPage(int pageId, CPreferencePages& window,
                                             PageDialogs& dialogs, QWidget* parent);

}  // namespace mivo::editors
