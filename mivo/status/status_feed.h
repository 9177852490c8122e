#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "status/api_router.h"
#include "status/phone_records.h"
#include "status/status_board.h"

namespace mivo::status {

// What a status server serves: the answers of its API, the snapshot a page starts from,
// the events that follow it (numbered in order, "seq") and a summary now and then. The
// server calls it from its own thread only; a feed that learns of changes by looking
// asks for Poll every PollMs.
class StatusFeed {
 public:
  using Listener = StatusBoard::Listener;

  virtual ~StatusFeed() = default;
  // `path` decoded, without its query; access already checked.
  virtual ApiAnswer Answer(std::string_view method, std::string_view path) = 0;
  virtual BoardDocument Snapshot() = 0;
  virtual BoardDocument SummaryEvent() = 0;
  // Listeners may be called from any thread and must only queue the text.
  virtual int AddListener(Listener listener) = 0;
  virtual void RemoveListener(int id) = 0;
  virtual int PollMs() const { return 0; }  // 0: never
  virtual void Poll() {}
};

// One bench's board, with the phones' revisions from its history when it has one.
class BoardFeed final : public StatusFeed {
 public:
  BoardFeed(StatusBoard& board, std::unique_ptr<PhoneRecords> records)
      : m_board(board), m_records(std::move(records)) {}

  ApiAnswer Answer(std::string_view method, std::string_view path) override {
    return AnswerApi(m_board, m_records.get(), method, path);
  }
  BoardDocument Snapshot() override { return m_board.Snapshot(); }
  BoardDocument SummaryEvent() override { return m_board.SummaryEvent(); }
  int AddListener(Listener listener) override { return m_board.AddListener(std::move(listener)); }
  void RemoveListener(int id) override { m_board.RemoveListener(id); }

 private:
  StatusBoard& m_board;
  std::unique_ptr<PhoneRecords> m_records;
};

}  // namespace mivo::status
