/*
 * Serves the status page's built-in files, the JSON API and a WebSocket of board events through
 * one QHttpServer on the server's own thread. The constructor loads the page files into m_files,
 * routes the events path and every other path into Answer, and subscribes to the feed. Listen then
 * binds the socket, builds the AccessPolicy and starts the timers; requests arrive only after the
 * bind, so m_policy is set before Answer can need it. Feed events reach this thread by queued call
 * into Broadcast, and each admitted client is sent only events newer than its own seq. A WebSocket
 * client receives nothing until OnHello accepts its token and sends it a snapshot.
 */
#include "status/qt/status_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QWebSocket>
#include <optional>

#include "status/api_router.h"
#include "status/status_texts.h"

// The page's files are compiled into this library: its resources need registering once.
static void RegisterStatusPage() { Q_INIT_RESOURCE(status_page); }

namespace mivo::status {
namespace {

using Status = QHttpServerResponder::StatusCode;

constexpr int kTickMs = 5000;            // a summary to every page, which waits 15 s at most
constexpr int kHelloMs = 10000;          // for a page's token after it connected
// 4 << 20 is 4 MiB; Broadcast aborts a client with more than this waiting to be written.
constexpr qint64 kMaxBacklog = 4 << 20;  // bytes waiting for a page that does not read
// A connection without the right token is closed as a policy violation with this reason
// (Qt's close codes are an enum of the standard ones only).
constexpr char kTokenRefused[] = "token";

// The page may load its own files and talk to its own server, nothing else.
constexpr char kPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// Any method not listed becomes "OTHER", which the feed sees as it is and which a page file
// refuses with 405.
const char* MethodName(QHttpServerRequest::Method method) {
  switch (method) {
    case QHttpServerRequest::Method::Get:
      return "GET";
    case QHttpServerRequest::Method::Head:
      return "HEAD";
    case QHttpServerRequest::Method::Post:
      return "POST";
    case QHttpServerRequest::Method::Put:
      return "PUT";
    case QHttpServerRequest::Method::Delete:
      return "DELETE";
    case QHttpServerRequest::Method::Patch:
      return "PATCH";
    case QHttpServerRequest::Method::Options:
      return "OPTIONS";
    default:
      return "OTHER";
  }
}

// Header names are compared case-insensitively and the first match wins; nullopt tells an absent
// header from an empty one.
std::optional<std::string> Header(const QHttpServerRequest& request, const QByteArray& name) {
  for (const auto& [key, value] : request.headers()) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value.toStdString();
  }
  return std::nullopt;
}

// For HEAD the Content-Length still gives the full body's size while the body written is empty. A
// 405 names the allowed methods, and `unauthorized` adds the Bearer challenge.
void Send(QHttpServerResponder& responder, bool head, int status, const QByteArray& type,
          const QByteArray& body, bool unauthorized = false) {
  responder.writeStatusLine(static_cast<Status>(status));
  responder.writeHeader("Content-Type", type);
  responder.writeHeader("Content-Length", QByteArray::number(body.size()));
  responder.writeHeader("Content-Security-Policy", kPolicy);
  responder.writeHeader("X-Content-Type-Options", "nosniff");
  responder.writeHeader("X-Frame-Options", "DENY");
  responder.writeHeader("Referrer-Policy", "no-referrer");
  responder.writeHeader("Cache-Control", "no-store");
  if (status == 405) responder.writeHeader("Allow", "GET, HEAD");
  if (unauthorized) responder.writeHeader("WWW-Authenticate", "Bearer realm=\"mivo bench\"");
  responder.writeBody(head ? QByteArray() : body);
}

// Every 401 gets the Bearer challenge from its status alone, so callers never pass the flag.
void SendJson(QHttpServerResponder& responder, bool head, int status, const std::string& body,
              const std::string& type = "application/json") {
  Send(responder, head, status, QByteArray::fromStdString(type), QByteArray::fromStdString(body),
       status == 401);
}

}  // namespace

// Wraps the board and the optional records in a BoardFeed, so a single bench is served the same
// way as any other feed.
StatusServer::StatusServer(StatusBoard& board, StatusServerOptions options,
                           std::unique_ptr<PhoneRecords> records, QObject* parent)
    : StatusServer(std::make_unique<BoardFeed>(board, std::move(records)), std::move(options),
                   parent) {}

StatusServer::StatusServer(std::unique_ptr<StatusFeed> feed, StatusServerOptions options,
                           QObject* parent)
    : QObject(parent),
      m_feed(std::move(feed)),
      m_options(std::move(options)),
      m_http(std::make_unique<QHttpServer>()) {
  RegisterStatusPage();
  // These four files, plus the root added below, are all the page paths there are; the path is the
  // map key that Answer looks up.
  const std::pair<const char*, const char*> files[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/status.css", "text/css; charset=utf-8"},
      {"/status.js", "text/javascript; charset=utf-8"},
      {"/icon.svg", "image/svg+xml"},
  };
  for (const auto& [name, type] : files) {
    QFile file(QStringLiteral(":/mivo-status") + QLatin1String(name));
    if (file.open(QIODevice::ReadOnly)) m_files[name] = {type, file.readAll()};
  }
  // The bare root serves the same type and bytes as /index.html.
  m_files["/"] = m_files["/index.html"];

  // The WebSocket of the events needs a route of its own: the server hands a connection
  // over for the upgrade only when a route took the request and wrote nothing to it.
  m_http->route(QString::fromLatin1(kEventsPath.data(), kEventsPath.size()),
                [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
                  const std::optional<std::string> upgrade = Header(request, "Upgrade");
                  // Only an Upgrade header equal to "websocket" in any case is left to the
                  // upgrade; a plain request to the events path is answered like any other.
                  if (upgrade && QByteArray::fromStdString(*upgrade).compare(
                                     "websocket", Qt::CaseInsensitive) == 0) {
                    return;
                  }
                  Answer(request, responder);
                });
  // Every path without a route of its own, page files and API alike, ends in Answer.
  m_http->setMissingHandler(
      [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        Answer(request, responder);
      });
  // Upgraded connections are collected in AcceptWebSockets, which sends none of them anything
  // before its token arrives.
  connect(m_http.get(), &QHttpServer::newWebSocketConnection, this,
          &StatusServer::AcceptWebSockets);
  // The event is copied into a QByteArray so the queued call owns its text; m_listener is the
  // handle the destructor unsubscribes with.
  m_listener = m_feed->AddListener([this](const std::string& event, int64_t seq) {
    // Under the board's lock, on any thread: only queue it.
    QMetaObject::invokeMethod(
        this, [this, text = QByteArray::fromStdString(event), seq] { Broadcast(text, seq); },
        Qt::QueuedConnection);
  });
  m_tick.setInterval(kTickMs);
  connect(&m_tick, &QTimer::timeout, this, &StatusServer::SendSummary);
  // A PollMs of 0 or less means the feed is never polled: Listen and OnHello both check for a
  // positive value.
  m_poll.setInterval(m_feed->PollMs());
  // A feed that looks for changes is asked only while a page watches; a page that comes
  // gets it as it is now.
  connect(&m_poll, &QTimer::timeout, this, [this] {
    if (clients() > 0) m_feed->Poll();
  });
}

// Unsubscribes first so no more events are queued for this object, then cuts each socket's signals
// to this server before aborting it, so no Drop runs while m_clients is being destroyed.
StatusServer::~StatusServer() {
  m_feed->RemoveListener(m_listener);
  for (Client& client : m_clients) {
    client.socket->disconnect(this);
    client.socket->abort();
  }
}

bool StatusServer::Listen(std::string& error) {
  const ListenAddress& listen = m_options.listen;
  // The token rule is checked before binding, so a refused address never opens a socket.
  if (!listen.loopback && m_options.token.empty()) {
    error = listen.host +
            " is no loopback address: the status page is served there only "
            "with a token (--token-file)";
    return false;
  }
  auto server = std::make_unique<QTcpServer>();
  // On failure the unique_ptr destroys the QTcpServer; it is released only once it listens.
  if (!server->listen(QHostAddress(QString::fromStdString(listen.host)), listen.port)) {
    error = "cannot listen on " + listen.host + ":" + std::to_string(listen.port) + ": " +
            server->errorString().toStdString();
    return false;
  }
  // With port 0 the port the system chose is read back here, and the policy is given that port
  // rather than 0.
  m_port = server->serverPort();
  ListenAddress bound = listen;
  bound.port = m_port;
  m_policy = std::make_unique<AccessPolicy>(m_options.token, bound);
  // bind takes ownership of the released QTcpServer; requests can only arrive from here on, after
  // m_policy is set.
  m_http->bind(server.release());
  m_tick.start();
  if (m_feed->PollMs() > 0) m_poll.start();
  return true;
}

// A socket still waiting for its token is not counted, so it does not keep the poll timer asking
// the feed.
int StatusServer::clients() const {
  int admitted = 0;
  for (const Client& client : m_clients) admitted += client.admitted ? 1 : 0;
  return admitted;
}

// API paths need the policy's token and Host checks before the feed answers them; page paths need
// only an allowed Host, then a known file, then GET or HEAD. By this order an unknown page path
// answers 404 even to a POST.
void StatusServer::Answer(const QHttpServerRequest& request, QHttpServerResponder& responder) {
  const std::string method = MethodName(request.method());
  const bool head = method == "HEAD";
  const QString path = request.url().path();
  const std::optional<std::string> host = Header(request, "Host");
  if (path.startsWith(QLatin1String("/api/"))) {
    // Only kAllowed reaches the feed; the other verdicts answer 401 or 421 with an error document.
    switch (m_policy->Check(Header(request, "Authorization"), host)) {
      case AccessPolicy::Verdict::kUnauthorized:
        SendJson(responder, head, 401, ErrorDocument(texts::kUnauthorized));
        return;
      case AccessPolicy::Verdict::kWrongHost:
        SendJson(responder, head, 421, ErrorDocument(texts::kWrongHost));
        return;
      case AccessPolicy::Verdict::kAllowed:
        break;
    }
    // The feed is handed the method itself, so what a non-GET request to the API gets is up to the
    // feed.
    const ApiAnswer answer = m_feed->Answer(method, path.toStdString());
    SendJson(responder, head, answer.status, answer.body, answer.type);
    return;
  }
  if (!m_policy->PageAllowed(host)) {
    SendJson(responder, head, 421, ErrorDocument(texts::kWrongHost));
    return;
  }
  // The key is the URL's path without its query: "/index.html?x" finds the page, "/index.html/"
  // answers 404.
  const auto file = m_files.find(path.toUtf8());
  if (file == m_files.end()) {
    SendJson(responder, head, 404, ErrorDocument(texts::kNotFound));
    return;
  }
  if (method != "GET" && !head) {
    SendJson(responder, head, 405, ErrorDocument(texts::kReadOnly));
    return;
  }
  Send(responder, head, 200, file->second.first, file->second.second);
}

// Drains every pending upgrade; each is refused unless it came to the events path, its Origin
// matches its Host, m_policy exists and the Host is allowed.
void StatusServer::AcceptWebSockets() {
  while (m_http->hasPendingWebSocketConnections()) {
    std::unique_ptr<QWebSocket> socket = m_http->nextPendingWebSocketConnection();
    if (!socket) continue;
    const QUrl url = socket->requestUrl();
    const std::string host = socket->request().rawHeader("Host").toStdString();
    const QString origin = socket->origin();
    const bool sameOrigin = AccessPolicy::SameOrigin(
        origin.isEmpty() ? std::nullopt : std::optional<std::string>(origin.toStdString()), host);
    if (url.path() != QLatin1String(kEventsPath.data(), kEventsPath.size()) || !sameOrigin ||
        !m_policy || !m_policy->PageAllowed(host)) {
      socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
      socket.release()->deleteLater();
      continue;
    }
    // A page only ever sends its token hello, so 4096 bytes bound every message and frame.
    socket->setMaxAllowedIncomingMessageSize(4096);
    socket->setMaxAllowedIncomingFrameSize(4096);
    QWebSocket* raw = socket.get();
    // m_clients is a std::list, so the Client reference captured below stays valid while other
    // entries are added or erased; Drop removes this one on disconnect.
    m_clients.push_back(Client{std::move(socket), false, 0});
    Client& client = m_clients.back();
    connect(raw, &QWebSocket::textMessageReceived, this,
            [this, &client](const QString& message) { OnHello(client, message); });
    connect(raw, &QWebSocket::disconnected, this, [this, raw] { Drop(raw); });
    // The timer's context is the socket, so it never fires after the socket is gone; it reads the
    // socket's "admitted" property rather than the Client entry, which Drop may already have
    // erased.
    QTimer::singleShot(kHelloMs, raw, [raw] {
      if (raw->property("admitted").toBool()) return;
      raw->close(QWebSocketProtocol::CloseCodePolicyViolated, QLatin1String(kTokenRefused));
    });
  }
}

void StatusServer::OnHello(Client& client, const QString& message) {
  if (client.admitted) return;  // the page has nothing more to say
  // Text that is not a JSON object with a string "token" yields an empty token, which TokenMatches
  // then judges.
  const QJsonObject hello = QJsonDocument::fromJson(message.toUtf8()).object();
  const std::string token = hello.value(QLatin1String("token")).toString().toStdString();
  if (!m_policy->TokenMatches(token)) {
    client.socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QLatin1String(kTokenRefused));
    return;
  }
  client.admitted = true;
  // Admission is also marked on the socket, where the hello timer looks for it.
  client.socket->setProperty("admitted", true);
  // A polling feed is polled now, so a page that arrives between poll ticks still gets the current
  // board.
  if (m_feed->PollMs() > 0) m_feed->Poll();
  const BoardDocument snapshot = m_feed->Snapshot();
  // Broadcast skips every event whose seq is not above this: with a snapshot at seq 7, events 1 to
  // 7 are not sent again and 8 is the first to go out.
  client.seq = snapshot.seq;
  client.socket->sendTextMessage(QString::fromStdString(snapshot.json));
}

void StatusServer::Broadcast(const QByteArray& event, int64_t seq) {
  QString text;
  std::vector<QWebSocket*> stalled;
  for (Client& client : m_clients) {
    // A client gets each event at most once and only in rising seq order; the QString is built
    // once, for the first client that needs it.
    if (!client.admitted || client.seq >= seq) continue;
    if (text.isEmpty()) text = QString::fromUtf8(event);
    client.socket->sendTextMessage(text);
    client.seq = seq;
    // Stalled sockets are aborted only after the loop has finished walking m_clients: one that has
    // more than 4 MiB unsent after this message is cut off.
    if (client.socket->bytesToWrite() > kMaxBacklog) stalled.push_back(client.socket.get());
  }
  // A page that stopped reading starts again from a snapshot when it reconnects.
  for (QWebSocket* socket : stalled) socket->abort();
}

// SummaryEvent is asked once per tick and only when some client is admitted; every admitted client
// gets the same text whatever its seq.
void StatusServer::SendSummary() {
  QString text;
  for (Client& client : m_clients) {
    if (!client.admitted) continue;
    if (text.isEmpty()) text = QString::fromStdString(m_feed->SummaryEvent().json);
    client.socket->sendTextMessage(text);
  }
}

// Finds the entry by socket pointer; a socket that is no longer listed is ignored.
void StatusServer::Drop(QWebSocket* socket) {
  for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
    if (it->socket.get() != socket) continue;
    // Called from the socket's own signal: it goes once that has returned.
    it->socket.release()->deleteLater();
    // Erasing one list entry leaves the other Clients, and the references captured to them, where
    // they are.
    m_clients.erase(it);
    return;
  }
}

}  // namespace mivo::status
