/*
 * Runs a StatusServer on a QThread of its own: Start moves a plain context object to that thread
 * and blocks while the server is built and bound there, so the port and any error come back at
 * once. The destructor deletes the server on that same thread, blocking again, before stopping the
 * thread.
 */
#include "status/qt/status_service.h"

namespace mivo::status {

std::unique_ptr<StatusService> StatusService::Start(StatusBoard& board, StatusServerOptions options,
                                                    RecordsFactory records, std::string& error) {
  std::unique_ptr<StatusService> service(new StatusService);
  service->m_thread.setObjectName(QStringLiteral("status server"));
  service->m_context = std::make_unique<QObject>();
  service->m_context->moveToThread(&service->m_thread);
  service->m_thread.start();
  bool listening = false;
  StatusService* self = service.get();
  // Everything is captured by reference: the blocking call keeps board, options, records and error
  // alive until the lambda has run.
  QMetaObject::invokeMethod(
      self->m_context.get(),
      [&] {
        self->m_server = new StatusServer(board, std::move(options), records ? records() : nullptr);
        listening = self->m_server->Listen(error);
        self->m_port = self->m_server->port();
      },
      Qt::BlockingQueuedConnection);
  if (!listening) return nullptr;  // the destructor stops the thread
  return service;
}

StatusService::~StatusService() {
  if (m_thread.isRunning()) {
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
          delete m_server;
          m_server = nullptr;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
  }
  m_context.reset();
}

}  // namespace mivo::status
