#pragma once

// A headless Chromium driven over its DevTools protocol, for the tests of the status
// page: the browser's own WebSocket endpoint, one page target attached in flat mode,
// commands answered in a nested event loop. Header-only test support; needs a
// QCoreApplication on the calling thread.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWebSocket>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/qt_wait.h"

namespace mivo::status::testing {

// The program the tests drive: MIVO_CHROMIUM, or Debian's chromium-headless-shell. The
// browser itself rather than Debian's wrapper script, so that stopping the process stops
// the browser.
inline QString ChromiumProgram() {
  const QString chosen = qEnvironmentVariable("MIVO_CHROMIUM");
  if (!chosen.isEmpty()) return chosen;
  const QString debian = QStringLiteral("/usr/lib/chromium/chromium-headless-shell");
  if (QFile::exists(debian)) return debian;
  return QStandardPaths::findExecutable(QStringLiteral("chromium-headless-shell"));
}

class DevToolsBrowser {
 public:
  DevToolsBrowser() = default;
  ~DevToolsBrowser() { Stop(); }
  DevToolsBrowser(const DevToolsBrowser&) = delete;
  DevToolsBrowser& operator=(const DevToolsBrowser&) = delete;

  // Starts the browser with a profile of its own, reaching no name but loopback, and
  // attaches to a blank page; false with `error`.
  bool Start(std::string& error) {
    const QString program = ChromiumProgram();
    if (program.isEmpty()) {
      error = "no chromium-headless-shell (scripts/setup-packages.sh installs it)";
      return false;
    }
    if (!m_profile.isValid()) {
      error = "no temporary folder for the browser's profile";
      return false;
    }
    m_process.setProgram(program);
    m_process.setArguments(
        {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
         QStringLiteral("--disable-gpu"), QStringLiteral("--remote-debugging-port=0"),
         QStringLiteral("--user-data-dir=") + m_profile.path(),
         QStringLiteral("--disable-background-networking"),
         QStringLiteral("--disable-component-update"), QStringLiteral("--no-first-run"),
         QStringLiteral("--disable-sync"), QStringLiteral("--disable-extensions"),
         QStringLiteral("--disable-default-apps"), QStringLiteral("--mute-audio"),
         // No name is looked up: the browser reaches nothing but loopback.
         QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"),
         QStringLiteral("about:blank")});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
      error = "cannot start " + program.toStdString();
      return false;
    }
    // The browser names its endpoint in DevToolsActivePort: the port, then the path.
    const QString portFile = m_profile.filePath(QStringLiteral("DevToolsActivePort"));
    QStringList lines;
    testsupport::WaitForEvents([&] {
      QFile file(portFile);
      if (!file.open(QIODevice::ReadOnly)) return false;
      lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
      return lines.size() >= 2 || m_process.state() == QProcess::NotRunning;
    });
    if (lines.size() < 2) {
      error = "the browser did not open its DevTools endpoint";
      return false;
    }
    QObject::connect(&m_socket, &QWebSocket::textMessageReceived,
                     [this](const QString& text) { OnMessage(text); });
    m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(lines[0], lines[1])));
    if (!testsupport::WaitForEvents(
            [this] { return m_socket.state() == QAbstractSocket::ConnectedState; })) {
      error = "cannot connect to the browser's DevTools endpoint";
      return false;
    }
    const QJsonObject target = Call("Target.createTarget", {{"url", "about:blank"}}, false);
    const QJsonObject attached =
        Call("Target.attachToTarget", {{"targetId", target.value("targetId")}, {"flatten", true}},
             false);
    m_session = attached.value("sessionId").toString();
    if (m_session.isEmpty()) {
      error = "cannot attach to a page of the browser";
      return false;
    }
    for (const char* domain : {"Page.enable", "Runtime.enable", "Network.enable", "Log.enable"}) {
      Call(domain);
    }
    return true;
  }

  void Stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
      Call("Browser.close", {}, false);
      m_socket.close();
    }
    if (!m_process.waitForFinished(5000)) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }

  // Sends a command (to the page, or to the browser) and waits for its answer: its
  // "result", or {"error": ...}.
  QJsonObject Call(const QString& method, const QJsonObject& params = {}, bool toPage = true) {
    const int id = ++m_lastId;
    QJsonObject command{{"id", id}, {"method", method}, {"params", params}};
    if (toPage) command.insert("sessionId", m_session);
    m_socket.sendTextMessage(
        QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
    testsupport::WaitForEvents([&] { return m_answers.count(id) > 0; });
    const auto found = m_answers.find(id);
    if (found == m_answers.end()) return {{"error", QStringLiteral("no answer to ") + method}};
    QJsonObject answer = found->second;
    m_answers.erase(found);
    if (answer.contains("error")) return {{"error", answer.value("error")}};
    return answer.value("result").toObject();
  }

  // Opens `url` and waits until it has loaded.
  bool Navigate(const QString& url) {
    const size_t before = m_events.size();
    Call("Page.navigate", {{"url", url}});
    return testsupport::WaitForEvents([&] {
      for (size_t i = before; i < m_events.size(); ++i) {
        if (m_events[i].value("method").toString() == "Page.loadEventFired") return true;
      }
      return false;
    });
  }

  // The value of a JavaScript expression in the page (promises awaited); nullopt when it
  // threw.
  std::optional<QJsonValue> Evaluate(const QString& expression) {
    const QJsonObject result =
        Call("Runtime.evaluate",
             {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
    if (result.contains("exceptionDetails") || result.contains("error")) return std::nullopt;
    return result.value("result").toObject().value("value");
  }

  // Waits until the expression is true in the page, asking every 10 ms.
  bool WaitFor(const QString& expression, int limitMs = testsupport::kWaitLimitMs) {
    QElapsedTimer waited;
    waited.start();
    while (true) {
      const std::optional<QJsonValue> value = Evaluate(expression);
      if (value && value->toBool()) return true;
      if (waited.elapsed() > limitMs) return false;
      testsupport::WaitForEvents([] { return false; }, 10);
    }
  }

  // A PNG of the page as it is laid out at width x height.
  QByteArray Screenshot(int width, int height) {
    Call("Emulation.setDeviceMetricsOverride",
         {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
    const QJsonObject shot = Call("Page.captureScreenshot", {{"format", "png"}});
    return QByteArray::fromBase64(shot.value("data").toString().toLatin1());
  }

  // What the page said and showed: its console, its exceptions and its text, for the
  // message of a failed check.
  std::string Diagnosis() {
    std::string text = "page console:\n";
    for (const QJsonObject& event : m_events) {
      const QString method = event.value("method").toString();
      const QJsonObject params = event.value("params").toObject();
      if (method == "Log.entryAdded" || method == "Runtime.consoleAPICalled" ||
          method == "Runtime.exceptionThrown") {
        text += QJsonDocument(params).toJson(QJsonDocument::Compact).left(400).toStdString() + "\n";
      }
    }
    const std::optional<QJsonValue> body = Evaluate("document.body ? document.body.innerText : ''");
    return text + "page text:\n" + (body ? body->toString().toStdString() : "(none)");
  }

  // Every event the browser sent ({"method", "params"}), in order.
  const std::vector<QJsonObject>& events() const { return m_events; }

 private:
  void OnMessage(const QString& text) {
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    if (message.contains("id")) {
      m_answers[message.value("id").toInt()] = message;
    } else {
      m_events.push_back(message);
    }
  }

  QTemporaryDir m_profile;
  QProcess m_process;
  QWebSocket m_socket;
  QString m_session;
  int m_lastId = 0;
  std::map<int, QJsonObject> m_answers;
  std::vector<QJsonObject> m_events;
};

}  // namespace mivo::status::testing
