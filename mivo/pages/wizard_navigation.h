#pragma once

#include <array>
#include <optional>
#include <string_view>

// The configuration wizard's page table and the way Next and Back move through it, without
// any widget. The pages report what the moves depend on (WizardAnswers); the wizard asks
// WizardNext or WizardBack where to go and which caption its default button gets.

namespace mivo::pages {

// Page identifiers.
enum WizardPageId : int {
  kWizardMainMenu = 108,
  kWizardActiveProfile = 109,
  kWizardProfileMenu = 110,
  kWizardDhcp = 111,
  kWizardIpAddress = 112,
  kWizardGatewayDns = 113,
  kWizardSsid = 114,
  kWizardTransmitPower = 115,
  kWizardWpaKey = 116,
  kWizardAuthentication = 117,
  kWizardWepKeys = 118,
  kWizardProfileNames = 119,
  kWizardDisplayMessages = 120,
  kWizardRingTone = 121,
  kWizardFirmwareImage = 123,
  kWizardVdp = 124,
  kWizardSoftkeys = 125,
  kWizardBackLight = 126,
  kWizardActiveUserProfile = 127,
  kWizardVolumes = 132,
  kWizardAlerts = 133,
  kWizardPhoneBook = 159,
  kWizardPhoneLock = 160,
  kWizardSpeedDial = 161,
};

struct WizardPageInfo {
  int id;
  std::string_view caption;
};

inline constexpr int kWizardPageCount = 24;

// The pages in the order the wizard creates them.
const std::array<WizardPageInfo, kWizardPageCount>& WizardPages();
// The page's position in WizardPages(); nullopt for an identifier not in the table.
std::optional<int> WizardPageIndex(int id);

// Choices of the main menu (108), in their numbering; on screen " Phone Lock Password"
// (4) stands above " Phone  Book" (3).
inline constexpr std::array<std::string_view, 6> kMainMenuChoices = {
    " Network  Profile", " Phone  Settings",     " User  Profile",
    " Phone  Book",      " Phone Lock Password", " Speed  Dial"};
inline constexpr std::array<int, 6> kMainMenuScreenOrder = {0, 1, 2, 4, 3, 5};
// Choices of the network profile menu (110).
inline constexpr std::array<std::string_view, 5> kProfileMenuChoices = {
    " System  Parameters", " RF  Network", " Network  Security", " Profile Settings",
    " Back  To  Main  Menu"};

// What the moves depend on, as the pages and the window's settings say after the current
// page was stored.
struct WizardAnswers {
  int mainMenuChoice = 0;             // 108: 0..5
  int profileMenuChoice = 0;          // 110: 0..4
  bool configureProfile = false;      // 109: a profile was chosen for configuration
  bool dhcp = false;                  // the configured profile is a DHCP client
  bool tftpByDhcp = false;            // its TFTP server comes from DHCP
  int authentication = 0;             // its authentication: 0 Open, 1 Shared Key, 2 EAP, 3 AKM
  bool configureUserProfile = false;  // 127: a mode was chosen for configuration
};

// Where a move goes: the page and, for the two menus, the choice preselected there
// (nullopt: the menu keeps its choice).
struct WizardStep {
  int page = kWizardMainMenu;
  std::optional<int> choice;
  bool operator==(const WizardStep&) const = default;
};

// The page after `current` on Next. An identifier outside the table goes to the main menu.
WizardStep WizardNext(int current, const WizardAnswers& answers);
// The page after `current` on Back; the main menu stays where it is.
WizardStep WizardBack(int current);

// Whether the default button reads "&Finish" on `page` (otherwise "&Next >"). After Back
// the IP address page always reads "&Next >".
bool WizardShowsFinish(int page, const WizardAnswers& answers, bool afterBack);

// The main menu's first choice when the wizard starts on a window whose tab `tab` (0..5,
// the tab order of the preference window) is current.
int MainMenuChoiceForTab(int tab);

}  // namespace mivo::pages
