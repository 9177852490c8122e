#include "fleet/bench_plan.h"

#include <gtest/gtest.h>

namespace mivo::fleet {
namespace {

constexpr char kA[] = "02:00:00:00:00:0A";
constexpr char kB[] = "02:00:00:00:00:0B";

struct Phone {
  bool inInventory = true;
  bool done = false;
};

PhoneAction Decide(BenchPlanner& planner, const Sighting& sighting, Phone phone = {},
                   std::optional<PendingRestart>* abandoned = nullptr) {
  const BenchPlanner::Decision decision = planner.Decide(
      sighting, [&] { return phone.inInventory; }, [&] { return phone.done; });
  if (abandoned != nullptr) *abandoned = decision.abandoned;
  return decision.action;
}

TEST(BenchPlannerTest, EachPhoneGetsWhatItNeedsAndOnlyOnce) {
  BenchPlanner planner(false, "");
  EXPECT_EQ(Decide(planner, {kA, "1"}, {false, false}), PhoneAction::kNotInInventory);
  planner.Handled(kA);
  // Still plugged in: not reported again until another phone or an empty link came.
  EXPECT_EQ(Decide(planner, {kA, "1"}, {false, false}), PhoneAction::kStillThere);
  EXPECT_EQ(Decide(planner, {kB, "1"}, {true, true}), PhoneAction::kAlreadyDone);
  planner.Handled(kB);
  planner.NoPhone();
  EXPECT_EQ(Decide(planner, {kB, "1"}, {true, false}), PhoneAction::kExport);

  BenchPlanner forced(true, "");
  EXPECT_EQ(Decide(forced, {kB, "1"}, {true, true}), PhoneAction::kExport);
}

TEST(BenchPlannerTest, FirmwareFirstThenTheSettingsOnceThePhoneRestartedWithTheVersion) {
  BenchPlanner planner(false, "2");
  EXPECT_EQ(Decide(planner, {kA, "2"}), PhoneAction::kExport);  // up to date
  EXPECT_EQ(Decide(planner, {kB, "1"}), PhoneAction::kUploadFirmware);
  planner.FirmwareSent(kB, "1");
  // Still the old version and never gone from the link: it has not restarted yet.
  EXPECT_EQ(Decide(planner, {kB, "1"}), PhoneAction::kAwaitRestart);
  EXPECT_EQ(Decide(planner, {kB, "2"}), PhoneAction::kExport);
  EXPECT_FALSE(planner.pending());

  planner.FirmwareSent(kB, "1");
  planner.NoPhone();
  EXPECT_EQ(Decide(planner, {kB, "1"}), PhoneAction::kFirmwareMismatch);

  // Another phone came instead of the one restarting: that one is given up.
  planner.FirmwareSent(kB, "1");
  std::optional<PendingRestart> abandoned;
  EXPECT_EQ(Decide(planner, {kA, "1"}, {}, &abandoned), PhoneAction::kUploadFirmware);
  ASSERT_TRUE(abandoned);
  EXPECT_EQ(abandoned->mac, kB);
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

TEST(BenchPlannerTest, ExportOutcomesNameTheStepThatFailed) {
  operations::GuardedExportReport report;
  report.outcome = operations::GuardedOutcome::kVerified;
  EXPECT_EQ(ExportOutcome(report).result, "provisioned");
  report.outcome = operations::GuardedOutcome::kNothingToChange;
  EXPECT_EQ(ExportOutcome(report).result, "unchanged");
  report.outcome = operations::GuardedOutcome::kLinkLost;
  report.uploaded = true;
  RowOutcome outcome = ExportOutcome(report);
  EXPECT_EQ(outcome.result, "failed");
  EXPECT_EQ(outcome.step, "export");
  EXPECT_EQ(outcome.error, "link lost");
  report.outcome = operations::GuardedOutcome::kReadBackDiffers;
  EXPECT_EQ(ExportOutcome(report).step, "read-back");
  report.outcome = operations::GuardedOutcome::kSecurityRefused;
  report.uploaded = false;
  outcome = ExportOutcome(report);
  EXPECT_EQ(outcome.step, "plan");
  EXPECT_EQ(outcome.error, "refused: security");
}

}  // namespace
}  // namespace mivo::fleet
