#include "pages/wizard_navigation.h"

#include <gtest/gtest.h>

#include <set>

namespace mivo::pages {
namespace {

// Answers of the pages, written as the moves read them.
WizardAnswers Menu(int choice) { return {.mainMenuChoice = choice}; }
WizardAnswers ProfileMenu(int choice) { return {.profileMenuChoice = choice}; }
constexpr WizardAnswers kNone{};
constexpr WizardAnswers kProfileChosen{.configureProfile = true};
constexpr WizardAnswers kDhcp{.dhcp = true};
constexpr WizardAnswers kDhcpTftpByDhcp{.dhcp = true, .tftpByDhcp = true};
constexpr WizardAnswers kTftpByDhcpOnly{.tftpByDhcp = true};
WizardAnswers Authentication(int type) { return {.authentication = type}; }
constexpr WizardAnswers kModeChosen{.configureUserProfile = true};

struct Move {
  int from;
  WizardAnswers answers;
  WizardStep to;
  bool finish;  // caption of the default button on the page reached
};

// Every row of the Next table, every condition of each row, and the default button's caption
// on the page that is reached.
const Move kNextMoves[] = {
    {108, Menu(0), {109, {}}, false},
    {108, Menu(1), {120, {}}, false},
    {108, Menu(2), {127, {}}, false},
    {108, Menu(3), {159, {}}, true},
    {108, Menu(4), {160, {}}, true},
    {108, Menu(5), {161, {}}, true},
    {109, kProfileChosen, {110, {}}, false},
    {109, kNone, {108, 1}, false},
    {110, ProfileMenu(0), {111, {}}, false},
    {110, ProfileMenu(1), {114, {}}, false},
    {110, ProfileMenu(2), {117, {}}, false},
    {110, ProfileMenu(3), {119, {}}, true},
    {110, ProfileMenu(4), {109, {}}, false},
    {110, {.profileMenuChoice = 0, .dhcp = true, .tftpByDhcp = true}, {111, {}}, true},
    {111, kDhcpTftpByDhcp, {110, 1}, false},
    {111, kDhcp, {112, {}}, true},
    {111, kTftpByDhcpOnly, {112, {}}, false},
    {111, kNone, {112, {}}, false},
    {112, kDhcp, {110, 1}, false},
    {112, kNone, {113, {}}, true},
    {113, kNone, {110, 1}, false},
    {114, kNone, {115, {}}, false},
    {115, kNone, {116, {}}, true},
    {116, kNone, {110, 2}, false},
    {117, Authentication(0), {118, {}}, true},
    {117, Authentication(1), {118, {}}, true},
    {117, Authentication(2), {110, 3}, false},
    {117, Authentication(3), {110, 3}, false},
    {118, kNone, {110, 3}, false},
    {119, kNone, {110, 4}, false},
    {120, kNone, {121, {}}, false},
    {121, kNone, {123, {}}, false},
    {123, kNone, {124, {}}, false},
    {124, kNone, {125, {}}, false},
    {125, kNone, {126, {}}, true},
    {126, kNone, {108, 2}, false},
    {127, kModeChosen, {132, {}}, false},
    {127, kNone, {108, 4}, false},
    {132, kNone, {133, {}}, true},
    {133, kNone, {127, {}}, false},
    {159, kNone, {108, 5}, false},
    {160, kNone, {108, 3}, false},
    {161, kNone, {108, 0}, false},
};

// Every row of the Back table; the caption as after Next, except the IP address page.
const Move kBackMoves[] = {
    {109, kNone, {108, 0}, false},
    {110, kNone, {109, {}}, false},
    {111, kNone, {110, {}}, false},
    {112, kDhcp, {111, {}}, false},
    {113, kDhcp, {112, {}}, false},  // "&Next >" after Back even
                                     // with DHCP on
    {113, kNone, {112, {}}, false},
    {114, kNone, {110, {}}, false},
    {115, kNone, {114, {}}, false},
    {116, kNone, {115, {}}, false},
    {117, kNone, {110, {}}, false},
    {118, kNone, {117, {}}, false},
    {119, kNone, {110, {}}, false},
    {120, kNone, {108, 1}, false},
    {121, kNone, {120, {}}, false},
    {123, kNone, {121, {}}, false},
    {124, kNone, {123, {}}, false},
    {125, kNone, {124, {}}, false},
    {126, kNone, {125, {}}, false},
    {127, kNone, {108, 2}, false},
    {132, kNone, {127, {}}, false},
    {133, kNone, {132, {}}, false},
    {159, kNone, {108, 3}, false},
    {160, kNone, {108, 4}, false},
    {161, kNone, {108, 5}, false},
};

TEST(WizardNavigation, EveryNextAndBackMove) {
  std::set<int> nextFrom;
  for (const Move& move : kNextMoves) {
    SCOPED_TRACE(testing::Message() << "Next from " << move.from);
    EXPECT_EQ(WizardNext(move.from, move.answers), move.to);
    EXPECT_EQ(WizardShowsFinish(move.to.page, move.answers, false), move.finish);
    nextFrom.insert(move.from);
  }
  std::set<int> backFrom;
  for (const Move& move : kBackMoves) {
    SCOPED_TRACE(testing::Message() << "Back from " << move.from);
    EXPECT_EQ(WizardBack(move.from), move.to);
    EXPECT_EQ(WizardShowsFinish(move.to.page, move.answers, true), move.finish);
    backFrom.insert(move.from);
  }
  // The tables cover every page: Next from all of them, Back from all but the main menu.
  for (const WizardPageInfo& page : WizardPages()) {
    EXPECT_TRUE(nextFrom.contains(page.id)) << page.id;
    EXPECT_EQ(backFrom.contains(page.id), page.id != kWizardMainMenu) << page.id;
  }
}

TEST(WizardNavigation, FinishedBranchPreselectsTheChoiceBelowItOnScreen) {
  // The last page of each branch, by the branch's choice.
  const std::pair<int, int> kBranchEnd[] = {{0, 109}, {1, 126}, {2, 127},
                                            {3, 159}, {4, 160}, {5, 161}};
  for (size_t i = 0; i < kMainMenuScreenOrder.size(); ++i) {
    const int choice = kMainMenuScreenOrder[i];
    const int below = kMainMenuScreenOrder[(i + 1) % kMainMenuScreenOrder.size()];
    const int last = kBranchEnd[choice].second;
    EXPECT_EQ(WizardNext(last, kNone), (WizardStep{108, below})) << "branch " << choice;
  }
}

TEST(WizardNavigation, PageTableAndTabChoices) {
  ASSERT_EQ(WizardPages().size(), 24u);
  EXPECT_EQ(WizardPages()[0].caption, "Configuration Wizard ");
  EXPECT_EQ(WizardPageIndex(121), 13);
  EXPECT_EQ(WizardPageIndex(122), std::nullopt);  // not a page: "Error Show Data Format!!"
  EXPECT_EQ(WizardPageIndex(161), 23);
  // Tabs 0..5 to the main menu's numbering, where Phone Book comes before Phone Lock.
  const int kExpected[] = {0, 1, 2, 4, 3, 5};
  for (int tab = 0; tab < 6; ++tab) EXPECT_EQ(MainMenuChoiceForTab(tab), kExpected[tab]);
  EXPECT_EQ(kMainMenuChoices[static_cast<size_t>(MainMenuChoiceForTab(4))], " Phone  Book");
}

}  // namespace
}  // namespace mivo::pages
