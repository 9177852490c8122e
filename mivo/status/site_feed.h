#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "history/history_store.h"
#include "status/status_feed.h"

namespace mivo::status {

// The benches of a site as their shared store tells them, for `mivo-cli status-server`:
// one group of tiles per bench (a tile per port with the phone of its last session),
// the age of each bench's heartbeat, the site's summary from the report rows of every
// run handled in the last kSummaryWindowMs, and per phone its sessions, revisions and the
// differences between two of them. The store is read again every PollMs; a change makes one "site"
// event. Used from the status server's thread only (as a store is).
//
// Snapshot and events: {"format": 1, "type": "site", "seq", "at", "benches": [{"id",
// "host", "label", "version", "heartbeat", "heartbeat_age_seconds", "ports": [tiles]}],
// "summary"}.
//
// API (GET or HEAD; any other method 405):
//   /api/v1/benches                        every bench with its tiles
//   /api/v1/ports                          [{"bench", "host", "label", "port": tile}]
//   /api/v1/runs                           [{"id", "started", "ended", "benches", "phones"}]
//   /api/v1/runs/ID/report.csv|.json       the run's report, as `mivo-cli report` writes it
//   /api/v1/phones                         as `mivo-cli history --json`
//   /api/v1/phones/MAC                     the phone's sessions at every bench
//   /api/v1/phones/MAC/revisions           as `mivo-cli history MAC --json`
//   /api/v1/phones/MAC/diff/A/B            as `mivo-cli diff MAC@A MAC@B --json`
class SiteFeed final : public StatusFeed {
 public:
  static constexpr int kPollMs = 1000;
  static constexpr int64_t kSummaryWindowMs = 24 * 3600 * 1000;  // the site's day

  explicit SiteFeed(std::unique_ptr<history::HistoryStore> store,
                    std::function<int64_t()> wallMs = {});

  // How to connect again when the store cannot be read (its server restarted, the
  // connection dropped): tried once per failed read.
  using Reopen = std::function<history::Result<std::unique_ptr<history::HistoryStore>>()>;
  void SetReopen(Reopen reopen) { m_reopen = std::move(reopen); }

  ApiAnswer Answer(std::string_view method, std::string_view path) override;
  BoardDocument Snapshot() override;
  BoardDocument SummaryEvent() override;
  int AddListener(Listener listener) override;
  void RemoveListener(int id) override;
  int PollMs() const override { return kPollMs; }
  void Poll() override;

 private:
  struct View;
  // The site as the store holds it now: the snapshot's text, and the same without the
  // figures that move with the clock alone (to tell whether anything changed).
  history::Result<View> Read();
  history::Result<View> ReadOrReopen();
  ApiAnswer PhoneAnswer(std::string_view rest);
  ApiAnswer RunAnswer(std::string_view rest);

  std::unique_ptr<history::HistoryStore> m_store;
  std::function<int64_t()> m_wallMs;
  Reopen m_reopen;
  std::string m_lastState;  // without the clock's figures
  std::string m_lastBenches;
  std::string m_lastSummary;
  int64_t m_seq = 0;
  int64_t m_at = 0;
  bool m_read = false;
  int m_nextListener = 1;
  std::map<int, Listener> m_listeners;
};

}  // namespace mivo::status
