// The site's feed over an SQLite store that benches of one PC share: a group of tiles per
// bench, and an event only when the store changed.
#include "status/site_feed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "history/sqlite_history_store.h"
#include "testsupport/temp_folder.h"

namespace mivo::status {
namespace {

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SiteFeedTest, ShowsEachBenchsPortsAndTellsOnlyOfChanges) {
  testsupport::TempFolder folder;
  const std::string path = folder.Path("history.sqlite");
  auto bench = history::SqliteHistoryStore::Open(path);
  ASSERT_TRUE(bench) << bench.error();
  history::SiteSessions& sessions = (*bench)->Sessions();
  const int64_t a = *sessions.RegisterBench({"pc-a", "", "1.4.0"});
  const int64_t b = *sessions.RegisterBench({"pc-a", "line 2", "1.4.0"});

  auto opened = history::SqliteHistoryStore::Open(path);
  ASSERT_TRUE(opened) << opened.error();
  // The store stamps with the real clock; the feed's moves on only when told.
  int64_t wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  SiteFeed feed(std::move(*opened), [&wall] { return wall; });
  std::vector<std::string> events;
  feed.AddListener([&events](const std::string& event, int64_t) { events.push_back(event); });

  feed.Poll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(Holds(events[0], "\"type\":\"site\"")) << events[0];
  EXPECT_TRUE(Holds(events[0], "\"label\": \"line 2\"") || Holds(events[0], "\"label\":\"line 2\""))
      << events[0];

  // Only the clock moved: no event.
  wall += 5000;
  feed.Poll();
  EXPECT_EQ(events.size(), 1u);

  const history::Claim claim = *sessions.ClaimPhone({"02:00:00:00:00:07", b, 3, std::nullopt});
  ASSERT_TRUE(claim.claimed);
  feed.Poll();
  ASSERT_EQ(events.size(), 2u);
  ASSERT_TRUE(sessions.SetSessionStep(claim.session, "export"));
  feed.Poll();
  ASSERT_EQ(events.size(), 3u);
  // The seconds of a phone in its step (10 s of the feed's clock since the claim) move with
  // the clock alone: no event for them.
  wall += 5000;
  feed.Poll();
  EXPECT_EQ(events.size(), 3u);
  EXPECT_EQ(feed.Snapshot().seq, 3);
  const std::string json = feed.Snapshot().json;
  EXPECT_TRUE(Holds(json, "\"step_seconds\": 10") || Holds(json, "\"step_seconds\": 11")) << json;

  // The phone's tile is in the group of its bench, not in the other.
  const ApiAnswer benches = feed.Answer("GET", "/api/v1/benches");
  ASSERT_EQ(benches.status, 200) << benches.body;
  const size_t first = benches.body.find("\"host\"");
  const size_t second = benches.body.find("\"host\"", first + 1);
  ASSERT_NE(second, std::string::npos) << benches.body;
  const size_t tile = benches.body.find("02:00:00:00:00:07");
  EXPECT_GT(tile, second) << benches.body;
  EXPECT_TRUE(Holds(benches.body.substr(second), "\"step\": \"export\"") ||
              Holds(benches.body.substr(second), "\"step\":\"export\""))
      << benches.body;
  EXPECT_NE(a, b);

  // The summary counts the phones of the last day only.
  const int64_t run = *(*bench)->StartBenchRun("2020-01-01T08:00:00Z");
  for (const auto& [mac, time] :
       {std::pair<std::string, std::string>{"02:00:00:00:00:08", "2020-01-01T08:01:00Z"},
        {"02:00:00:00:00:09", history::CurrentStamp().time}}) {
    history::BenchPhone row;
    row.run = run;
    row.mac = mac;
    row.time = time;
    row.result = "provisioned";
    row.durationMs = 8000;
    ASSERT_TRUE((*bench)->AddBenchPhone(row));
  }
  feed.Poll();
  const std::string summary = feed.SummaryEvent().json;
  EXPECT_TRUE(Holds(summary, "\"done\": 1,")) << summary;

  struct Case {
    const char* method;
    const char* path;
    int status;
  };
  const Case cases[] = {
      {"POST", "/api/v1/benches", 405},
      {"GET", "/api/v1/ports", 200},
      {"GET", "/api/v1/runs/1/report.csv", 200},
      {"GET", "/api/v1/runs/2/report.json", 404},
      {"GET", "/api/v1/phones/xyz/revisions", 400},
      {"GET", "/api/v1/phones/02:00:00:00:00:07", 200},
      {"GET", "/api/v1/events", 426},
      {"GET", "/api/v1/phones/02:00:00:00:00:07/diff/1", 404},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(feed.Answer(c.method, c.path).status, c.status) << c.method << " " << c.path;
  }
}

}  // namespace
}  // namespace mivo::status
