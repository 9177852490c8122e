/*
 * Defines the wizard's page table and answers where Next and Back lead from each page. Most pages
 * name their successor in a switch on the page id, while sequential runs step through the table by
 * position via Neighbour, so the order of kPages decides those moves. A move that ends at one of
 * the two menus can also preselect a choice there, and a step with an empty choice leaves the
 * menu's selection as it was. WizardShowsFinish picks the default button's caption through its own
 * switch.
 */
#include "pages/wizard_navigation.h"

#include <algorithm>

namespace mivo::pages {
namespace {

constexpr std::string_view kNetworkSetup = "System Parameters - Network Setup";

// Table order matters because Neighbour moves by index: SSID (index 6) leads to Transmit Power (7)
// and then to WPA Key (8), and Volumes (19) leads to Alerts (20).
constexpr std::array<WizardPageInfo, kWizardPageCount> kPages = {{
    {kWizardMainMenu, "Configuration Wizard "},
    {kWizardActiveProfile, "Network Profile"},
    {kWizardProfileMenu, "Network Profile Settings"},
    {kWizardDhcp, kNetworkSetup},
    {kWizardIpAddress, kNetworkSetup},
    {kWizardGatewayDns, kNetworkSetup},
    {kWizardSsid, "RF Network - SSID Setup"},
    {kWizardTransmitPower, "RF Network - Transmit Power / Data Rate Setup"},
    {kWizardWpaKey, "RF Network - WPA Pre-shared Key Setup"},
    {kWizardAuthentication, "Network Security - Authentication Type Setup"},
    {kWizardWepKeys, "Network Security - Encryption Setup"},
    {kWizardProfileNames, "Profile Settings Setup"},
    {kWizardDisplayMessages, "Phone Settings - Display Message Setup"},
    {kWizardRingTone, "Phone Settings - Ring Tone Setup"},
    {kWizardFirmwareImage, "Phone Settings - New Firmware Image Setup"},
    {kWizardVdp, "Phone Settings - VDP Setup"},
    {kWizardSoftkeys, "Phone Settings - Softkey Setup"},
    {kWizardBackLight, "Phone Settings - Back Light / Keypad Lock Setup"},
    {kWizardActiveUserProfile, "Configure User Profile"},
    {kWizardVolumes, "User Profile - Phone Volume Setup"},
    {kWizardAlerts, "User Profile - Phone Alert Setup"},
    {kWizardPhoneBook, "Phone Book"},
    {kWizardPhoneLock, "Phone Lock Password"},
    {kWizardSpeedDial, "Speed Dial Setup"},
}};

WizardStep Menu(int choice) { return {kWizardMainMenu, choice}; }
WizardStep ProfileMenu(int choice) { return {kWizardProfileMenu, choice}; }

// The page beside `current` in the table.
WizardStep Neighbour(int current, int offset) {
  // An identifier outside the table counts as index 0, and the clamp keeps index -1 or 24 on the
  // first or last page. The empty choice leaves a menu's selection unchanged.
  const int index = WizardPageIndex(current).value_or(0) + offset;
  return {kPages[static_cast<size_t>(std::clamp(index, 0, kWizardPageCount - 1))].id, {}};
}

}  // namespace

const std::array<WizardPageInfo, kWizardPageCount>& WizardPages() { return kPages; }

std::optional<int> WizardPageIndex(int id) {
  for (int i = 0; i < kWizardPageCount; ++i) {
    if (kPages[static_cast<size_t>(i)].id == id) return i;
  }
  return std::nullopt;
}

WizardStep WizardNext(int current, const WizardAnswers& answers) {
  switch (current) {
    case kWizardMainMenu: {
      constexpr std::array<int, 6> kBranch = {kWizardActiveProfile,     kWizardDisplayMessages,
                                              kWizardActiveUserProfile, kWizardPhoneBook,
                                              kWizardPhoneLock,         kWizardSpeedDial};
      // A choice outside 0..5 is clamped, so 7 opens Speed Dial and -1 opens the Network Profile
      // branch.
      return {kBranch[static_cast<size_t>(std::clamp(answers.mainMenuChoice, 0, 5))], {}};
    }
    case kWizardActiveProfile:
      // Declining returns to the main menu with Phone Settings (1) preselected. Each section below
      // that returns to the main menu likewise preselects the choice that follows it in screen
      // order, and Speed Dial wraps to 0.
      return answers.configureProfile ? WizardStep{kWizardProfileMenu, {}} : Menu(1);
    case kWizardProfileMenu: {
      constexpr std::array<int, 5> kSection = {kWizardDhcp, kWizardSsid, kWizardAuthentication,
                                               kWizardProfileNames, kWizardActiveProfile};
      // Choice 4 leads to the network profile page (109), from which declining reaches the main
      // menu.
      return {kSection[static_cast<size_t>(std::clamp(answers.profileMenuChoice, 0, 4))], {}};
    }
    case kWizardDhcp:
      // With DHCP and a DHCP-supplied TFTP server, both address pages are skipped; with DHCP
      // alone, only the IP address page is shown. Each exit preselects RF Network (1).
      return answers.dhcp && answers.tftpByDhcp ? ProfileMenu(1) : WizardStep{kWizardIpAddress, {}};
    case kWizardIpAddress:
      return answers.dhcp ? ProfileMenu(1) : WizardStep{kWizardGatewayDns, {}};
    case kWizardGatewayDns:
      return ProfileMenu(1);
    case kWizardWpaKey:
      return ProfileMenu(2);
    case kWizardAuthentication:
      // Authentication 0 or 1 needs the WEP key page, while 2 and 3 go straight back with Profile
      // Settings (3) preselected.
      return answers.authentication <= 1 ? WizardStep{kWizardWepKeys, {}} : ProfileMenu(3);
    case kWizardWepKeys:
      return ProfileMenu(3);
    case kWizardProfileNames:
      return ProfileMenu(4);
    case kWizardBackLight:
      return Menu(2);
    case kWizardActiveUserProfile:
      return answers.configureUserProfile ? WizardStep{kWizardVolumes, {}} : Menu(4);
    case kWizardAlerts:
      return {kWizardActiveUserProfile, {}};
    case kWizardPhoneBook:
      return Menu(5);
    case kWizardPhoneLock:
      return Menu(3);
    case kWizardSpeedDial:
      return Menu(0);
    case kWizardSsid:
    case kWizardTransmitPower:
    case kWizardDisplayMessages:
    case kWizardRingTone:
    case kWizardFirmwareImage:
    case kWizardVdp:
    case kWizardSoftkeys:
    case kWizardVolumes:
      return Neighbour(current, 1);
    default:
      return Menu(0);
  }
}

WizardStep WizardBack(int current) {
  switch (current) {
    case kWizardActiveProfile:
      // Going Back to the main menu preselects the section's own choice; for example, Back from
      // Phone Book preselects choice 3.
      return Menu(0);
    case kWizardDhcp:
    case kWizardSsid:
    case kWizardAuthentication:
    case kWizardProfileNames:
      return {kWizardProfileMenu, {}};
    case kWizardDisplayMessages:
      return Menu(1);
    case kWizardActiveUserProfile:
      return Menu(2);
    case kWizardVolumes:
      return {kWizardActiveUserProfile, {}};
    case kWizardPhoneBook:
      return Menu(3);
    case kWizardPhoneLock:
      return Menu(4);
    case kWizardSpeedDial:
      return Menu(5);
    case kWizardProfileMenu:
    case kWizardIpAddress:
    case kWizardGatewayDns:
    case kWizardTransmitPower:
    case kWizardWpaKey:
    case kWizardWepKeys:
    case kWizardRingTone:
    case kWizardFirmwareImage:
    case kWizardVdp:
    case kWizardSoftkeys:
    case kWizardBackLight:
    case kWizardAlerts:
      return Neighbour(current, -1);
    // The main menu and unknown identifiers lead to the main menu without changing its selection.
    default:
      return {kWizardMainMenu, {}};
  }
}

bool WizardShowsFinish(int page, const WizardAnswers& answers, bool afterBack) {
  switch (page) {
    case kWizardGatewayDns:
    case kWizardWpaKey:
    case kWizardWepKeys:
    case kWizardProfileNames:
    case kWizardBackLight:
    case kWizardAlerts:
    case kWizardPhoneBook:
    case kWizardPhoneLock:
    case kWizardSpeedDial:
      return true;
    // Matches Next from the DHCP page, which goes straight back to the profile menu in this case.
    case kWizardDhcp:
      return answers.dhcp && answers.tftpByDhcp;
    // With DHCP, Next from this page returns to the profile menu.
    case kWizardIpAddress:
      return answers.dhcp && !afterBack;
    default:
      return false;
  }
}

int MainMenuChoiceForTab(int tab) {
  // Tabs: Network Profile, Phone Settings, User Profile, Phone Lock Password, Phone Book,
  // Speed Dial; the menu numbers Phone Book before Phone Lock Password.
  constexpr std::array<int, 6> kChoice = {0, 1, 2, 4, 3, 5};
  // A tab outside 0..5 is clamped: -1 gives choice 0 and 9 gives choice 5.
  return kChoice[static_cast<size_t>(std::clamp(tab, 0, 5))];
}

}  // namespace mivo::pages
