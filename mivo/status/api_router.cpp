/*
 * Answers read-only API requests by matching the path under kApiPrefix to a StatusBoard JSON
 * document, or for phone revisions to the PhoneRecords history. Every failure is wrapped in an
 * ErrorDocument with its HTTP status. AnswerApi checks the prefix, then the method, then the fixed
 * paths, and last the port and phone paths. PortNumber and PhoneDocuments parse the segment after
 * those prefixes.
 */
#include "status/api_router.h"

#include <charconv>
#include <optional>

#include "history/history_store.h"
#include "status/status_texts.h"
#include "text/json_writer.h"

namespace mivo::status {
namespace {

ApiAnswer Error(int status, std::string_view text) { return {status, ErrorDocument(text)}; }

// Accepts plain decimal with no trailing text and a value of at least 1. So "0", "+3", "3a" and
// values that overflow int all give nullopt.
std::optional<int> PortNumber(std::string_view text) {
  int value = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || problem != std::errc() || end != text.data() + text.size() || value < 1) {
    return std::nullopt;
  }
  return value;
}

ApiAnswer PhoneDocuments(const StatusBoard& board, PhoneRecords* records, std::string_view rest) {
  const size_t slash = rest.find('/');
  const std::string_view name = rest.substr(0, slash);
  const std::string_view what = slash == std::string_view::npos ? "" : rest.substr(slash + 1);
  // rest is the text after "phones/". A second segment other than "revisions", including an empty
  // one after a trailing slash, is 404 before the MAC is parsed.
  if (slash != std::string_view::npos && what != "revisions") return Error(404, texts::kNotFound);
  const std::optional<std::string> mac = history::NormalizeMac(name);
  if (!mac) return Error(400, texts::kBadMac);
  if (what.empty()) return {200, board.PhonesJson(*mac)};
  // History is needed only for revisions, so a null records still serves a phone's board document.
  if (records == nullptr) return Error(503, texts::kNoHistory);
  history::Result<std::string> revisions = records->RevisionsJson(*mac);
  // The store's own error text becomes the body of the 500 answer.
  if (!revisions) return Error(500, revisions.error());
  return {200, std::move(*revisions)};
}

}  // namespace

std::string ErrorDocument(std::string_view text) {
  std::string body;
  text::JsonWriter json(body);
  json.BeginObject();
  json.Member("format", 1);
  json.Member("error", text);
  json.EndObject();
  return body;
}

ApiAnswer AnswerApi(const StatusBoard& board, PhoneRecords* records, std::string_view method,
                    std::string_view path) {
  // The prefix is checked first, so a path outside the API is 404 whatever its method.
  if (path.substr(0, kApiPrefix.size()) != kApiPrefix) return Error(404, texts::kNotFound);
  // The method is checked before the path, so a POST to an unknown API path gets 405, not 404.
  if (method != "GET" && method != "HEAD") return Error(405, texts::kReadOnly);
  const std::string_view rest = path.substr(kApiPrefix.size());
  if (rest == "bench") return {200, board.BenchJson()};
  if (rest == "ports") return {200, board.PortsJson()};
  if (rest == "runs") return {200, board.RunsJson()};
  if (rest == "phones") return {200, board.PhonesJson("")};
  // The events path is served only as a WebSocket, so reaching it through this plain router gives
  // 426.
  if (path == kEventsPath) return Error(426, texts::kEventsNeedWebSocket);
  // A port that parses but has no tile gets the same 404 as one that does not parse.
  if (rest.substr(0, 6) == "ports/") {
    const std::optional<int> port = PortNumber(rest.substr(6));
    if (!port) return Error(404, texts::kNoSuchPort);
    std::optional<std::string> tile = board.PortJson(*port);
    if (!tile) return Error(404, texts::kNoSuchPort);
    return {200, std::move(*tile)};
  }
  if (rest.substr(0, 7) == "phones/") return PhoneDocuments(board, records, rest.substr(7));
  return Error(404, texts::kNotFound);
}

}  // namespace mivo::status
