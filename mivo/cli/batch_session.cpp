/*
 * Runs one batch visit to a phone. RunBatchVisit checks the user and password, then builds a
 * Session that joins the link, the terminal UI, timers, file offers and TFTP progress, and runs a
 * Qt event loop until the connect operation reports it has finished. Once logged in,
 * ConnectOperation calls StartWork, which starts the TFTP server and hands the session to the work
 * as its BatchContext. The Router passes link notifications to the work only between that start
 * and End. End records the exit status once and lets the connect operation finish, with or without
 * a logout; Status then turns the connect outcome, the work's status and any signal into the exit
 * code.
 */
#include "cli/batch_session.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <iostream>
#include <optional>

#include "cli/admin_password.h"
#include "cli/exit_codes.h"
#include "link/command_channel.h"
#include "link/error_texts.h"
#include "cli/signal_wait.h"
#include "link/qt/link_session.h"
#include "link/qt/qt_event_loop_dialog.h"
#include "link/qt/qt_pause.h"
#include "link/qt/qt_timers.h"
#include "link/replies.h"
#include "operations/connect_operation.h"
#include "operations/operation_texts.h"

namespace mivo::cli {
namespace {

// The keep-alive pauses wait for the phone; their time is counted apart.
class CountingPause final : public PausePort {
 public:
  // A positive fixedMs replaces every requested length (BatchOptions::pauseMs); 0 keeps each
  // caller's own length.
  explicit CountingPause(int fixedMs) : m_fixedMs(fixedMs) {}
  // The wall time of each pause is measured around the wait and summed, whichever length was used,
  // so the timing line can report it.
  void Pause(int milliseconds) override {
    QElapsedTimer clock;
    clock.start();
    m_pause.Pause(m_fixedMs > 0 ? m_fixedMs : milliseconds);
    m_pausedMs += clock.elapsed();
  }
  qint64 pausedMs() const { return m_pausedMs; }

 private:
  int m_fixedMs;
  link::EventLoopPause m_pause;
  qint64 m_pausedMs = 0;
};

// The same DiskFilePort is handed to the LinkSession through port(), so files the work offers here
// are the ones the link serves.
class DiskOffers final : public operations::FileOfferPort {
 public:
  void Offer(const std::string& name, const std::string& path) override {
    m_files.Offer(name, path);
  }
  void WithdrawAll() override { m_files.WithdrawAll(); }
  link::DiskFilePort& port() { return m_files; }

 private:
  link::DiskFilePort m_files;
};

// Reads transfer progress from the session's TFTP server. Before Attach, or while no server
// exists, it reports Idle, zero blocks, no refusals and the last transfer as complete, so an
// operation polling early sees nothing in progress.
class SessionTftp final : public operations::TftpProgressSource {
 public:
  void Attach(link::LinkSession& session) { m_session = &session; }
  link::TransferKind Kind() const override {
    const link::CTftpServerWnd* server = Server();
    return server != nullptr ? server->Kind() : link::TransferKind::Idle;
  }
  std::uint64_t CurrentBlock() const override {
    const link::CTftpServerWnd* server = Server();
    return server != nullptr ? server->CurrentBlock() : 0;
  }
  std::uint64_t TotalBlocks() const override {
    const link::CTftpServerWnd* server = Server();
    return server != nullptr ? server->TotalBlocks() : 0;
  }
  bool LastTransferComplete() const override {
    const link::CTftpServerWnd* server = Server();
    return server == nullptr || server->LastTransferComplete();
  }
  std::uint64_t RefusedReadRequests() const override {
    const link::CTftpServerWnd* server = Server();
    return server != nullptr ? server->RefusedReadRequests() : 0;
  }
  // Nothing is reset when no server exists; the const Server() helper cannot be reused here
  // because the reset needs a mutable server.
  void ResetTransfer() override {
    if (m_session == nullptr || m_session->tftpServer() == nullptr) return;
    if (link::CTftpServerWnd* server = m_session->tftpServer()->Server()) server->ResetTransfer();
  }

 private:
  const link::CTftpServerWnd* Server() const {
    if (m_session == nullptr) return nullptr;
    const link::LinkSession& session = *m_session;
    return session.tftpServer() != nullptr ? session.tftpServer()->Server() : nullptr;
  }
  link::LinkSession* m_session = nullptr;
};

class Session final : public BatchContext {
 public:
  // The members are built in declaration order: m_link takes the pause, dialog, offers and buffer,
  // and m_connect takes m_link, so each must stay declared before its user. The login counts as
  // Admin only when the user is exactly "admin". RunsInBootCode lets the connect operation start
  // the work in boot code mode too.
  Session(const BatchOptions& options, BatchWork& work, BatchUi& ui)
      : m_options(options),
        m_work(work),
        m_ui(ui),
        m_pause(options.pauseMs),
        m_link({ui, ui, m_pause, m_dialog, m_offers.port(), m_buffer.Bytes(), m_buffer.Hold()},
               options.connect.endpoints),
        m_timers([this](int id) { m_work.OnTimer(id); }),
        m_connect(m_link.channel(), m_link.link(), ui,
                  {options.connect.user == "admin", options.connect.password},
                  options.connect.replyTimeoutMs) {
    m_tftp.Attach(m_link);
    m_ui.Attach(&m_link.link().status(), &m_buffer);
    m_ui.SetWindowOpener([this](int commandId) { m_connect.OnWindowOpened(commandId); });
    m_ui.SetHandler(&m_router);
    // The router needs the session before the event loop can deliver any notification through the
    // handler set just above.
    m_router.session = this;
    m_connect.SetWork([this] { StartWork(); }, work.RunsInBootCode());
  }

  // Runs one visit to its end and returns the exit status; each Session is meant for one Run.
  int Run() {
    QEventLoop loop;
    m_connect.SetOnFinished([&loop] { loop.quit(); });
    // The signal watch lives only for the length of Run, so outside a visit SIGINT and SIGTERM
    // keep their default action.
    std::optional<SignalWatch> watch;
    if (m_options.watchSignals) {
      watch.emplace();
      watch->SetOnSignal([this](int signal) { OnSignal(signal); });
    }
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [this] { m_connect.OnTick(); });
    // The tick drives the connect operation's own timing every kTickMs while the loop runs.
    tick.start(operations::ConnectOperation::kTickMs);
    // A Login result of 0 fails the connect at once. When the outcome has already left kRunning,
    // the loop is not entered, because nothing would be left to quit it.
    if (m_link.Login(m_options.connect.setupUsbLinkAddress) == 0) m_connect.OnConnectFailed();
    if (m_connect.outcome() == operations::ConnectOutcome::kRunning) loop.exec();
    tick.stop();
    // Clearing the handler makes messages still queued by PostToWindows find no handler when they
    // are delivered, so they are dropped.
    m_ui.SetHandler(nullptr);
    m_offers.WithdrawAll();
    return Status();
  }

  qint64 pausedMs() const { return m_pause.pausedMs(); }
  bool answered() const { return m_answered; }
  // The adapter went away: the link is down, as a socket error would say.
  void Abort() { m_link.channel().OnSocketEvent(link::kEventClose, link::wsa::kNetworkDown); }
  const std::string& failure() const { return m_connect.failure(); }
  const operations::PhoneIdentity& identity() const { return m_connect.identity(); }

  link::CAsyncClientWnd& channel() override { return m_link.channel(); }
  link::PhoneLink& link() override { return m_link.link(); }
  BatchUi& ui() override { return m_ui; }
  TimerPort& timers() override { return m_timers; }
  operations::TftpProgressSource& tftp() override { return m_tftp; }
  operations::FileOfferPort& files() override { return m_offers; }
  SettingsBuffer& buffer() override { return m_buffer; }
  PhoneSettings& applicationSettings() override { return m_application; }
  int answerSeconds() const override { return m_options.answerSeconds; }

  // Only the first call counts: a later End, such as one from a signal after the work finished,
  // keeps the first status. Offers are withdrawn before the connect operation ends the work.
  void End(int exitStatus, bool logout) override {
    if (m_ended) return;
    m_ended = true;
    m_status = exitStatus;
    m_offers.WithdrawAll();
    m_connect.EndWork(logout);
  }

  // SIGINT or SIGTERM: before the work, nothing has been asked of the phone yet and the
  // visit ends at once; during it, as the work says (BatchWork::Interrupt).
  void OnSignal(int signal) {
    if (m_ended) return;
    // The first signal during the work returns here when Interrupt answers false. A second one
    // still calls Interrupt, because it is evaluated before `again`, and then ends the visit
    // without a logout. A signal before StartWork ends the visit at once.
    const bool again = ++m_signals > 1;
    if (m_started && !m_work.Interrupt() && !again) return;
    if (!m_started) std::cerr << "mivo-cli: interrupted before the phone was asked anything\n";
    m_interruptedBy = signal;
    End(ExitOfSignal(signal), false);
  }

 private:
  // Routes the link's notifications to the work while it runs.
  struct Router final : BatchHandler {
    Session* session = nullptr;
    // The work hears hooks only after StartWork set m_started and before End; the connect
    // operation hears replies and state changes throughout.
    bool Active() const { return session->m_started && !session->m_ended; }
    void OnPhoneReply(const PhoneReply& line) override {
      session->m_connect.OnPhoneReply(line);
      if (Active()) session->m_work.OnPhoneReply(line);
    }
    void OnTftpEvent(TransferKind kind) override {
      if (Active()) session->m_work.OnTftpEvent(kind);
    }
    void OnLinkStateChanged(link::PhoneLinkState state) override {
      // Any state past Offline and Connecting means a device took the connection; the report's
      // `answered` stays true from then on.
      if (state != link::PhoneLinkState::Offline && state != link::PhoneLinkState::Connecting) {
        session->m_answered = true;
      }
      // The work sees the new state before the connect operation reacts to it.
      if (Active()) session->m_work.OnLinkStateChanged(state);
      session->m_connect.OnLinkStateChanged(state);
    }
    void OnTimer(int id) override {
      if (Active()) session->m_work.OnTimer(id);
    }
    void OnPosted(int commandId, int message) override {
      if (Active()) session->m_work.OnPosted(commandId, message);
    }
  };

  // Called by the connect operation once the login is done. When the TFTP server fails, m_started
  // stays false, so the router never wakes the work and the visit ends logged out as not
  // connected.
  void StartWork() {
    // The phone reads and writes its files through the TFTP server: it runs from here
    // on, also in boot code mode, where only a firmware upload is possible.
    if (!m_link.StartTftpServer()) {
      End(kExitNotConnected, true);
      return;
    }
    m_started = true;
    m_work.Start(*this);
  }

  // A signal that ended the visit wins over everything else. kDone without any End means the
  // connect operation finished without the work ending it, which is reported as not connected.
  int Status() const {
    if (m_interruptedBy != 0) return ExitOfSignal(m_interruptedBy);
    switch (m_connect.outcome()) {
      case operations::ConnectOutcome::kDone:
        return m_ended ? m_status : kExitNotConnected;
      case operations::ConnectOutcome::kLoginRefused:
        return kExitLoginRefused;
      case operations::ConnectOutcome::kBootCode:
        return kExitBootCode;
      case operations::ConnectOutcome::kFailed:
      case operations::ConnectOutcome::kRunning:
        break;
    }
    // The link was lost. A work that had ended keeps its status: the phone confirmed the
    // operation before it closed (a phone reboots after its firmware was written).
    return m_ended ? m_status : kExitNotConnected;
  }

  const BatchOptions& m_options;
  BatchWork& m_work;
  BatchUi& m_ui;
  CountingPause m_pause;
  link::EventLoopConnectingDialog m_dialog;
  DiskOffers m_offers;
  SettingsBuffer m_buffer;
  PhoneSettings m_application;
  link::LinkSession m_link;
  link::QtTimerPort m_timers;
  SessionTftp m_tftp;
  operations::ConnectOperation m_connect;
  Router m_router;
  bool m_started = false;
  bool m_ended = false;
  bool m_answered = false;
  int m_status = kExitOk;
  int m_signals = 0;
  int m_interruptedBy = 0;  // the signal that ended the visit; 0 for none
};

}  // namespace

// Every check that needs no phone comes first: the user must be admin or user, a user password
// must hold no control character, and an Admin password is checked by CheckAdminPassword. Only
// then is a session built.
int RunBatchVisit(const BatchOptions& options, BatchWork& work, BatchUi& ui, std::ostream& err,
                  BatchVisitReport& report, BatchAbort* abort) {
  if (options.connect.user != "admin" && options.connect.user != "user") {
    err << "--user must be admin or user" << std::endl;
    return kExitUsage;
  }
  if (options.connect.user == "user" && link::HasControlCharacter(options.connect.password)) {
    err << "mivo-cli: " << operations::texts::kPasswordHasControlCharacter << std::endl;
    return kExitUsage;
  }
  if (options.connect.user == "admin") {
    if (const int status = CheckAdminPassword(options.connect.password, ui); status != kExitOk) {
      return status;
    }
  }
  QElapsedTimer clock;
  clock.start();
  Session session(options, work, ui);
  // The abort callback refers to the local session, so it is installed only for the length of Run
  // and cleared before the session is destroyed.
  if (abort != nullptr) abort->Set([&session] { session.Abort(); });
  const int status = session.Run();
  if (abort != nullptr) abort->Set(nullptr);
  // The report is filled even when the visit failed; identity and failure are whatever the connect
  // operation reached.
  report.identity = session.identity();
  report.failure = session.failure();
  report.answered = session.answered();
  if (!session.failure().empty()) err << "mivo-cli: " << session.failure() << std::endl;
  if (options.timing) {
    err << "mivo-cli: timing: " << clock.elapsed() << " ms in all, " << session.pausedMs()
        << " ms in keep-alive pauses" << std::endl;
  }
  return status;
}

// The same visit without an abort hook, copying only the identity out of the report.
int RunBatch(const BatchOptions& options, BatchWork& work, BatchUi& ui, std::ostream& err,
             operations::PhoneIdentity* identity) {
  BatchVisitReport report;
  const int status = RunBatchVisit(options, work, ui, err, report);
  if (identity != nullptr) *identity = report.identity;
  return status;
}

}  // namespace mivo::cli
