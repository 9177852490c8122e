// The status page's figures, printed against their goals: the page's load in headless
// Chromium (goal under 200 ms), the time from a bench's event to the page with eight
// busy ports (goal under 1 s at the 95th percentile) and the resident memory of the
// status server (goal under 30 MB). The server runs in a process of its own (this
// program with --serve), fed with a scripted bench; everything stays on loopback.
//
//   mivo_status_bench [--seconds N] [--loads N]
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "status/qt/status_service.h"
#include "status/qt/testing/devtools_browser.h"

namespace {

using mivo::status::PhoneResult;
using mivo::status::PortPhone;
using mivo::status::StatusBoard;

constexpr int kPorts = 8;

// The server side: a board on a free loopback port, its port printed; on "feed N" (a
// line on standard input) eight ports busy for N seconds, as a bench with eight
// transfers at once: a step every 40 ms per port. Ends when standard input ends.
int Serve() {
  StatusBoard board;
  board.SetBench("benchmark", 1);
  for (int port = 1; port <= kPorts; ++port) {
    board.OnPortAdded(port, "eth" + std::to_string(port));
  }
  std::string error;
  const auto service = mivo::status::StatusService::Start(board, {}, {}, error);
  if (!service) {
    std::cerr << "status_bench: " << error << "\n";
    return 1;
  }
  std::cout << service->port() << std::endl;

  QTimer feed;
  int tick = 0;
  int ticksLeft = 0;
  std::mt19937 random(5837);
  QObject::connect(&feed, &QTimer::timeout, [&] {
    if (ticksLeft-- <= 0) {
      feed.stop();
      std::cout << "fed" << std::endl;
      return;
    }
    ++tick;
    for (int port = 1; port <= kPorts; ++port) {
      // Each port's phone: plan, export 0..100 %, read-back, result; ports out of step.
      const int phase = (tick + port * 7) % 60;
      const PortPhone phone{"02:00:00:00:0" + std::to_string(port) + ":" +
                                std::to_string(10 + (tick + port * 7) / 60 % 90),
                            "Desk", "P006.2.0"};
      if (phase < 5) {
        board.OnStep(port, phone, "plan", -1);
      } else if (phase < 55) {
        board.OnStep(port, phone, "export", (phase - 5) * 2);
      } else if (phase < 59) {
        board.OnStep(port, phone, "read-back", -1);
      } else {
        PhoneResult result;
        result.mac = phone.mac;
        result.group = phone.group;
        result.result = random() % 10 == 0 ? "failed" : "provisioned";
        if (result.result == "failed") {
          result.step = "read-back";
          result.error = "read-back differs";
        }
        result.durationMs = 2400;
        board.OnResult(port, result);
      }
    }
  });
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char line[64] = {};
    const ssize_t got = ::read(STDIN_FILENO, line, sizeof line - 1);
    if (got <= 0) {
      QCoreApplication::quit();
      return;
    }
    ticksLeft = std::atoi(line + 5) * 25;
    feed.start(40);
  });
  return QCoreApplication::exec();
}

// Kilobytes of a /proc/PID/status line ("VmRSS", "VmHWM").
long StatusKb(qint64 pid, const char* name) {
  QFile file(QStringLiteral("/proc/%1/status").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.startsWith(name))
      return line.mid(static_cast<int>(std::strlen(name)) + 1).trimmed().split(' ')[0].toLong();
  }
  return -1;
}

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(share * values.size()));
  return values[at];
}

// Wraps the page's WebSocket before its script runs: after each event's handler (which
// updates the page), the time since the bench made the event.
const char kLatencyProbe[] = R"(
  window.latencies = [];
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    set onmessage(handler) {
      super.onmessage = (message) => {
        handler(message);
        const event = JSON.parse(message.data);
        if (event.type === 'port') window.latencies.push(Date.now() - event.at);
      };
    }
  };
  window.firstTiles = new Promise((shown) => {
    const look = () => document.querySelector('.tile') ? shown(performance.now())
                                                        : requestAnimationFrame(look);
    requestAnimationFrame(look);
  });
)";

int Measure(int seconds, int loads) {
  QProcess server;
  server.setProgram(QCoreApplication::applicationFilePath());
  server.setArguments({QStringLiteral("--serve")});
  server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server.start();
  if (!server.waitForReadyRead(10000)) {
    std::cerr << "status_bench: the server did not start\n";
    return 1;
  }
  const QString url =
      QStringLiteral("http://127.0.0.1:%1/").arg(QString::fromUtf8(server.readLine().trimmed()));

  mivo::status::testing::DevToolsBrowser browser;
  std::string error;
  if (!browser.Start(error)) {
    std::cerr << "status_bench: " << error << "\n";
    return 1;
  }
  browser.Call("Page.addScriptToEvaluateOnNewDocument", {{"source", kLatencyProbe}});

  // The page's load: navigation to the load event, and to its tiles on screen.
  std::vector<double> loaded;
  std::vector<double> shown;
  for (int i = 0; i < loads; ++i) {
    browser.Navigate(url);
    loaded.push_back(browser.Evaluate("performance.getEntriesByType('navigation')[0].loadEventEnd")
                         .value_or(QJsonValue(0))
                         .toDouble());
    shown.push_back(browser.Evaluate("window.firstTiles").value_or(QJsonValue(0)).toDouble());
  }

  // Eight busy ports, the page watching.
  server.write(QByteArray("feed ") + QByteArray::number(seconds) + "\n");
  mivo::testsupport::WaitForEvents(
      [&] { return server.canReadLine() || server.state() == QProcess::NotRunning; },
      (seconds + 30) * 1000);
  const long rssKb = StatusKb(server.processId(), "VmRSS");
  const long peakKb = StatusKb(server.processId(), "VmHWM");
  mivo::testsupport::WaitForEvents([] { return false; }, 500);
  std::vector<double> latencies;
  for (const QJsonValue& value :
       browser.Evaluate("window.latencies").value_or(QJsonValue()).toArray()) {
    latencies.push_back(value.toDouble());
  }
  server.closeWriteChannel();
  server.waitForFinished(5000);

  std::printf("page load (navigation to load event), median of %d: %.0f ms   goal < 200 ms\n",
              loads, Percentile(loaded, 0.5));
  std::printf("page load (navigation to its tiles shown), median:  %.0f ms   goal < 200 ms\n",
              Percentile(shown, 0.5));
  std::printf(
      "event to page, %d busy ports, %zu events: p50 %.0f ms, p95 %.0f ms, max %.0f ms"
      "   goal p95 < 1000 ms\n",
      kPorts, latencies.size(), Percentile(latencies, 0.5), Percentile(latencies, 0.95),
      Percentile(latencies, 1.0));
  std::printf("status server resident memory: %.1f MB now, %.1f MB at most   goal < 30 MB\n",
              rssKb / 1024.0, peakKb / 1024.0);
  return latencies.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  if (arguments.contains(QStringLiteral("--serve"))) return Serve();
  int seconds = 10;
  int loads = 10;
  for (int i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("--seconds")) seconds = arguments[i + 1].toInt();
    if (arguments[i] == QLatin1String("--loads")) loads = arguments[i + 1].toInt();
  }
  return Measure(std::max(seconds, 1), std::max(loads, 1));
}
