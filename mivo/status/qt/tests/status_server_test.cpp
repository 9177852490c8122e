/*
 * Drives a status server over real loopback HTTP and web socket connections: the JSON API with and
 * without a bearer token, the headers every answer carries, the page's own files, Host checks when
 * no token is set, refusal to listen off loopback without a token, and an event stream that sends
 * a snapshot and then numbered events only after the client gives its token. Get and EventClient
 * spin the event loop with WaitForEvents until a reply finishes or a socket opens or closes. The
 * last test runs the service on its own thread and queries it with a blocking curl process.
 */
#include "status/qt/status_server.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebSocket>

#include "status/qt/status_service.h"
#include "testsupport/qt_wait.h"

namespace mivo::status {
namespace {

using testsupport::WaitForEvents;

const std::string kToken = "bench-token-0123456789";

// json is an empty object whenever the body is not a JSON object; headers are keyed by lower-cased
// name so lookups do not depend on the server's casing.
struct Answer {
  int status = 0;
  QJsonObject json;
  QByteArray body;
  QMap<QByteArray, QByteArray> headers;
};

// An empty authorization or host adds no such header. A timeout is only recorded as a failure; the
// reply is read anyway, giving status 0 when no HTTP status came back.
Answer Get(QNetworkAccessManager& network, const QString& url, const QByteArray& authorization,
           const QByteArray& host = {}) {
  QNetworkRequest request{QUrl(url)};
  if (!authorization.isEmpty()) request.setRawHeader("Authorization", authorization);
  if (!host.isEmpty()) request.setRawHeader("Host", host);
  QNetworkReply* reply = network.get(request);
  EXPECT_TRUE(WaitForEvents([reply] { return reply->isFinished(); }));
  Answer answer;
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  answer.body = reply->readAll();
  answer.json = QJsonDocument::fromJson(answer.body).object();
  for (const auto& [name, value] : reply->rawHeaderPairs()) answer.headers[name.toLower()] = value;
  reply->deleteLater();
  return answer;
}

// m_application is declared first so the core application exists before the network manager and
// outlives it; m_board precedes m_server, so the server is destroyed before the board it reads.
class StatusServerTest : public ::testing::Test {
 protected:
  // An ASSERT here returns only from Start, leaving m_base empty for the test that goes on.
  void Start(std::string token) {
    StatusServerOptions options;
    options.token = std::move(token);
    m_server = std::make_unique<StatusServer>(m_board, options);
    std::string error;
    ASSERT_TRUE(m_server->Listen(error)) << error;
    m_base = QStringLiteral("http://127.0.0.1:%1").arg(m_server->port());
  }

  std::unique_ptr<QCoreApplication> m_application = testsupport::EnsureCoreApplication();
  StatusBoard m_board;
  std::unique_ptr<StatusServer> m_server;
  QString m_base;
  QNetworkAccessManager m_network;
};

TEST_F(StatusServerTest, ApiAnswersOnlyWithTheTokenAndEveryAnswerKeepsThePageToItself) {
  m_board.SetBench("bench-a", 3);
  m_board.OnPortAdded(1, "eth1");
  m_board.OnStep(1, {"02:00:00:00:58:37", "sales", "P006.1.20"}, "export", 40);
  Start(kToken);
  const QByteArray bearer = QByteArray("Bearer ") + kToken.c_str();
  struct Case {
    QString path;
    QByteArray authorization;
    int status;
    QString member;
  };
  // The wrong bearer token has the same length as kToken, so its refusal cannot rest on a length
  // mismatch; a Basic scheme with the right token is refused too.
  const Case cases[] = {
      {"/api/v1/bench", {}, 401, "error"},
      {"/api/v1/ports", "Bearer wrong-token-0123456789", 401, "error"},
      {"/api/v1/ports", QByteArray("Basic ") + kToken.c_str(), 401, "error"},
      {"/api/v1/bench", bearer, 200, "bench"},
      {"/api/v1/ports", bearer, 200, "ports"},
      {"/api/v1/ports/1", bearer, 200, "port"},
      {"/api/v1/ports/9", bearer, 404, "error"},
      {"/api/v1/runs", bearer, 200, "runs"},
      {"/api/v1/phones", bearer, 200, "phones"},
      {"/api/v1/phones/02:00:00:00:58:37/revisions", bearer, 503, "error"},
      {"/api/v1/nothing", bearer, 404, "error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString() + " " + c.authorization.toStdString());
    const Answer answer = Get(m_network, m_base + c.path, c.authorization);
    EXPECT_EQ(answer.status, c.status) << answer.body.toStdString();
    // Error answers carry the format and their named member as well, e.g. a 401 must hold "error".
    EXPECT_EQ(answer.json.value("format").toInt(), 1);
    EXPECT_TRUE(answer.json.contains(c.member)) << answer.body.toStdString();
    EXPECT_EQ(answer.headers.value("content-type"), "application/json");
    EXPECT_TRUE(answer.headers.value("content-security-policy").startsWith("default-src 'none'"));
    EXPECT_EQ(answer.headers.value("x-content-type-options"), "nosniff");
    if (c.status == 401) {
      EXPECT_TRUE(answer.headers.contains("www-authenticate"));
    }
  }
  // The values come from the step fed to the board before the server started.
  const Answer ports = Get(m_network, m_base + "/api/v1/ports", bearer);
  const QJsonObject tile = ports.json.value("ports").toArray().at(0).toObject();
  EXPECT_EQ(tile.value("mac").toString(), "02:00:00:00:58:37");
  EXPECT_EQ(tile.value("progress").toInt(), 40);

  // The page's own files need no token: the page asks for it.
  for (const QString path : {"/", "/status.js", "/status.css", "/icon.svg"}) {
    SCOPED_TRACE(path.toStdString());
    const Answer file = Get(m_network, m_base + path, {});
    EXPECT_EQ(file.status, 200);
    EXPECT_FALSE(file.body.isEmpty());
    EXPECT_TRUE(file.headers.value("content-security-policy").contains("script-src 'self'"));
  }
  EXPECT_EQ(Get(m_network, m_base + "/index.html", {}).body, Get(m_network, m_base + "/", {}).body);
  // No source map is served for the script.
  EXPECT_EQ(Get(m_network, m_base + "/status.js.map", {}).status, 404);
}

TEST_F(StatusServerTest, WithoutATokenOnlyRequestsAddressedToLoopbackAreAnswered) {
  Start("");
  const QString port = QString::number(m_server->port());
  EXPECT_EQ(Get(m_network, m_base + "/api/v1/bench", {}).status, 200);
  // An explicit localhost Host is accepted as well as the bare address.
  EXPECT_EQ(Get(m_network, m_base + "/api/v1/bench", {}, ("localhost:" + port).toUtf8()).status,
            200);
  // A name of someone else's that points at 127.0.0.1.
  EXPECT_EQ(
      Get(m_network, m_base + "/api/v1/bench", {}, ("rebound.example:" + port).toUtf8()).status,
      421);
  // The page itself, not only the API, refuses a foreign Host with 421.
  EXPECT_EQ(Get(m_network, m_base + "/", {}, ("rebound.example:" + port).toUtf8()).status, 421);
}

TEST_F(StatusServerTest, AnAddressOffLoopbackIsRefusedWithoutAToken) {
  StatusServerOptions options;
  // Listening on all interfaces with no token must fail, and its error must name the token-file
  // option.
  options.listen = {"0.0.0.0", 0, false};
  StatusServer server(m_board, options);
  std::string error;
  EXPECT_FALSE(server.Listen(error));
  EXPECT_NE(error.find("--token-file"), std::string::npos) << error;
}

// A page's event connection, as a browser opens it.
struct EventClient {
  // The handlers are connected before opening, so neither a message nor a close is missed; an
  // Origin header is sent only when given.
  explicit EventClient(const QString& url, const QString& origin = {}) {
    QObject::connect(&socket, &QWebSocket::textMessageReceived,
                     [this](const QString& text) { messages.push_back(text); });
    QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
    QNetworkRequest request{QUrl(url)};
    if (!origin.isEmpty()) request.setRawHeader("Origin", origin.toUtf8());
    socket.open(request);
  }
  // False when the socket closed before connecting or the wait timed out.
  bool Open() {
    return WaitForEvents(
               [this] { return socket.state() == QAbstractSocket::ConnectedState || closed; }) &&
           !closed;
  }
  // at() throws for an index that was never received.
  QJsonObject Message(size_t index) const {
    return QJsonDocument::fromJson(messages.at(index).toUtf8()).object();
  }
  QWebSocket socket;
  std::vector<QString> messages;
  bool closed = false;
};

TEST_F(StatusServerTest, EventsFollowTheSnapshotInOrderOnlyAfterTheToken) {
  m_board.OnPortAdded(1, "eth1");
  Start(kToken);
  const QString events = QStringLiteral("ws://127.0.0.1:%1/api/v1/events").arg(m_server->port());

  // No Origin and a wrong token: the server must close with a policy-violation code and reason
  // "token", sending nothing.
  EventClient refused(events);
  ASSERT_TRUE(refused.Open());
  refused.socket.sendTextMessage(R"({"token": "not-the-token-0123456"})");
  ASSERT_TRUE(WaitForEvents([&] { return refused.closed; }));
  EXPECT_EQ(refused.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
  EXPECT_EQ(refused.socket.closeReason(), "token");
  EXPECT_TRUE(refused.messages.empty());

  EventClient page(events, m_base);
  ASSERT_TRUE(page.Open());
  // A step before the token: the 100 ms pause shows nothing is sent early, yet the snapshot sent
  // after the token already holds this step.
  m_board.OnStep(1, {"02:00:00:00:58:37", "", ""}, "connect", -1);  // before the token
  WaitForEvents([] { return false; }, 100);
  EXPECT_TRUE(page.messages.empty()) << "nothing before the token";
  page.socket.sendTextMessage(QString::fromStdString(R"({"token": ")" + kToken + R"("})"));
  ASSERT_TRUE(WaitForEvents([&] { return !page.messages.empty(); }));
  const QJsonObject snapshot = page.Message(0);
  EXPECT_EQ(snapshot.value("type").toString(), "snapshot");
  EXPECT_EQ(snapshot.value("ports").toArray().at(0).toObject().value("step").toString(), "connect");
  // Eleven updates, 0 through 100 in tens, plus the snapshot make the 12 messages awaited; message
  // i has progress (i - 1) * 10 and the snapshot's seq plus i.
  for (int progress = 0; progress <= 100; progress += 10) {
    m_board.OnStep(1, {"02:00:00:00:58:37", "", ""}, "export", progress);
  }
  ASSERT_TRUE(WaitForEvents([&] { return page.messages.size() == 12; }));
  int64_t seq = snapshot.value("seq").toInteger();
  for (size_t i = 1; i < page.messages.size(); ++i) {
    const QJsonObject event = page.Message(i);
    EXPECT_EQ(event.value("seq").toInteger(), ++seq);
    EXPECT_EQ(event.value("port").toObject().value("progress").toInt(),
              (static_cast<int>(i) - 1) * 10);
  }
  // The refused client is no longer counted, only the page.
  EXPECT_EQ(m_server->clients(), 1);
}

TEST_F(StatusServerTest, ConnectionsFromOtherOriginsOrPathsAreRefused) {
  Start("");
  const QString base = QStringLiteral("ws://127.0.0.1:%1").arg(m_server->port());
  EventClient foreign(base + "/api/v1/events", "http://attacker.example");
  EventClient elsewhere(base + "/other");
  for (EventClient* client : {&foreign, &elsewhere}) {
    // Whatever gets through says hello as a page without a token would.
    if (client->Open()) client->socket.sendTextMessage(R"({"token": ""})");
    ASSERT_TRUE(WaitForEvents([client] { return client->closed; }));
    EXPECT_TRUE(client->messages.empty());
  }
  // The page of this very server, without a token to give.
  EventClient own(base + "/api/v1/events", m_base);
  ASSERT_TRUE(own.Open());
  own.socket.sendTextMessage(R"({"token": ""})");
  ASSERT_TRUE(WaitForEvents([&] { return !own.messages.empty() || own.closed; }));
  EXPECT_EQ(own.Message(0).value("type").toString(), "snapshot");
}

TEST(StatusService, ServesFromItsOwnThreadWhileTheCallerIsBusy) {
  const auto application = testsupport::EnsureCoreApplication();
  StatusBoard board;
  std::string error;
  StatusServerOptions options;
  const std::unique_ptr<StatusService> service = StatusService::Start(board, options, {}, error);
  ASSERT_TRUE(service) << error;
  ASSERT_NE(service->port(), 0);
  board.OnStep(2, {"02:00:00:00:00:02", "", ""}, "plan", -1);
  // A plain blocking client: this thread runs no event loop meanwhile.
  const std::string command =
      "curl -s --max-time 10 http://127.0.0.1:" + std::to_string(service->port()) + "/api/v1/ports";
  // popen blocks this thread, so only the service's own thread can answer; --max-time 10 bounds
  // the wait.
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string body;
  char buffer[4096];
  // Reads until end of file or a read error, appending what each read returned.
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    body.append(buffer, got);
  ::pclose(pipe);
  EXPECT_NE(body.find("02:00:00:00:00:02"), std::string::npos) << body;

  std::string taken;
  StatusServerOptions same;
  same.listen.port = service->port();
  // A second service on the taken port must fail and say why.
  EXPECT_FALSE(StatusService::Start(board, same, {}, taken));
  EXPECT_NE(taken.find("cannot listen on 127.0.0.1:"), std::string::npos) << taken;
}

}  // namespace
}  // namespace mivo::status
