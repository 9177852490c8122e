/*
 * Tests AnswerApi, which turns a method and a decoded path into a status and a JSON body from a
 * StatusBoard and optional PhoneRecords. FakeRecords notes each MAC it is asked for and can be
 * told to fail. That lets the tests check when the history is consulted and how its errors
 * surface.
 */
#include "status/api_router.h"

#include <gtest/gtest.h>

#include "text/json_reader.h"

namespace mivo::status {
namespace {

class FakeRecords final : public PhoneRecords {
 public:
  // With `fail` set it returns a store error; otherwise it returns an empty revision list for the
  // MAC, in the format 1 envelope.
  history::Result<std::string> RevisionsJson(const std::string& mac) override {
    asked.push_back(mac);
    if (fail) return history::StoreError{"the history database is locked"};
    return std::string("{\"format\": 1, \"mac\": \"" + mac + "\", \"revisions\": []}");
  }
  std::vector<std::string> asked;
  bool fail = false;
};

TEST(StatusApi, AnswersEachDocumentWithItsStatus) {
  StatusBoard board;
  board.SetBench("bench-a", 7);
  board.OnPortAdded(1, "eth1");
  PhoneResult result;
  result.mac = "02:00:00:00:58:37";
  result.result = "provisioned";
  board.OnResult(1, result);
  FakeRecords records;

  struct Case {
    std::string method;
    std::string path;
    int status;
    std::string member;  // a member the answer holds
  };
  // Even error answers are JSON with format 1 and an "error" member. HEAD answers like GET.
  // Unknown paths or versions and absent or non-numeric ports give 404, a malformed MAC gives 400,
  // events give 426, and other methods give 405.
  const Case cases[] = {
      {"GET", "/api/v1/bench", 200, "bench"},
      {"HEAD", "/api/v1/bench", 200, "summary"},
      {"GET", "/api/v1/ports", 200, "ports"},
      {"GET", "/api/v1/ports/1", 200, "port"},
      {"GET", "/api/v1/ports/2", 404, "error"},
      {"GET", "/api/v1/ports/x", 404, "error"},
      {"GET", "/api/v1/runs", 200, "runs"},
      {"GET", "/api/v1/phones", 200, "phones"},
      {"GET", "/api/v1/phones/020000005837", 200, "phones"},
      {"GET", "/api/v1/phones/02:00:00:00:58:37/revisions", 200, "revisions"},
      {"GET", "/api/v1/phones/not-a-mac", 400, "error"},
      {"GET", "/api/v1/phones/02:00:00:00:58:37/settings", 404, "error"},
      {"GET", "/api/v1/events", 426, "error"},
      {"GET", "/api/v1/secrets", 404, "error"},
      {"GET", "/api/v2/bench", 404, "error"},
      {"POST", "/api/v1/bench", 405, "error"},
      {"DELETE", "/api/v1/ports/1", 405, "error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path);
    const ApiAnswer answer = AnswerApi(board, &records, c.method, c.path);
    EXPECT_EQ(answer.status, c.status);
    std::string error;
    const std::optional<text::JsonValue> document = text::ParseJson(answer.body, error);
    ASSERT_TRUE(document) << error;
    ASSERT_NE(document->Find("format"), nullptr);
    EXPECT_EQ(document->Find("format")->Integer(), 1);
    EXPECT_NE(document->Find(c.member), nullptr) << answer.body;
  }
  // Only the revisions request reaches the records; the plain phone lookups are answered from the
  // board.
  EXPECT_EQ(records.asked, std::vector<std::string>{"02:00:00:00:58:37"});
  // Dashes are accepted as separators too, and the board's row for the phone appears in the
  // answer.
  const ApiAnswer one = AnswerApi(board, &records, "GET", "/api/v1/phones/02-00-00-00-58-37");
  EXPECT_NE(one.body.find("provisioned"), std::string::npos) << one.body;
}

TEST(StatusApi, RevisionsNeedAHistoryThatAnswers) {
  StatusBoard board;
  FakeRecords records;
  records.fail = true;
  const std::string path = "/api/v1/phones/02:00:00:00:58:37/revisions";
  // Without records the revisions path answers 503; with failing records it answers 500 and passes
  // the store's message through.
  EXPECT_EQ(AnswerApi(board, nullptr, "GET", path).status, 503);
  const ApiAnswer failed = AnswerApi(board, &records, "GET", path);
  EXPECT_EQ(failed.status, 500);
  EXPECT_NE(failed.body.find("locked"), std::string::npos);
}

}  // namespace
}  // namespace mivo::status
