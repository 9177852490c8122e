/*
 * A dialog that steps through the fixed wizard page table, one page at a time, inside a stacked
 * widget. The constructor creates one page for each table entry, in table order, so an index from
 * WizardPageIndex also indexes m_pages. Next and Back first store the current page through
 * StoreCurrent. They then ask the table for the following step from the current page id and the
 * collected answers, and ShowPage prepares and shows that page. Answers combines what each page
 * reports with values read from the settings' active network profile. m_current is -1 until the
 * first page is shown.
 */
#include "editors/config_wizard.h"

#include <QPushButton>
#include <algorithm>

#include "editors/field_widths.h"
#include "editors/page_dialogs.h"
#include "editors/page_widgets.h"
#include "editors/phone_lock_page.h"
#include "editors/preference_pages.h"
#include "editors/tab_order.h"
#include "editors/wizard_menu_page.h"
#include "editors/wizard_network_pages.h"
#include "editors/wizard_network_security_pages.h"
#include "editors/wizard_phone_book_page.h"
#include "editors/wizard_phone_lock_page.h"
#include "editors/wizard_phone_settings_pages.h"
#include "editors/wizard_ring_tone_page.h"
#include "editors/wizard_speed_dial_page.h"
#include "editors/wizard_user_profile_pages.h"
#include "pages/editor_texts.h"
#include "settings/phone_settings.h"
#include "ui_config_wizard.h"

namespace mivo::editors {
namespace {

// The page of each identifier of the page table.
CWizardPage* CreatePage(int pageId, CPreferencePages& window, PageDialogs& dialogs,
                        QWidget* parent) {
  // An identifier with no page class of its own still gets a plain CWizardPage with that id, so
  // every table entry has a widget and the indexes stay aligned.
  switch (pageId) {
    case pages::kWizardMainMenu:
      return CreateMainMenuPage(parent);
    case pages::kWizardProfileMenu:
      return CreateProfileMenuPage(parent);
    case pages::kWizardActiveProfile:
      return new WizardActiveProfilePage(window, dialogs, parent);
    case pages::kWizardDhcp:
      return new WizardDhcpPage(window, dialogs, parent);
    case pages::kWizardIpAddress:
      return new WizardIpAddressPage(window, dialogs, parent);
    case pages::kWizardGatewayDns:
      return new WizardGatewayPage(window, dialogs, parent);
    case pages::kWizardSsid:
      return new WizardSsidPage(window, dialogs, parent);
    case pages::kWizardTransmitPower:
      return new WizardTransmitPowerPage(window, dialogs, parent);
    case pages::kWizardWpaKey:
      return new WizardWpaKeyPage(window, dialogs, parent);
    case pages::kWizardAuthentication:
      return new WizardAuthenticationPage(window, dialogs, parent);
    case pages::kWizardWepKeys:
      return new WizardWepKeysPage(window, dialogs, parent);
    case pages::kWizardProfileNames:
      return new WizardProfileNamesPage(window, dialogs, parent);
    case pages::kWizardPhoneBook:
      return new WizardPhoneBookPage(window, dialogs, parent);
    case pages::kWizardActiveUserProfile:
      return new WizardActiveUserProfilePage(window.Settings(), parent);
    case pages::kWizardVolumes:
      return new WizardVolumePage(window.Settings(), parent);
    case pages::kWizardAlerts:
      return new WizardAlertPage(window.Settings(), parent);
    case pages::kWizardSpeedDial:
      return new WizardSpeedDialPage(window, dialogs, parent);
    case pages::kWizardDisplayMessages:
      return new WizardDisplayMessagePage(window.Settings(), parent);
    case pages::kWizardRingTone:
      return new WizardRingTonePage(window, dialogs, parent);
    case pages::kWizardFirmwareImage:
      return new WizardFirmwareImagePage(window.Settings(), dialogs, parent);
    case pages::kWizardVdp:
      return new WizardVdpPage(window.Settings(), parent);
    case pages::kWizardSoftkeys:
      return new WizardSoftkeyPage(window.Settings(), parent);
    case pages::kWizardBackLight:
      return new WizardBackLightPage(window.Settings(), parent);
    case pages::kWizardPhoneLock:
      return new WizardPhoneLockPage(window, dialogs, parent);
    default:
      return new CWizardPage(pageId, parent);
  }
}

}  // namespace

CConfigWizard::CConfigWizard(CPreferencePages& window, PageDialogs& dialogs, int firstChoice,
                             QWidget* parent)
    : QDialog(parent),
      m_window(window),
      m_dialogs(dialogs),
      m_ui(std::make_unique<Ui::ConfigWizard>()) {
  m_ui->setupUi(this);
  setWindowTitle(FromView(pages::texts::kWizardTitle));
  for (const pages::WizardPageInfo& info : pages::WizardPages()) {
    // The stacked widget becomes each page's parent and owns it; m_pages only keeps non-owning
    // pointers in table order.
    CWizardPage* page = CreatePage(info.id, window, dialogs, m_ui->pages);
    m_ui->pages->addWidget(page);
    m_pages.push_back(page);
    // A page can switch the Next button between Next and Finish while it is shown, not only when
    // ShowPage runs.
    connect(page, &CWizardPage::finishCaptionRequested, this, &CConfigWizard::SetFinishCaption);
  }
  FitFieldWidths(*m_ui->pages);
  // Tab goes through the page first, then the buttons in the order they stand.
  PutButtonsAfter(m_ui->pages, {m_ui->importButton, m_ui->exportButton, m_ui->backButton,
                                m_ui->nextButton, m_ui->cancelButton});
  connect(m_ui->nextButton, &QPushButton::clicked, this, &CConfigWizard::Next);
  connect(m_ui->backButton, &QPushButton::clicked, this, &CConfigWizard::Back);
  connect(m_ui->cancelButton, &QPushButton::clicked, this, &CConfigWizard::reject);
  connect(m_ui->importButton, &QPushButton::clicked, this, &CConfigWizard::Import);
  connect(m_ui->exportButton, &QPushButton::clicked, this, &CConfigWizard::Export);
  // The choice is preselected on the table's first page before anything is shown, so that it is in
  // place when the main menu appears.
  m_pages.front()->Preselect(firstChoice);
  // With -1, StoreCurrent skips storing and CurrentPageId reports 0, because no page has been
  // shown yet.
  m_current = -1;
  ShowPage(pages::kWizardMainMenu);
}

CConfigWizard::~CConfigWizard() = default;

int CConfigWizard::CurrentPageId() const {
  return m_current >= 0 ? m_pages[static_cast<size_t>(m_current)]->PageId() : 0;
}

CWizardPage* CConfigWizard::Page(int pageId) const {
  const std::optional<int> index = pages::WizardPageIndex(pageId);
  // Gives null for an id missing from the table. Go relies on this to skip preselecting.
  return index ? m_pages[static_cast<size_t>(*index)] : nullptr;
}

QPushButton& CConfigWizard::Button(const char* name) const {
  // The result is dereferenced without a check, so name must match the object name of a
  // QPushButton child.
  return *findChild<QPushButton*>(QString::fromLatin1(name));
}

QString CConfigWizard::Caption() const { return m_ui->caption->text(); }

void CConfigWizard::Next() {
  // If the page refuses to store its fields, the wizard stays on that page.
  if (!StoreCurrent(false)) return;
  Go(pages::WizardNext(CurrentPageId(), Answers()), false);
}

void CConfigWizard::Back() {
  // Back does nothing on the main menu. It also keeps the page when storing fails.
  if (CurrentPageId() == pages::kWizardMainMenu || !StoreCurrent(false)) return;
  Go(pages::WizardBack(CurrentPageId()), true);
}

void CConfigWizard::reject() {
  // Storing with final set can refuse, and then the dialog stays open. Otherwise every page is
  // released before the dialog closes.
  if (!StoreCurrent(true)) return;
  for (CWizardPage* page : m_pages) page->ReleasePage();
  QDialog::reject();
}

void CConfigWizard::Import() { m_window.RequestImport(); }

void CConfigWizard::Export() {
  m_window.RequestExport();
  // Export closes the wizard through reject, so the current page is stored first. If storing
  // fails, the wizard stays open after the export request.
  reject();
}

bool CConfigWizard::StoreCurrent(bool final) {
  // Even when no page is current, the window's pages are still refreshed.
  if (m_current >= 0 && !m_pages[static_cast<size_t>(m_current)]->StorePage(final)) return false;
  m_window.RefreshAll();
  // The tab shows the password the wizard's phone lock page stored; its verification
  // follows, so that Apply does not find them different.
  if (CurrentPageId() == pages::kWizardPhoneLock) m_window.PhoneLock().TakeVerifyFromNewPassword();
  return true;
}

void CConfigWizard::Go(const pages::WizardStep& step, bool afterBack) {
  if (step.choice) {
    // When the step carries a choice, it is preselected on the target page before that page is
    // prepared and shown.
    if (CWizardPage* menu = Page(step.page)) menu->Preselect(*step.choice);
  }
  ShowPage(step.page, afterBack);
}

bool CConfigWizard::ShowPage(int pageId, bool afterBack) {
  const std::optional<int> index = pages::WizardPageIndex(pageId);
  // For an id missing from the table, the user gets a message, and both the shown page and
  // m_current stay as they were.
  if (!index) {
    m_dialogs.Messages().MessageBox(pages::texts::kWizardBadPage, {}, MessageIcon::kNone);
    return false;
  }
  CWizardPage* page = m_pages[static_cast<size_t>(*index)];
  // The page is prepared before it becomes current and visible.
  page->PreparePage();
  m_current = *index;
  m_ui->pages->setCurrentWidget(page);
  m_ui->caption->setText(FromView(pages::WizardPages()[static_cast<size_t>(*index)].caption));
  // Whether the button reads Finish depends on the page, the answers so far and whether the page
  // was reached by Back.
  SetFinishCaption(pages::WizardShowsFinish(pageId, Answers(), afterBack));
  const bool first = pageId == pages::kWizardMainMenu;
  // Back is hidden on the main menu, while Import and Export are shown only there.
  m_ui->backButton->setVisible(!first);
  m_ui->importButton->setVisible(first);
  m_ui->exportButton->setVisible(first);
  return true;
}

void CConfigWizard::SetFinishCaption(bool finish) {
  m_ui->nextButton->setText(
      FromView(finish ? pages::texts::kWizardFinish : pages::texts::kWizardNext));
}

pages::WizardAnswers CConfigWizard::Answers() const {
  pages::WizardAnswers answers;
  for (const CWizardPage* page : m_pages) page->FillAnswers(answers);
  // The profile the network pages configure, as the active-profile page stored it.
  const PhoneSettings& settings = m_window.Settings();
  const int selector = settings.FindParameter("NetworkProfileActive");
  // The profile number is clamped to 0..3, so a stored 5 reads as profile 3 and -1 as profile 0.
  // If the selector parameter is missing, profile 0 is used.
  const int profile = selector >= 0 ? std::clamp(settings.WorkingNumber(selector), 0, 3) : 0;
  // These three fields are set after every page has filled the answers, so the profile's stored
  // values replace anything a page put there; dhcp and tftpByDhcp are true only for a stored value
  // of exactly 1.
  answers.dhcp = settings.WorkingNumber(ProfileRow(profile, kPosDhcpClient)) == 1;
  answers.tftpByDhcp = settings.WorkingNumber(ProfileRow(profile, kPosTftpOption)) == 1;
  answers.authentication = settings.WorkingNumber(ProfileRow(profile, kPosAuthentication));
  return answers;
}

}  // namespace mivo::editors
