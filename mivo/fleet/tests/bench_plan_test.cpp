#include "fleet/bench_plan.h"

#include <gtest/gtest.h>

#include "fleet/bench_result.h"

namespace mivo::fleet {
namespace {

constexpr char kA[] = "02:00:00:00:00:0A";
constexpr char kB[] = "02:00:00:00:00:0B";

struct Phone {
  bool inInventory = true;
  bool selected = true;
};

PhoneAction Decide(BenchPlanner& planner, const Sighting& sighting, Phone phone = {},
                   BenchPlanner::Decision* decision = nullptr) {
  const BenchPlanner::Decision made = planner.Decide(
      sighting, [&] { return phone.inInventory; }, [&] { return phone.selected; });
  if (decision != nullptr) *decision = made;
  return made.action;
}

TEST(BenchPlannerTest, EachPhoneGetsWhatItNeedsAndOnlyOnce) {
  BenchPlanner planner("");
  EXPECT_EQ(Decide(planner, {kA, "1"}, {false, true}), PhoneAction::kNotInInventory);
  planner.Handled(kA);
  // Still plugged in: not reported again until another phone or an empty link came.
  EXPECT_EQ(Decide(planner, {kA, "1"}, {false, true}), PhoneAction::kStillThere);
  EXPECT_EQ(Decide(planner, {kB, "1"}, {true, false}), PhoneAction::kNotInRun);
  EXPECT_EQ(Decide(planner, {kB, "1"}), PhoneAction::kExport);
  planner.Handled(kB);
  EXPECT_EQ(Decide(planner, {kB, "1"}), PhoneAction::kStillThere);
  planner.NoPhone();
  EXPECT_EQ(Decide(planner, {kB, "1"}), PhoneAction::kExport);
}

TEST(BenchPlannerTest, FirmwareFirstThenTheSettingsOnceThePhoneRestartedWithTheVersion) {
  BenchPlanner planner("2");
  EXPECT_EQ(Decide(planner, {kA, "2"}), PhoneAction::kExport);  // up to date
  // Not selected: not even its firmware.
  EXPECT_EQ(Decide(planner, {kB, "1"}, {true, false}), PhoneAction::kNotInRun);
  EXPECT_EQ(Decide(planner, {kB, "1"}), PhoneAction::kUploadFirmware);
  planner.FirmwareSent(kB, "1", 500);
  // Still the old version and never gone from the link: it has not restarted yet.
  EXPECT_EQ(Decide(planner, {kB, "1"}), PhoneAction::kAwaitRestart);
  BenchPlanner::Decision decision;
  EXPECT_EQ(Decide(planner, {kB, "2"}, {}, &decision), PhoneAction::kExport);
  // The one owner of the upload hands it over for the phone's one row.
  ASSERT_TRUE(decision.restarted);
  EXPECT_EQ(decision.restarted->firmwareBefore, "1");
  EXPECT_EQ(decision.restarted->sinceMs, 500);
  EXPECT_FALSE(planner.pending());

  planner.FirmwareSent(kB, "1", 900);
  planner.NoPhone();
  EXPECT_EQ(Decide(planner, {kB, "1"}, {}, &decision), PhoneAction::kFirmwareMismatch);
  ASSERT_TRUE(decision.restarted);
  EXPECT_EQ(decision.restarted->sinceMs, 900);

  // Another phone came instead of the one restarting: that one is given up.
  planner.FirmwareSent(kB, "1", 1200);
  EXPECT_EQ(Decide(planner, {kA, "1"}, {}, &decision), PhoneAction::kUploadFirmware);
  ASSERT_TRUE(decision.abandoned);
  EXPECT_EQ(decision.abandoned->mac, kB);
  EXPECT_FALSE(decision.restarted);
}

TEST(BenchPlannerTest, AlreadyDoneNeedsTheVerifiedExportOfTheSameFileAsTheLastRevision) {
  history::BenchPhone row;
  row.result = "provisioned";
  row.revision = 4;
  row.renderedDigest = "d1";
  EXPECT_TRUE(AlreadyDone({row}, 4, "d1"));
  EXPECT_FALSE(AlreadyDone({row}, 5, "d1"));  // changed since
  EXPECT_FALSE(AlreadyDone({row}, 4, "d2"));  // another file now
  row.result = "failed";
  EXPECT_FALSE(AlreadyDone({row}, 4, "d1"));
  EXPECT_FALSE(AlreadyDone({}, 0, "d1"));
}

TEST(BenchResultTest, EveryResultHasOneWordThatReadsBackAndACount) {
  for (const BenchResult result :
       {BenchResult::kProvisioned, BenchResult::kUnchanged, BenchResult::kAlreadyDone,
        BenchResult::kNotInInventory, BenchResult::kNotInRun, BenchResult::kRefused,
        BenchResult::kFailed}) {
    EXPECT_FALSE(ResultText(result).empty());
    EXPECT_EQ(ResultFromText(ResultText(result)), result);
  }
  EXPECT_EQ(ResultText(BenchResult::kNotInRun), "not in this run");
  EXPECT_EQ(KindOf(BenchResult::kUnchanged), ResultKind::kDone);
  EXPECT_EQ(KindOf(BenchResult::kRefused), ResultKind::kSkipped);
  EXPECT_FALSE(ResultFromText("Provisioned"));
}

}  // namespace
}  // namespace mivo::fleet
