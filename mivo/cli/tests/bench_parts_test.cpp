// The parts of the bench that need no phone: the report row of a guarded export, and the
// phone's file as it is written for the export (no secret in it) and loaded in memory.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "cli/bench_outcome.h"
#include "cli/bench_visit.h"

namespace mivo::cli {
namespace {

using fleet::BenchResult;
using fleet::BenchStep;
using operations::GuardedOutcome;

TEST(BenchOutcomeTest, ExportOutcomesNameTheStepThatFailed) {
  operations::GuardedExportReport report;
  report.outcome = GuardedOutcome::kVerified;
  EXPECT_EQ(ExportOutcome(report, false), (fleet::RowOutcome{BenchResult::kProvisioned, {}, ""}));
  // Nothing to send: "already done" only with the history's word for this very file.
  report.outcome = GuardedOutcome::kNothingToChange;
  EXPECT_EQ(ExportOutcome(report, false).result, BenchResult::kUnchanged);
  EXPECT_EQ(ExportOutcome(report, true).result, BenchResult::kAlreadyDone);
  report.outcome = GuardedOutcome::kLinkLost;
  report.uploaded = true;
  EXPECT_EQ(ExportOutcome(report, false),
            (fleet::RowOutcome{BenchResult::kFailed, BenchStep::kExport, "link lost"}));
  report.outcome = GuardedOutcome::kReadBackDiffers;
  EXPECT_EQ(ExportOutcome(report, false).step, BenchStep::kReadBack);
  report.outcome = GuardedOutcome::kSecurityRefused;
  report.uploaded = false;
  EXPECT_EQ(ExportOutcome(report, true),
            (fleet::RowOutcome{BenchResult::kFailed, BenchStep::kPlan, "refused: security"}));
}

// The operator sees what the phone refused, a security setting by its name only.
TEST(BenchOutcomeTest, RejectedSettingsAreNamedSecurityOnesWithoutValue) {
  operations::GuardedExportReport report;
  report.phoneRejected = {"DispWelcomeMsg=Hi", "PhoneLockPW=1357"};
  EXPECT_EQ(RejectedNames(report), (std::vector<std::string>{"DispWelcomeMsg", "PhoneLockPW"}));
  EXPECT_EQ(RejectedText(report), "DispWelcomeMsg, PhoneLockPW");
  report.readBack = changes::ReadBack{};
  report.readBack->rejected = {{"DispWelcomeMsg", "Hi", false}, {"PhoneLockPW", "", true}};
  EXPECT_EQ(RejectedText(report), "DispWelcomeMsg=Hi, PhoneLockPW");
}

// The file on disk holds no secret; the document in memory holds them all.
TEST(BenchVisitTest, ThePhonesFileKeepsItsSecretsInMemoryOnly) {
  const std::string rendered =
      "Prof1_SSID=lab\r\nprof1_authentication=AKM\r\nProf1_KeyASCIIpassword=lab secret 1\r\n"
      "PhoneLockPW=2468\r\nDispWelcomeMsg=Hi\r\n";
  EXPECT_EQ(WithoutSecurityLines(rendered), "Prof1_SSID=lab\r\nDispWelcomeMsg=Hi\r\n");
  std::ostringstream err;
  Target target;
  ASSERT_TRUE(TargetFromText(rendered, "/tmp/x.txt", err, target)) << err.str();
  const PhoneSettings& settings = target.settings;
  EXPECT_EQ(settings.CommittedValueText(settings.FindParameter("PhoneLockPW")), "2468");
  EXPECT_EQ(settings.CommittedValueText(settings.FindParameter("Prof1_KeyASCIIpassword")),
            "lab secret 1");
  // The security settings the file gives, by name: the export guards each of them.
  EXPECT_EQ(target.given, (changes::SecurityNames{"PhoneLockPW", "Prof1_Authentication",
                                                  "Prof1_KeyASCIIpassword"}));
  EXPECT_FALSE(TargetFromText("Prof1_TransmitPower=500\r\n", "/tmp/x.txt", err, target));
}

}  // namespace
}  // namespace mivo::cli
