#pragma once

#include <QThread>
#include <functional>
#include <memory>
#include <string>

#include "status/qt/status_server.h"

namespace mivo::status {

// A StatusServer on a thread of its own, so that the page and the API answer while the
// bench's threads are busy (a nested wait, a slow store): what mivo-cli bench starts for
// --status-listen. Needs a QCoreApplication.
class StatusService {
 public:
  using RecordsFactory = std::function<std::unique_ptr<PhoneRecords>()>;

  // Starts the server and waits until it listens; nullptr with `error` when it cannot.
  // `records`, when given, is called on the server's thread (a store is used from one
  // thread).
  static std::unique_ptr<StatusService> Start(StatusBoard& board, StatusServerOptions options,
                                              RecordsFactory records, std::string& error);
  // Stops the server (its pages see the connection drop) and its thread.
  ~StatusService();
  StatusService(const StatusService&) = delete;
  StatusService& operator=(const StatusService&) = delete;

  quint16 port() const { return m_port; }

 private:
  StatusService() = default;

  QThread m_thread;
  std::unique_ptr<QObject> m_context;  // lives on m_thread
  StatusServer* m_server = nullptr;    // created and destroyed on m_thread
  quint16 m_port = 0;
};

}  // namespace mivo::status
