#include "cli/tftp_serve.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <vector>

#include "cli/signal_wait.h"
#include "link/console_link_ui.h"
#include "link/link_texts.h"
#include "link/posix/posix_tftp_server.h"
#include "link/qt/local_address.h"
#include "link/qt/qt_tftp_server.h"

namespace mivo::cli {

using namespace mivo::link;  // NOLINT: the link's TFTP types throughout
namespace {

// A served file read 64 KiB at a time: one read for 128 blocks instead of one per block.
// A block outside the buffer (a retransmission after a refill) is read again from disk.
class ReadAheadFile final : public TftpReadFile {
 public:
  explicit ReadAheadFile(std::unique_ptr<TftpReadFile> file)
      : m_file(std::move(file)), m_buffer(kReadAhead) {}

  std::uint64_t Size() const override { return m_file->Size(); }

  std::int64_t ReadAt(std::uint64_t offset, std::span<char> out) override {
    const bool inBuffer = offset >= m_start && offset - m_start <= m_length;
    const bool coversRequest = inBuffer && (offset - m_start + out.size() <= m_length || m_atEnd);
    if (!coversRequest) {
      const std::int64_t got = m_file->ReadAt(offset, m_buffer);
      if (got < 0) {
        m_length = 0;
        m_atEnd = false;
        return -1;
      }
      m_start = offset;
      m_length = static_cast<std::uint64_t>(got);
      m_atEnd = m_length < m_buffer.size();
    }
    const std::uint64_t at = offset - m_start;
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), m_length - at));
    std::memcpy(out.data(), m_buffer.data() + at, count);
    return static_cast<std::int64_t>(count);
  }

 private:
  static constexpr std::size_t kReadAhead = 64 * 1024;

  std::unique_ptr<TftpReadFile> m_file;
  std::vector<char> m_buffer;
  std::uint64_t m_start = 0;
  std::uint64_t m_length = 0;
  bool m_atEnd = false;
};

class ReadAheadFilePort final : public TftpFilePort {
 public:
  explicit ReadAheadFilePort(const std::vector<std::string>& offered) {
    for (const std::string& path : offered) m_disk.Offer(path);
  }
  bool IsOffered(const std::string& name) const override { return m_disk.IsOffered(name); }
  std::unique_ptr<TftpReadFile> OpenForReading(const std::string& name) override {
    std::unique_ptr<TftpReadFile> file = m_disk.OpenForReading(name);
    if (!file) return nullptr;
    return std::make_unique<ReadAheadFile>(std::move(file));
  }

 private:
  DiskFilePort m_disk;
};

// Writes the received settings file once a receive has ended complete.
class ServeFrame final : public WindowPort {
 public:
  ServeFrame(const TftpServerOptions& options, std::ostream& out)
      : m_options(options), m_out(out) {}

  void Attach(const CTftpServerWnd* server) { m_server = server; }

  bool ViewListExists() const override { return true; }
  void PostToWindows(int, int) override {}
  void OpenOrActivateWindow(int) override {}
  int ActiveWindowCommand() const override { return 0; }
  void RedrawStatusBar() override {}
  void RefreshCurrentSettingsWindow() override {}

  void NotifyAllViews(UpdateHint hint, const HintArgument& argument) override {
    const auto* kind = std::get_if<TransferKind>(&argument);
    if (hint != UpdateHint::kTftpEvent || kind == nullptr) return;
    if (*kind != TransferKind::Idle) {
      m_kind = *kind;
      return;
    }
    const bool complete = m_server != nullptr && m_server->LastTransferComplete();
    const bool received = m_kind == TransferKind::ReceiveSettings;
    if (received && complete) WriteReceived();
    if (!received && complete) m_out << "sent" << std::endl;
    m_kind = TransferKind::Idle;
  }

  bool writeFailed() const { return m_writeFailed; }

 private:
  void WriteReceived() {
    const std::size_t length = ::strnlen(m_options.settings.data(), m_options.settings.size());
    if (!m_options.receivePath.empty()) {
      std::ofstream file(m_options.receivePath, std::ios::binary | std::ios::trunc);
      file.write(m_options.settings.data(), static_cast<std::streamsize>(length));
      if (!file) {
        m_writeFailed = true;
        m_out << "cannot write " << m_options.receivePath << std::endl;
        return;
      }
    }
    m_out << "received " << length << " bytes" << std::endl;
  }

  const TftpServerOptions& m_options;
  std::ostream& m_out;
  const CTftpServerWnd* m_server = nullptr;
  TransferKind m_kind = TransferKind::Idle;
  bool m_writeFailed = false;
};

std::atomic<bool> g_stopRequested = false;  // lock-free, so a signal handler may set it
static_assert(std::atomic<bool>::is_always_lock_free);

void OnStopSignal(int) { g_stopRequested = true; }

// While it lives, SIGINT and SIGTERM set g_stopRequested; they also end the server's wait
// when they land on its thread. Owns the process's handlers of both signals (mivo-cli's
// main thread only).
class StopSignals {
 public:
  StopSignals() {
    g_stopRequested = false;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &m_previousInt);
    ::sigaction(SIGTERM, &action, &m_previousTerm);
  }
  ~StopSignals() {
    ::sigaction(SIGINT, &m_previousInt, nullptr);
    ::sigaction(SIGTERM, &m_previousTerm, nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  const std::atomic<bool>& Requested() const { return g_stopRequested; }

 private:
  struct sigaction m_previousInt {};
  struct sigaction m_previousTerm {};
};

// Binds the server and tells how to reach it; false (after the report) when it cannot.
template <typename Server, typename Address>
bool Listen(Server& server, const Address& address, const TftpServerOptions& options,
            ServeFrame& frame, SocketErrorReporter& reporter, std::ostream& out) {
  const int error = server.Create(address, options.port, options.peer);
  if (error != 0) {
    reporter.ReportSocketError(texts::kTftpCreateFailed, error);
    return false;
  }
  frame.Attach(server.Server());
  out << "listening on " << server.LocalPort() << std::endl;
  return true;
}

}  // namespace

int ServeTftp(const TftpServerOptions& options, std::ostream& out, std::ostream& err) {
  ConsoleLinkUi ui(err);
  SocketErrorReporter reporter(ui);
  ServeFrame frame(options, out);
  ReadAheadFilePort files(options.files);
  const BufferHold unheld;  // nothing else reads the buffer of a server alone
  // Listens on the address that reaches the peer only.
  QHostAddress local = LocalAddressTowards(options.peer);
  if (local.isNull()) local = QHostAddress(QHostAddress::AnyIPv4);
  if (options.qtEventLoop) {
    QtTftpServer server(ui, frame, reporter, files, options.settings, unheld);
    if (!Listen(server, local, options, frame, reporter, out)) return 4;
    RunUntilInterrupted();
  } else {
    // Handled before "listening" is printed, so that a signal sent upon it is not fatal.
    const StopSignals stop;
    PosixTftpServer server(ui, frame, reporter, files, options.settings, unheld);
    if (!Listen(server, local.toString().toStdString(), options, frame, reporter, out)) return 4;
    server.Serve(stop.Requested());
  }
  return frame.writeFailed() ? 3 : 0;
}

}  // namespace mivo::cli
