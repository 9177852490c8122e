/*
 * Supports Qt-based tests: one helper makes sure a QCoreApplication exists, and the other runs a
 * local event loop until a condition holds or a time limit passes.
 */
#include "testsupport/qt_wait.h"

#include <QEventLoop>
#include <QTimer>

namespace mivo::testsupport {

std::unique_ptr<QCoreApplication> EnsureCoreApplication() {
  // This returns null when an application already exists; otherwise the caller owns the new one.
  // argc and argv are static because QCoreApplication requires them to stay valid for its
  // lifetime.
  if (QCoreApplication::instance() != nullptr) return nullptr;
  static int argc = 1;
  static char name[] = "mivo-test";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QCoreApplication>(argc, argv);
}

bool WaitForEvents(const std::function<bool()>& done, int limitMs) {
  // A condition that already holds returns at once, without starting a loop.
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(5);
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  deadline.start(limitMs);
  loop.exec();
  // The result is decided by a final check, so a condition that became true just as the deadline
  // fired still counts.
  return done();
}

}  // namespace mivo::testsupport
