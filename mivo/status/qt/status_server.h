#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "status/access.h"
#include "status/phone_records.h"
#include "status/status_board.h"
#include "status/status_feed.h"

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QWebSocket;

namespace mivo::status {

struct StatusServerOptions {
  ListenAddress listen{"127.0.0.1", 0, true};
  std::string token;  // empty: none, which only a loopback address allows
};

// Serves a StatusFeed (a bench's StatusBoard, or the benches of a site): the page (its files from
// the program's resources, never another address), the read-only JSON API under /api/v1/ and the
// board's events over a WebSocket at /api/v1/events. Every answer carries a Content-Security-Policy
// that lets the page load only its own files and talk only to its own server.
//
// A page's WebSocket first sends {"token": TEXT} ("" without a token); the server
// answers with the board's snapshot and then every event, in order, and a summary every
// few seconds so that the page notices a dead connection; a wrong token closes the
// connection as a policy violation (1008) with the reason "token". A page from another
// origin is refused.
//
// Lives on the thread that created it (its sockets and timers with it); the board may be
// fed from any thread.
class StatusServer final : public QObject {
  Q_OBJECT

 public:
  StatusServer(StatusBoard& board, StatusServerOptions options,
               std::unique_ptr<PhoneRecords> records = nullptr, QObject* parent = nullptr);
  StatusServer(std::unique_ptr<StatusFeed> feed, StatusServerOptions options,
               QObject* parent = nullptr);
  ~StatusServer() override;

  // Starts listening; false with `error` (a sentence) when the address cannot be had.
  // Refuses an address off loopback without a token.
  bool Listen(std::string& error);
  // The port listened on (the one the system gave for port 0).
  quint16 port() const { return m_port; }
  // The page's event connections now open and past their token.
  int clients() const;

 private:
  struct Client {
    std::unique_ptr<QWebSocket> socket;
    bool admitted = false;
    int64_t seq = 0;  // the last change the page has
  };

  void Answer(const QHttpServerRequest& request, QHttpServerResponder& responder);
  void AcceptWebSockets();
  void OnHello(Client& client, const QString& message);
  void Broadcast(const QByteArray& event, int64_t seq);
  void SendSummary();
  void Drop(QWebSocket* socket);

  std::unique_ptr<StatusFeed> m_feed;
  StatusServerOptions m_options;
  std::unique_ptr<AccessPolicy> m_policy;
  std::unique_ptr<QHttpServer> m_http;
  std::map<QByteArray, std::pair<QByteArray, QByteArray>> m_files;  // path: type, bytes
  std::list<Client> m_clients;
  QTimer m_tick;
  QTimer m_poll;
  quint16 m_port = 0;
  int m_listener = 0;
};

}  // namespace mivo::status
