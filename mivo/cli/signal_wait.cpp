/*
 * Turns SIGINT and SIGTERM into event-loop callbacks. The handler writes the signal number as one
 * byte to a socket pair. A QSocketNotifier on the read end wakes the running loop, whose lambda
 * reads the byte, records it and calls the user callback. RunUntilInterrupted uses this to block
 * in a QEventLoop until either signal arrives.
 */
#include "cli/signal_wait.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <csignal>

namespace mivo::cli {
namespace {

// The handler and the notifier share this pair. It stays -1 until the first Notifier creates it,
// and later Notifiers reuse it.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int number) {
  const char byte = static_cast<char>(number);
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

}  // namespace

class SignalWatch::Notifier {
 public:
  Notifier() {
    if (g_signalPipe[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) {
      // If socketpair fails, no notifier or handler is installed, so both signals keep their
      // current action.
      return;
    }
    m_socket = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(m_socket.get(), &QSocketNotifier::activated, [this] {
      char byte = 0;
      if (::read(g_signalPipe[0], &byte, 1) != 1) return;
      m_received = byte;
      if (m_onSignal) m_onSignal(byte);
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets a system call interrupted by the signal restart instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
  }
  ~Notifier() {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
  }

  std::unique_ptr<QSocketNotifier> m_socket;
  std::function<void(int)> m_onSignal;
  int m_received = 0;
};

SignalWatch::SignalWatch() : m_notifier(std::make_unique<Notifier>()) {}
SignalWatch::~SignalWatch() = default;

void SignalWatch::SetOnSignal(std::function<void(int)> onSignal) {
  m_notifier->m_onSignal = std::move(onSignal);
}

int SignalWatch::received() const { return m_notifier->m_received; }

int RunUntilInterrupted() {
  SignalWatch watch;
  QEventLoop loop;
  watch.SetOnSignal([&loop](int) { loop.quit(); });
  loop.exec();
  return watch.received();
}

}  // namespace mivo::cli
