/*
 * Turns what a shared history store holds about benches, sessions, bench-run rows and revisions
 * into JSON for the site's status page and its read-only API. Read builds a View: one tile per
 * bench port from that port's last session and the matching report row, plus a summary of recent
 * results. Poll caches the clocked parts of the View and compares the clock-free state with the
 * last one. Only when that state changes does it bump the sequence number and push a Snapshot to
 * every listener. Answer routes API paths to the benches and ports view, RunAnswer and
 * PhoneAnswer. A failed read is retried once through the reopen callback.
 */
#include "status/site_feed.h"

#include <charconv>
#include <chrono>
#include <ctime>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "changes/change_json.h"
#include "changes/settings_comparison.h"
#include "changes/settings_text.h"
#include "fleet/bench_report.h"
#include "history/history_render.h"
#include "status/status_json.h"
#include "status/status_texts.h"
#include "text/json_writer.h"

namespace mivo::status {
namespace {

int64_t SystemWallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Milliseconds since the epoch of "YYYY-MM-DDTHH:MM:SSZ"; nullopt for anything else.
std::optional<int64_t> EpochMs(const std::string& time) {
  std::tm parts{};
  char zone = 0;
  // Example: "2024-05-01T08:00:00Z" scans seven fields with zone 'Z'. A time with an offset such
  // as "+02:00", or with fractional seconds, leaves zone at another character and is rejected.
  if (std::sscanf(time.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon,
                  &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &zone) != 7 ||
      zone != 'Z') {
    return std::nullopt;
  }
  // struct tm counts years from 1900 and months from 0, so the parsed 2024 and 5 become 124 and 4
  // before timegm reads them as UTC.
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  return static_cast<int64_t>(timegm(&parts)) * 1000;
}

std::optional<int64_t> Number(std::string_view text) {
  int64_t value = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Accepts only a whole positive decimal. "12" gives 12; "", "0", "-3", "+1" and "12abc" give
  // nullopt, since from_chars stops at the trailing text or refuses the sign.
  if (text.empty() || problem != std::errc() || end != text.data() + text.size() || value < 1) {
    return std::nullopt;
  }
  return value;
}

ApiAnswer Error(int status, std::string_view text) { return {status, ErrorDocument(text)}; }

ApiAnswer StoreFailed(const std::string& error) { return Error(500, error); }

bool IsDone(const std::string& result) { return result == "provisioned" || result == "unchanged"; }

// The tile of a port from its last session, with the report row of that phone in that run
// when the bench wrote one.
Tile TileOf(const history::Session& session, const history::BenchPhone* row, int64_t now,
            bool withClock) {
  Tile tile;
  tile.port = session.port;
  tile.phone.mac = session.mac;
  if (row != nullptr) {
    tile.phone.group = row->group;
    // Prefers the firmware after the run, and falls back to the one before it. Example: the failed
    // test phone has only a before-firmware, so that string is shown.
    tile.phone.firmware = row->firmwareAfter.empty() ? row->firmwareBefore : row->firmwareAfter;
  }
  const std::optional<int64_t> started = EpochMs(session.started);
  if (session.active) {
    tile.state = TileState::kWorking;
    tile.step = session.step;
    // The seconds on the current step are measured from the session's start. They are clamped at 0
    // when the wall clock is behind that stamp, and left out when `withClock` is false.
    if (withClock && started) tile.stepSeconds = std::max<int64_t>(0, (now - *started) / 1000);
    return tile;
  }
  PhoneRow last;
  last.port = session.port;
  last.time = session.finished;
  last.result.mac = session.mac;
  last.result.result = session.result;
  last.result.error = session.error;
  // A session's step is kept only for failures; a report row with a step of its own overrides it
  // below.
  if (session.result == "failed") last.result.step = session.step;
  if (row != nullptr) {
    last.result.group = row->group;
    last.result.firmware = tile.phone.firmware;
    last.result.durationMs = row->durationMs;
    if (!row->step.empty()) last.result.step = row->step;
  } else if (const std::optional<int64_t> finished = EpochMs(session.finished);
             started && finished) {
    last.result.durationMs = *finished - *started;
  }
  // A finished session with no result string shows as idle; otherwise the state follows
  // StateOfResult.
  tile.state = session.result.empty() ? TileState::kIdle : StateOfResult(session.result);
  tile.last = std::move(last);
  return tile;
}

void WriteSession(text::JsonWriter& json, const history::Session& session) {
  json.BeginObject();
  json.Member("id", session.id);
  json.Member("bench", session.bench);
  json.Member("host", session.host);
  json.Member("label", session.label);
  json.Member("port", session.port);
  json.Key("run");
  // A session not tied to a bench run is written with "run": null rather than omitted.
  if (session.run) {
    json.Number(*session.run);
  } else {
    json.Null();
  }
  json.Member("step", session.step);
  json.Member("started", session.started);
  json.Member("finished", session.finished);
  json.Member("result", session.result);
  json.Member("error", session.error);
  json.MemberBool("active", session.active);
  json.EndObject();
}

// Wraps the members written by `members` in an object that starts with "format": 1, the same
// member every JSON API answer carries.
std::string Document(const std::function<void(text::JsonWriter&)>& members) {
  std::string body;
  text::JsonWriter json(body);
  json.BeginObject();
  json.Member("format", 1);
  members(json);
  json.EndObject();
  return body;
}

}  // namespace

// The view is rendered twice. The clocked copy feeds answers and snapshots. `state` is rendered
// with step seconds, heartbeat ages and elapsed time zeroed, so Poll can tell a real change from
// time merely passing.
struct SiteFeed::View {
  std::string benches;  // the "benches" array
  std::string ports;    // the "ports" array of the API, each tile with its bench
  std::string state;    // the same and the summary without the clock's figures
  std::string summary;  // the "summary" object
};

SiteFeed::SiteFeed(std::unique_ptr<history::HistoryStore> store, std::function<int64_t()> wallMs)
    : m_store(std::move(store)), m_wallMs(wallMs ? std::move(wallMs) : SystemWallMs) {}

history::Result<SiteFeed::View> SiteFeed::Read() {
  const int64_t now = m_wallMs();
  history::Result<std::vector<history::BenchEntry>> benches = m_store->Sessions().Benches();
  if (!benches) return history::StoreError{benches.error()};
  history::Result<std::vector<history::Session>> sessions = m_store->Sessions().SessionsOf("");
  if (!sessions) return history::StoreError{sessions.error()};
  history::Result<std::vector<history::BenchPhone>> rows = m_store->BenchPhones({}, "");
  if (!rows) return history::StoreError{rows.error()};

  // Sessions are indexed by bench, then port. A later entry in the store's list overwrites an
  // earlier one for the same port, so each tile reflects whichever session comes last in that
  // order.
  std::map<int64_t, std::map<int, const history::Session*>> lastOfPort;
  for (const history::Session& session : *sessions)
    lastOfPort[session.bench][session.port] = &session;
  std::map<std::pair<int64_t, std::string>, const history::BenchPhone*> rowOf;
  SummaryInput figures;
  std::vector<int64_t> durations;
  std::optional<int64_t> first;
  for (const history::BenchPhone& row : *rows) {
    // Report rows are indexed by run and MAC for TileOf, before the summary window filter, so
    // older rows still fill in tiles.
    rowOf[{row.run, row.mac}] = &row;
    const std::optional<int64_t> at = EpochMs(row.time);
    // Only rows with a parseable time inside the summary window, counted back from now, enter the
    // figures.
    if (!at || *at < now - kSummaryWindowMs) continue;
    if (IsDone(row.result)) {
      ++figures.done;
      durations.push_back(row.durationMs);
    } else if (row.result == "failed") {
      ++figures.failed;
    } else if (row.result == "already done") {
      ++figures.skipped;
    } else if (row.result == "not in inventory") {
      ++figures.notInInventory;
    }
    // The earliest start among counted rows is the row's time minus its duration. Example: a row
    // at 08:10:00 that took 7000 ms began at 08:09:53. Rows with results outside the four counted
    // kinds still move it.
    const int64_t began = *at - row.durationMs;
    if (!first || began < *first) first = began;
  }
  figures.medianMs = Median(durations);

  // The tile of each port with its last session, by bench.
  const auto tilesOf = [&](int64_t bench, bool withClock) {
    std::vector<Tile> tiles;
    for (const auto& [port, session] : lastOfPort[bench]) {
      // A session without a run looks up run 0 in the row index.
      const auto row = rowOf.find({session->run.value_or(0), session->mac});
      tiles.push_back(TileOf(*session, row == rowOf.end() ? nullptr : row->second, now, withClock));
    }
    return tiles;
  };

  View view;
  {
    text::JsonWriter json(view.ports);
    json.BeginArray();
    for (const history::BenchEntry& bench : *benches) {
      for (const Tile& tile : tilesOf(bench.id, true)) {
        json.BeginObject();
        json.Member("bench", bench.id);
        json.Member("host", bench.host);
        json.Member("label", bench.label);
        json.Key("port");
        WriteTile(json, tile);
        json.EndObject();
      }
    }
    json.EndArray();
  }
  // The first pass, with the clock, fills benches and summary. The second, without it, gives only
  // the comparison text in `state`.
  for (const bool withClock : {true, false}) {
    std::string text;
    text::JsonWriter json(text);
    json.BeginArray();
    for (const history::BenchEntry& bench : *benches) {
      json.BeginObject();
      json.Member("id", bench.id);
      json.Member("host", bench.host);
      json.Member("label", bench.label);
      json.Member("version", bench.version);
      json.Member("heartbeat", bench.heartbeat);
      // With the clock off, heartbeat age is written as 0 so a heartbeat growing older alone does
      // not change `state`.
      json.Member("heartbeat_age_seconds", withClock ? bench.ageSeconds : 0);
      json.Key("ports");
      json.BeginArray();
      for (const Tile& tile : tilesOf(bench.id, withClock)) WriteTile(json, tile);
      json.EndArray();
      json.EndObject();
    }
    json.EndArray();
    SummaryInput input = figures;
    if (withClock && first) input.elapsedMs = std::max<int64_t>(0, now - *first);
    std::string summary;
    text::JsonWriter summaryJson(summary);
    WriteSummary(summaryJson, Summarize(input));
    if (withClock) {
      view.benches = std::move(text);
      view.summary = std::move(summary);
    } else {
      view.state = text + summary;
    }
  }
  return view;
}

history::Result<SiteFeed::View> SiteFeed::ReadOrReopen() {
  history::Result<View> view = Read();
  // A retry happens only after a failure, and only when SetReopen was given. If reopening fails
  // too, the first error is returned and the old store is kept.
  if (view || !m_reopen) return view;
  history::Result<std::unique_ptr<history::HistoryStore>> again = m_reopen();
  if (!again) return view;
  m_store = std::move(*again);
  return Read();
}

void SiteFeed::Poll() {
  history::Result<View> view = ReadOrReopen();
  if (!view) return;  // the last view stays; the store is asked again next time
  m_lastBenches = std::move(view->benches);
  m_lastSummary = std::move(view->summary);
  // The first successful read always counts as a change, so the sequence starts at 1 and listeners
  // hear of it.
  const bool changed = !m_read || view->state != m_lastState;
  // Set before Snapshot is called below, so Snapshot does not call Poll again from inside Poll.
  m_read = true;
  if (!changed) return;
  m_lastState = std::move(view->state);
  ++m_seq;
  m_at = m_wallMs();
  const BoardDocument event = Snapshot();
  // Every listener gets the same document and sequence number.
  for (const auto& [id, listener] : m_listeners) listener(event.json, event.seq);
}

BoardDocument SiteFeed::Snapshot() {
  // The first snapshot reads the store itself. If that read fails, m_read stays false and the next
  // call tries again.
  if (!m_read) Poll();
  std::string text = "{\"format\":1,\"type\":\"site\",\"seq\":" + std::to_string(m_seq) +
                     ",\"at\":" + std::to_string(m_at) +
                     ",\"benches\":" + (m_lastBenches.empty() ? "[]" : m_lastBenches) +
                     ",\"summary\":" + (m_lastSummary.empty() ? "{}" : m_lastSummary) + "}";
  return {std::move(text), m_seq};
}

BoardDocument SiteFeed::SummaryEvent() {
  // Carries the current time but the cached summary and the unchanged sequence number; it does not
  // read the store.
  std::string text = "{\"format\":1,\"type\":\"summary\",\"seq\":" + std::to_string(m_seq) +
                     ",\"at\":" + std::to_string(m_wallMs()) +
                     ",\"summary\":" + (m_lastSummary.empty() ? "{}" : m_lastSummary) + "}";
  return {std::move(text), m_seq};
}

int SiteFeed::AddListener(Listener listener) {
  const int id = m_nextListener++;
  m_listeners.emplace(id, std::move(listener));
  return id;
}

void SiteFeed::RemoveListener(int id) { m_listeners.erase(id); }

ApiAnswer SiteFeed::Answer(std::string_view method, std::string_view path) {
  if (path.substr(0, kApiPrefix.size()) != kApiPrefix) return Error(404, texts::kSiteNotFound);
  // HEAD is routed like GET. Every other method gets 405 after the prefix check, so an unknown
  // path answers 404 whatever the method.
  if (method != "GET" && method != "HEAD") return Error(405, texts::kReadOnly);
  if (path == kEventsPath) return Error(426, texts::kEventsNeedWebSocket);
  const std::string_view rest = path.substr(kApiPrefix.size());
  if (rest == "benches" || rest == "ports") {
    history::Result<View> view = ReadOrReopen();
    if (!view) return StoreFailed(view.error());
    if (rest == "benches") {
      return {200,
              "{\"format\":1,\"benches\":" + view->benches + ",\"summary\":" + view->summary + "}"};
    }
    return {200, "{\"format\":1,\"ports\":" + view->ports + "}"};
  }
  // Plain "runs" lists the runs. Anything under "runs/" is a report request that RunAnswer parses
  // itself.
  if (rest == "runs" || rest.substr(0, 5) == "runs/") return RunAnswer(rest);
  if (rest == "phones") {
    history::Result<std::vector<history::PhoneInfo>> phones = m_store->Phones();
    if (!phones) return StoreFailed(phones.error());
    return {200, history::RenderPhonesJson(*phones)};
  }
  // Everything after "phones/" goes on unparsed: a MAC, optionally followed by "/revisions" or
  // "/diff/A/B".
  if (rest.substr(0, 7) == "phones/") return PhoneAnswer(rest.substr(7));
  return Error(404, texts::kSiteNotFound);
}

ApiAnswer SiteFeed::RunAnswer(std::string_view rest) {
  history::Result<std::vector<history::BenchRun>> runs = m_store->BenchRuns();
  if (!runs) return StoreFailed(runs.error());
  if (rest == "runs") {
    history::Result<std::vector<history::Session>> sessions = m_store->Sessions().SessionsOf("");
    if (!sessions) return StoreFailed(sessions.error());
    history::Result<std::vector<history::BenchPhone>> rows = m_store->BenchPhones({}, "");
    if (!rows) return StoreFailed(rows.error());
    std::map<int64_t, std::set<int64_t>> benchesOf;
    for (const history::Session& session : *sessions) {
      // A std::set gives each run its benches once each, in ascending id order, however many
      // sessions a bench had in that run.
      if (session.run) benchesOf[*session.run].insert(session.bench);
    }
    std::map<int64_t, int64_t> phonesOf;
    for (const history::BenchPhone& row : *rows) ++phonesOf[row.run];
    return {200, Document([&](text::JsonWriter& json) {
              json.Key("runs");
              json.BeginArray();
              for (const history::BenchRun& run : *runs) {
                json.BeginObject();
                json.Member("id", run.id);
                json.Member("started", run.started);
                json.Member("ended", run.ended);
                json.Key("benches");
                json.BeginArray();
                // operator[] yields an empty set for a run with no sessions, and 0 phones below
                // for a run with no rows.
                for (const int64_t bench : benchesOf[run.id]) json.Number(bench);
                json.EndArray();
                json.Member("phones", phonesOf[run.id]);
                json.EndObject();
              }
              json.EndArray();
            })};
  }
  // runs/ID/report.csv or runs/ID/report.json
  const std::string_view tail = rest.substr(5);
  const size_t slash = tail.find('/');
  const std::optional<int64_t> id = Number(tail.substr(0, slash));
  const std::string_view file =
      slash == std::string_view::npos ? std::string_view() : tail.substr(slash + 1);
  if (!id || (file != "report.csv" && file != "report.json")) {
    return Error(404, texts::kNoSuchRun);
  }
  const fleet::ReportFormat format =
      file == "report.csv" ? fleet::ReportFormat::kCsv : fleet::ReportFormat::kJson;
  bool known = false;
  // The id is checked against the store's runs first. An unknown run then gets 404 rather than an
  // empty report.
  for (const history::BenchRun& run : *runs) known = known || run.id == *id;
  if (!known) return Error(404, texts::kNoSuchRun);
  history::Result<std::vector<history::BenchPhone>> rows = m_store->BenchPhones({*id}, "");
  if (!rows) return StoreFailed(rows.error());
  const bool csv = format == fleet::ReportFormat::kCsv;
  return {200, fleet::WriteReport(format, {*id}, *rows),
          csv ? "text/csv; charset=utf-8" : "application/json"};
}

ApiAnswer SiteFeed::PhoneAnswer(std::string_view rest) {
  const size_t slash = rest.find('/');
  // The MAC is normalized before any lookup. A string it cannot read gives 400, as the test's
  // "not-a-mac" shows.
  const std::optional<std::string> mac = history::NormalizeMac(rest.substr(0, slash));
  if (!mac) return Error(400, texts::kBadMac);
  const std::string_view what =
      slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  if (what.empty()) {
    history::Result<std::vector<history::Session>> sessions = m_store->Sessions().SessionsOf(*mac);
    if (!sessions) return StoreFailed(sessions.error());
    return {200, Document([&](text::JsonWriter& json) {
              json.Member("mac", *mac);
              json.Key("sessions");
              json.BeginArray();
              for (const history::Session& session : *sessions) WriteSession(json, session);
              json.EndArray();
            })};
  }
  if (what == "revisions") {
    history::Result<std::vector<history::RevisionInfo>> revisions = m_store->Revisions(*mac);
    if (!revisions) return StoreFailed(revisions.error());
    return {200, history::RenderRevisionsJson(*mac, *revisions)};
  }
  // diff/A/B
  if (what.substr(0, 5) != "diff/") return Error(404, texts::kSiteNotFound);
  const std::string_view numbers = what.substr(5);
  const size_t between = numbers.find('/');
  const std::optional<int64_t> from = Number(numbers.substr(0, between));
  const std::optional<int64_t> to =
      between == std::string_view::npos ? std::nullopt : Number(numbers.substr(between + 1));
  // Revision numbers above 1000000 are refused before the cast to int below. A number missing
  // either side of the slash gives 404 as well.
  if (!from || !to || *from > 1000000 || *to > 1000000) return Error(404, texts::kNoSuchRevision);
  history::Result<std::optional<history::Revision>> before =
      m_store->FindRevision(*mac, static_cast<int>(*from));
  if (!before) return StoreFailed(before.error());
  history::Result<std::optional<history::Revision>> after =
      m_store->FindRevision(*mac, static_cast<int>(*to));
  if (!after) return StoreFailed(after.error());
  // A revision number the phone does not have, such as 3 when it has two, answers 404 rather than
  // 500.
  if (!*before || !*after) return Error(404, texts::kNoSuchRevision);
  const PhoneSettings beforeSettings = changes::SettingsFromText((*before)->settingsText);
  const PhoneSettings afterSettings = changes::SettingsFromText((*after)->settingsText);
  // Each side passes its revision's security record along with the store's digest key to the
  // comparison.
  const changes::ChangeSet changes =
      changes::CompareSettings({beforeSettings, &(*before)->security},
                               {afterSettings, &(*after)->security}, m_store->DigestKey());
  return {200, changes::RenderChangesJson(changes, *mac + "@" + std::to_string(*from),
                                          *mac + "@" + std::to_string(*to))};
}

}  // namespace mivo::status
