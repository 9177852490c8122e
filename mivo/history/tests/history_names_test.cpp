/*
 * Checks the parsers that turn what an admin types into the forms the history stores:
 * NormalizeMac, ParseRevisionName and NormalizeTime. Each gets a table of accepted and refused
 * inputs and must return the expected text or std::nullopt. A last check makes sure the stamp
 * CurrentStamp makes is already in the stored time form and names a user and a host.
 */
#include <gtest/gtest.h>

#include "history/history_store.h"

namespace mivo::history {
namespace {

TEST(HistoryNames, MacAddressesAsPhonesAndLabelsWriteThem) {
  // Four spellings of one address all come out upper case with colons: colons, dashes, dotted
  // groups of four, and twelve bare digits. An address already in that form comes back unchanged.
  // Refused are mixed separators, groups of mixed widths, five or seven groups, a non-hex digit, a
  // leading or trailing separator, and empty text.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"02:00:00:00:58:37", "02:00:00:00:58:37"},
      {"0a:1b:2c:3d:4e:5f", "0A:1B:2C:3D:4E:5F"},
      {"0A-1B-2C-3D-4E-5F", "0A:1B:2C:3D:4E:5F"},
      {"0a1b.2c3d.4e5f", "0A:1B:2C:3D:4E:5F"},
      {"0a1b2c3d4e5f", "0A:1B:2C:3D:4E:5F"},
      {"0a:1b-2c:3d:4e:5f", std::nullopt},  // two kinds of separator
      {"0a:1b2c:3d:4e:5f", std::nullopt},   // groups of two widths
      {"0a:1b:2c:3d:4e", std::nullopt},
      {"0a:1b:2c:3d:4e:5f:60", std::nullopt},
      {"0g:1b:2c:3d:4e:5f", std::nullopt},
      {":0a1b2c3d4e5f", std::nullopt},
      {"0a1b2c3d4e5f:", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, mac] : cases) EXPECT_EQ(NormalizeMac(text), mac) << text;
}

TEST(HistoryNames, RevisionNames) {
  // The name spells the MAC with dashes, yet the parsed mac has colons, as NormalizeMac writes it.
  const std::optional<RevisionName> name = ParseRevisionName("02-00-00-00-58-37@12");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->mac, "02:00:00:00:58:37");
  EXPECT_EQ(name->number, 12);
  // Refused are a name with no number, an empty number, zero, a negative number, trailing text,
  // names of other files, a path, and an eleven-digit number.
  for (const char* bad : {"02:00:00:00:58:37", "02:00:00:00:58:37@", "02:00:00:00:58:37@0",
                          "02:00:00:00:58:37@-1", "02:00:00:00:58:37@1x", "PhoneCNF.txt",
                          "dir@2/PhoneCNF.txt", "02:00:00:00:58:37@99999999999"}) {
    EXPECT_FALSE(ParseRevisionName(bad)) << bad;
  }
}

TEST(HistoryNames, TimesAreReadAsUtcInTheFormsAdminsType) {
  // Dates are checked as dates. 2024-02-29 is a leap day and passes; 2023-02-29 does not. Month
  // 13, hour 24, single-digit fields and any offset other than Z are refused.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"2024-05-01", "2024-05-01T00:00:00Z"},
      {"2024-05-01T10:20", "2024-05-01T10:20:00Z"},
      {"2024-05-01 10:20:30", "2024-05-01T10:20:30Z"},
      {"2024-05-01T10:20:30Z", "2024-05-01T10:20:30Z"},
      {"2024-02-29", "2024-02-29T00:00:00Z"},
      {"2023-02-29", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-05-01T24:00", std::nullopt},
      {"2024-05-01T10:2", std::nullopt},
      {"2024-05-01T10:20:30+02:00", std::nullopt},
      {"2024-5-1", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, time] : cases) EXPECT_EQ(NormalizeTime(text), time) << text;
  // Feeding the current stamp's time back through NormalizeTime must leave it as it is, so the
  // stamp is already in the stored form.
  const Stamp now = CurrentStamp();
  EXPECT_EQ(NormalizeTime(now.time), now.time);
  EXPECT_FALSE(now.user.empty());
  EXPECT_FALSE(now.host.empty());
}

}  // namespace
}  // namespace mivo::history
