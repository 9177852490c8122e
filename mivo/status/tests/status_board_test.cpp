/*
 * Tests StatusBoard, which keeps one tile per port, turns each change into a numbered JSON event
 * for its listeners and derives the bench summary. FakeClock feeds it steady and wall milliseconds
 * that the test moves by hand, so durations, result times and rates come out exact. Recorder keeps
 * each event with its seq. The cases cover a phone's steps and result, ports coming and going,
 * escaping of phone texts, the summary's figures, and event order under concurrent ports.
 */
#include "status/status_board.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "text/json_reader.h"

namespace mivo::status {
namespace {

using text::JsonValue;

// A board on a clock the test moves.
struct FakeClock {
  // Steady time drives durations and wall time stamps results; Advance moves both by the same
  // amount.
  int64_t steady = 1'000'000;
  int64_t wall = 1'767'225'600'000;  // 2026-01-01T00:00:00Z
  BoardClock Clock() {
    return BoardClock{[this] { return steady; }, [this] { return wall; }};
  }
  void Advance(int64_t ms) {
    steady += ms;
    wall += ms;
  }
};

// A parse failure is recorded as a test failure and yields an empty value, so the test goes on and
// reports later mismatches too.
JsonValue Parse(const std::string& text) {
  std::string error;
  std::optional<JsonValue> value = text::ParseJson(text, error);
  EXPECT_TRUE(value) << error << "\n" << text;
  return value.value_or(JsonValue{});
}

// A missing member comes back as "<missing name>", so an equality failure shows which member was
// absent.
std::string Text(const JsonValue& object, std::string_view name) {
  const JsonValue* member = object.Find(name);
  return member != nullptr ? member->text : "<missing " + std::string(name) + ">";
}

std::optional<int64_t> Number(const JsonValue& object, std::string_view name) {
  const JsonValue* member = object.Find(name);
  return member != nullptr ? member->Integer() : std::nullopt;
}

struct Recorder {
  std::vector<std::string> events;
  std::vector<int64_t> seqs;
  StatusBoard::Listener Listener() {
    return [this](const std::string& event, int64_t seq) {
      events.push_back(event);
      seqs.push_back(seq);
    };
  }
};

PhoneResult Result(std::string mac, std::string result, int64_t ms) {
  PhoneResult r;
  r.mac = std::move(mac);
  r.group = "sales";
  r.result = std::move(result);
  r.durationMs = ms;
  // Failed results get a step, an error and two setting names so that the row's fields can be
  // checked.
  if (r.result == "failed") {
    r.step = "read-back";
    r.error = "the read-back differs";
    r.settings = {"Prof1_SSID", "Ring_Tone"};
  }
  return r;
}

TEST(StatusBoard, APhoneGoesThroughItsStepsOnItsTileAndEndsInItsResult) {
  FakeClock clock;
  StatusBoard board(clock.Clock());
  Recorder recorder;
  board.AddListener(recorder.Listener());
  board.OnPortAdded(2, "bench0 (hub 1-1.4)");
  const PortPhone phone{"02:00:00:00:58:37", "sales", "P006.1.20"};
  board.OnStep(2, phone, "plan", -1);
  clock.Advance(3'400);
  board.OnStep(2, phone, "export", 10);
  clock.Advance(2'100);
  board.OnStep(2, phone, "export", 10);  // nothing new: no event
  board.OnStep(2, phone, "export", 60);
  const std::vector<Tile> working = board.Tiles();
  ASSERT_EQ(working.size(), 1u);
  EXPECT_EQ(working[0].label, "bench0 (hub 1-1.4)");
  EXPECT_EQ(working[0].state, TileState::kWorking);
  EXPECT_EQ(working[0].step, "export");
  EXPECT_EQ(working[0].progress, 60);
  // The export step started 2100 ms earlier, which gives 2 s rounded down; the progress change
  // from 10 to 60 did not restart it.
  EXPECT_EQ(working[0].stepSeconds, 2) << "the seconds count from the step's start";
  clock.Advance(1'000);
  board.OnResult(2, Result(phone.mac, "failed", 6'500));

  // The five events are the port added, plan, export at 10, export at 60 and the result.
  ASSERT_EQ(recorder.events.size(), 5u);
  for (size_t i = 0; i < recorder.seqs.size(); ++i) {
    EXPECT_EQ(recorder.seqs[i], static_cast<int64_t>(i + 1));
    const JsonValue event = Parse(recorder.events[i]);
    EXPECT_EQ(Number(event, "format"), 1);
    EXPECT_EQ(Number(event, "seq"), recorder.seqs[i]);
    EXPECT_EQ(Text(event, "type"), "port");
  }
  const JsonValue last = Parse(recorder.events.back());
  const JsonValue& tile = *last.Find("port");
  EXPECT_EQ(Text(tile, "state"), "failed");
  EXPECT_EQ(Text(tile, "mac"), phone.mac);
  // After a result the tile's step is cleared and its progress is null; the failure's step and
  // error live in the last row.
  EXPECT_EQ(Text(tile, "step"), "");
  EXPECT_EQ(tile.Find("progress")->type, JsonValue::Type::kNull);
  const JsonValue& row = *tile.Find("last");
  EXPECT_EQ(Text(row, "step"), "read-back");
  EXPECT_EQ(Text(row, "error"), "the read-back differs");
  ASSERT_EQ(row.Find("settings")->items.size(), 2u);
  EXPECT_EQ(row.Find("settings")->items[1].text, "Ring_Tone");
  // The row is stamped from the wall clock: 3400 + 2100 + 1000 = 6500 ms after the start, shown as
  // 6 seconds by UtcTime.
  EXPECT_EQ(Text(row, "time"), "2026-01-01T00:00:06Z");
  ASSERT_NE(last.Find("phone"), nullptr) << "a result's event carries its row for the log";
  EXPECT_EQ(Number(*last.Find("summary"), "failed"), 1);

  // The next phone starts afresh; the last result stays on the tile.
  board.OnStep(2, {"", "", ""}, "connect", -1);
  const Tile next = board.Tiles()[0];
  EXPECT_EQ(next.state, TileState::kWorking);
  EXPECT_EQ(next.stepSeconds, 0);
  ASSERT_TRUE(next.last);
  EXPECT_EQ(next.last->result.result, "failed");
}

TEST(StatusBoard, PortsComeAndGoAndAStepOnAnUnknownPortAddsIt) {
  FakeClock clock;
  StatusBoard board(clock.Clock());
  Recorder recorder;
  board.AddListener(recorder.Listener());
  // A step on port 4 before any OnPortAdded creates its tile. An empty label becomes "port N", and
  // tiles are listed in port order.
  board.OnStep(4, {"02:00:00:00:00:04", "", ""}, "connect", -1);
  board.OnPortAdded(1, "");
  ASSERT_EQ(board.Tiles().size(), 2u);
  EXPECT_EQ(board.Tiles()[0].label, "port 1");
  EXPECT_EQ(board.Tiles()[1].label, "port 4");
  board.OnPortRemoved(4);
  board.OnPortRemoved(4);  // gone already: no event
  ASSERT_EQ(board.Tiles().size(), 1u);
  ASSERT_EQ(recorder.events.size(), 3u);
  const JsonValue removed = Parse(recorder.events.back());
  EXPECT_EQ(Text(removed, "type"), "port-removed");
  EXPECT_EQ(Number(removed, "port"), 4);
  EXPECT_EQ(board.PortJson(4), std::nullopt);
  EXPECT_TRUE(board.PortJson(1));
}

TEST(StatusBoard, PhoneTextsReachTheJsonUnchangedAndEscaped) {
  FakeClock clock;
  StatusBoard board(clock.Clock());
  // Mixes markup, quotes, a backslash, an escape byte and a newline. The text must come back
  // exactly after parsing, while the raw escape byte never appears in the JSON.
  const std::string hostile = "<script>alert(\"x\")</script>\\\x1b[2J\n";
  board.OnStep(1, {"02:00:00:00:58:37", "a\"b", hostile}, "export", 5);
  PhoneResult result = Result("02:00:00:00:58:37", "failed", 10);
  result.error = hostile;
  result.group = "a\"b";
  board.OnResult(1, result);
  const BoardDocument snapshot = board.Snapshot();
  const JsonValue document = Parse(snapshot.json);
  EXPECT_EQ(snapshot.json.find('\x1b'), std::string::npos);
  const JsonValue& tile = document.Find("ports")->items.at(0);
  EXPECT_EQ(Text(tile, "firmware"), hostile);
  EXPECT_EQ(Text(tile, "group"), "a\"b");
  EXPECT_EQ(Text(document.Find("phones")->items.at(0), "error"), hostile);
  for (const std::string& api :
       {board.BenchJson(), board.PortsJson(), board.RunsJson(), board.PhonesJson("")}) {
    EXPECT_EQ(Number(Parse(api), "format"), 1);
  }
}

TEST(StatusBoard, SummaryCountsResultsAndEstimatesTheInventoryLeft) {
  FakeClock clock;
  StatusBoard board(clock.Clock());
  const Summary empty = board.CurrentSummary();
  EXPECT_FALSE(empty.phonesPerHour);
  EXPECT_FALSE(empty.medianMs);
  EXPECT_FALSE(empty.toDo) << "no inventory, nothing to tell";

  // The second list holds phones done earlier: 05 counts toward the inventory done, and 99 lies
  // outside the inventory.
  board.SetInventory({"02:00:00:00:00:01", "02:00:00:00:00:02", "02:00:00:00:00:03",
                      "02:00:00:00:00:04", "02:00:00:00:00:05"},
                     {"02:00:00:00:00:05", "02:00:00:00:00:99"});
  // The first step starts the elapsed time, so the 600000 ms advance is the whole time worked.
  board.OnStep(1, {}, "connect", -1);
  clock.Advance(600'000);
  board.OnResult(1, Result("02:00:00:00:00:01", "provisioned", 8'000));
  board.OnResult(2, Result("02:00:00:00:00:02", "unchanged", 4'000));
  board.OnResult(1, Result("02:00:00:00:00:03", "failed", 9'000));
  board.OnResult(2, Result("02:00:00:00:00:07", "not in inventory", 500));
  board.OnResult(1, Result("02:00:00:00:00:04", "already done", 700));
  board.OnResult(
      2, Result("02:00:00:00:00:02", "unchanged", 6'000));  // again: counted once in the inventory
  // Done counts provisioned and unchanged, including 02's repeat, so 3; the median of 8000, 4000
  // and 6000 is 6000. The 3 done give 18 per hour. To do is 5 - 4 = 1, and the ETA is 1 * 600000 /
  // 3 / 1000 = 200.
  const Summary summary = board.CurrentSummary();
  EXPECT_EQ(summary.done, 3);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(summary.skipped, 1);
  EXPECT_EQ(summary.notInInventory, 1);
  EXPECT_EQ(summary.medianMs, 6'000);
  EXPECT_EQ(summary.elapsedSeconds, 600);
  EXPECT_EQ(summary.phonesPerHour, 18) << "3 phones done in 10 minutes";
  EXPECT_EQ(summary.inventory, 5);
  EXPECT_EQ(summary.toDo, 1) << "01, 02, 04 done now, 05 before; 03 failed";
  EXPECT_EQ(summary.etaSeconds, 200);
}

TEST(StatusBoard, FiguresOfTheSummary) {
  struct Case {
    SummaryInput input;
    std::optional<int64_t> perHour;
    std::optional<int64_t> toDo;
    std::optional<int64_t> eta;
  };
  auto input = [](int64_t done, int64_t elapsedMs, int64_t inventory, int64_t inventoryDone) {
    SummaryInput in;
    in.done = done;
    in.elapsedMs = elapsedMs;
    in.inventory = inventory;
    in.inventoryDone = inventoryDone;
    return in;
  };
  // Nothing done gives a to-do but no rate or ETA. Zero elapsed is clamped to 1 ms, so one phone
  // gives 3600000 per hour. More inventory done than inventory clamps both to-do and ETA to 0.
  const Case cases[] = {
      {input(0, 60'000, 10, 0), std::nullopt, 10, std::nullopt},
      {input(1, 0, 0, 0), 3'600'000, std::nullopt, std::nullopt},
      {input(4, 3'600'000, 10, 4), 4, 6, 5'400},
      {input(2, 60'000, 3, 5), 120, 0, 0},
  };
  for (const Case& c : cases) {
    const Summary summary = Summarize(c.input);
    EXPECT_EQ(summary.phonesPerHour, c.perHour) << c.input.done << " in " << c.input.elapsedMs;
    EXPECT_EQ(summary.toDo, c.toDo);
    EXPECT_EQ(summary.etaSeconds, c.eta);
  }
  struct MedianCase {
    std::vector<int64_t> values;
    std::optional<int64_t> median;
  };
  for (MedianCase c : std::vector<MedianCase>{
           {{}, std::nullopt}, {{7}, 7}, {{9, 1, 5}, 5}, {{8, 2, 4, 6}, 5}, {{1, 2}, 1}}) {
    EXPECT_EQ(Median(c.values), c.median);
  }
}

TEST(StatusBoard, ListenersSeeEveryChangeOnceInOrderWhilePortsRunInThreads) {
  StatusBoard board;
  std::vector<int64_t> seqs;
  board.AddListener([&seqs](const std::string&, int64_t seq) { seqs.push_back(seq); });
  constexpr int kPorts = 8;
  constexpr int kSteps = 200;
  // Atomic because the reader thread writes it while the ports run. Its value is not checked; the
  // reader only takes snapshots while the board changes.
  std::atomic<int64_t> snapshotSeq = 0;
  std::vector<std::thread> ports;
  for (int port = 1; port <= kPorts; ++port) {
    ports.emplace_back([&board, port] {
      const PortPhone phone{"02:00:00:00:00:0" + std::to_string(port), "", ""};
      for (int step = 0; step < kSteps; ++step) board.OnStep(port, phone, "export", step % 101);
      board.OnResult(port, Result(phone.mac, "provisioned", 100));
    });
  }
  std::thread reader([&] {
    for (int i = 0; i < 50; ++i) snapshotSeq = board.Snapshot().seq;
  });
  for (std::thread& thread : ports) thread.join();
  reader.join();
  // Progress 0..100 then 0..98 again: every call changes the progress, so every call is
  // an event; plus one result per port.
  ASSERT_EQ(seqs.size(), static_cast<size_t>(kPorts * (kSteps + 1)));
  // Every change from eight threads reaches the listener exactly once, numbered 1 upward with no
  // gap or repeat.
  for (size_t i = 0; i < seqs.size(); ++i) ASSERT_EQ(seqs[i], static_cast<int64_t>(i + 1));
  // The final snapshot carries the last event's seq, so a page starting from it has seen every
  // change.
  EXPECT_EQ(board.Snapshot().seq, seqs.back());
  EXPECT_EQ(board.CurrentSummary().done, kPorts);
}

}  // namespace
}  // namespace mivo::status
