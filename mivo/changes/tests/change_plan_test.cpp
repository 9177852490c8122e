/*
 * Tests that a change plan is written deterministically, leaves out security values and reads back
 * equal, and that ReadPlan refuses altered or oversized text with a specific error. MakePlan fills
 * each plan field the way the plan command does, comparing the phone's settings with the file
 * applied on top of them.
 */
#include "changes/change_plan.h"

#include <gtest/gtest.h>

#include "changes/settings_digest.h"
#include "changes/testing/settings_builder.h"
#include "settings/config_file.h"

namespace mivo::changes {
namespace {

// The key has 32 bytes, not the 33-byte tagged form, so every digest here is a plain HMAC.
const std::vector<uint8_t> kKey(32, 0x33);

// A plan as the plan command makes it: the phone's settings against the file.
ChangePlan MakePlan(const PhoneSettings& phone, std::string file) {
  ChangePlan plan;
  plan.mac = "02:00:00:00:58:37";
  plan.phoneDigest = SettingsDigest(phone, kKey);
  plan.targetPath = "/home/admin/Caf\xC3\xA9/PhoneCNF.txt";
  plan.targetSha256 = Sha256Hex(file);
  // The file is applied over the phone's own settings, so only the settings it names can change.
  plan.changes = CompareSettings({phone}, {Settings(file, phone)}, kKey);
  return plan;
}

TEST(ChangePlan, WritesTheSameBytesForTheSamePlanAndReadsThemBack) {
  const PhoneSettings phone = Settings(kSecuredPhone);
  // The SSID carries a non-ASCII Latin-1 byte while the target path is UTF-8, so one plan holds
  // both encodings.
  PhoneSettings document = Settings("Prof1_SSID=Caf\xE9\r\nPhBook_Count=0\r\n", phone);
  const std::string file = "# saved\r\n" + WriteToText(document);
  const ChangePlan plan = MakePlan(phone, file);
  ASSERT_FALSE(plan.changes.Empty());
  const std::string written = WritePlan(plan);
  // A second plan built from freshly parsed settings must give the same bytes, so the written form
  // depends only on the plan's contents.
  EXPECT_EQ(WritePlan(MakePlan(Settings(kSecuredPhone), file)), written);
  EXPECT_EQ(written.find("correct horse"), std::string::npos);  // no security value

  std::string error;
  const std::optional<ChangePlan> read = ReadPlan(written, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(*read, plan);
  EXPECT_EQ(WritePlan(*read), written);
}

TEST(ChangePlan, RefusesWhatWasNotWrittenAsAPlan) {
  const PhoneSettings phone = Settings(kSecuredPhone);
  const std::string good = WritePlan(MakePlan(phone, "VDPTTL=5\r\n"));
  struct Case {
    std::string from;
    std::string to;
    std::string error;
  };
  const Case cases[] = {
      {"\"format\": 1", "\"format\": 2", "not a plan of format 1"},
      {"\"sha256\": \"", "\"sha256\": \"0", "\"sha256\" is not 64"},
      {"\"phone_digest\": \"", "\"phone_digest\": \"x", "64 lowercase hex"},
      {"\"mac\": \"02:00:00:00:58:37\",", "", "\"mac\""},
      // A plan must name its phone: one without would go to any phone that answers.
      {"\"mac\": \"02:00:00:00:58:37\"", "\"mac\": \"\"", "not the MAC address"},
      {"\"mac\": \"02:00:00:00:58:37\"", "\"mac\": \"02-00-00-00-58-37\"", "not the MAC"},
      {"\"target\": {", "\"target\": 1, \"x\": {", "\"target\""},
      {"\"count\": ", "\"count\": 0, \"count\": ", "member named twice"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadPlan(Spoiled(good, c.from, c.to), error)) << c.to;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(ReadPlan("[]", error));
  EXPECT_EQ(error, "no JSON object");
  // 2 << 20 blanks are 2 MiB, twice the limit that the error names.
  EXPECT_FALSE(ReadPlan(std::string(2 << 20, ' '), error));
  EXPECT_NE(error.find("1 MiB"), std::string::npos);
}

}  // namespace
}  // namespace mivo::changes
