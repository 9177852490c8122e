#pragma once

#include <string>
#include <string_view>

#include "status/phone_records.h"
#include "status/status_board.h"

namespace mivo::status {

// The answer to a request of the status API: its HTTP status and its JSON document
// ({"format": 1, ...}; {"format": 1, "error": TEXT} for every status but 200).
struct ApiAnswer {
  int status = 200;
  std::string body;
  std::string type = "application/json";  // the body's media type
};

// The paths under which the API answers, and that of its WebSocket of events.
inline constexpr std::string_view kApiPrefix = "/api/v1/";
inline constexpr std::string_view kEventsPath = "/api/v1/events";

// Answers a request of the read-only API (access already checked):
//   GET /api/v1/bench                     the bench and its summary
//   GET /api/v1/ports, /api/v1/ports/N    every tile, one tile (404 for no such port)
//   GET /api/v1/runs                      the bench's run with its summary
//   GET /api/v1/phones, /api/v1/phones/MAC   the phones handled (of one MAC; 400 for no MAC)
//   GET /api/v1/phones/MAC/revisions      the phone's revisions in the history (503 when
//                                         `records` is null, 500 when the store fails)
// HEAD as GET; any other method 405; any other path 404. `path` is decoded, without
// its query. `records` may be null.
ApiAnswer AnswerApi(const StatusBoard& board, PhoneRecords* records, std::string_view method,
                    std::string_view path);

// {"format": 1, "error": TEXT}
std::string ErrorDocument(std::string_view text);

}  // namespace mivo::status
