/*
 * Builds the phone link session, wiring the transport's socket events and the timers' ticks to the
 * command channel through lambdas that hold the session pointer. It starts and stops the TFTP
 * server. A server stopped from inside one of its own calls is kept in m_retired, and a zero-delay
 * timer erases it once the event loop is reached again. Login hands the session's channel, link
 * and endpoints to RunLoginCommand.
 */
#include "link/qt/link_session.h"

#include <QTimer>

#include "link/link_texts.h"
#include "link/login_command.h"
#include "link/qt/local_address.h"

namespace mivo::link {

// m_channel is built after m_link, m_transport, m_timers and m_reporter because it is declared
// after them, so the references it takes already point at built objects.
LinkSession::LinkSession(LinkSessionPorts ports, LinkEndpoints endpoints)
    : m_ports(ports),
      m_endpoints(std::move(endpoints)),
      m_reporter(ports.ui),
      m_link(ports.windows, ports.ui),
      // Events reach the channel through the event loop only, after construction.
      m_transport([this](int event, int error) { m_channel.OnSocketEvent(event, error); }),
      m_timers([this](int id) { m_channel.OnTimer(id); }),
      m_channel(m_link, {m_transport, m_timers, ports.pause, ports.ui, ports.connectingDialog,
                         ports.windows, *this, m_reporter}) {
  // Set before any Open or Connect, so the first connection already leaves through the named
  // interface.
  m_transport.SetInterface(m_endpoints.interfaceName);
}

LinkSession::~LinkSession() {
  // Reset explicitly so the running server goes before the retired ones; implicit destruction
  // would clear m_retired first.
  m_tftp.reset();
  m_retired.clear();
}

bool LinkSession::StartTftpServer() {
  // Leaves m_tftp empty, so at most one server is ever held there.
  StopTftpServer();
  auto server =
      std::make_unique<QtTftpServer>(m_ports.ui, m_ports.windows, m_reporter, m_ports.files,
                                     m_ports.settingsBuffer, m_ports.settingsHold);
  // Served on the address of the phone link only: the connection's own end, or the
  // address that reaches the phone.
  QHostAddress local(m_transport.LocalAddress());
  // With no TCP connection the address text is empty and the QHostAddress null, so the route
  // towards the phone is asked instead.
  if (local.isNull()) {
    local = LocalAddressTowards(m_endpoints.phoneAddress, m_endpoints.interfaceName);
  }
  if (local.isNull()) local = QHostAddress(QHostAddress::AnyIPv4);
  const int error = server->Create(local, m_endpoints.tftpPort, m_endpoints.phoneAddress,
                                   m_endpoints.interfaceName);
  // The new server is dropped here; m_tftp stays empty because StopTftpServer already cleared it.
  if (error != 0) {
    m_reporter.ReportSocketError(texts::kTftpCreateFailed, error);
    return false;
  }
  m_tftp = std::move(server);
  return true;
}

void LinkSession::StopTftpServer() {
  if (!m_tftp) return;
  // Moved out first, so tftpServer() is already null while Shutdown or the destructor runs.
  std::unique_ptr<QtTftpServer> server = std::move(m_tftp);
  if (!server->InCallback()) return;  // destroyed here
  server->Shutdown();
  // Destroyed once its last call has returned to the event loop.
  server->SetOnCallbacksDone(
      [this] { QTimer::singleShot(0, this, [this] { ReapRetiredServers(); }); });
  m_retired.push_back(std::move(server));
}

void LinkSession::ReapRetiredServers() {
  // Servers still inside a call stay for a later reap, started by their own callbacks-done notice.
  std::erase_if(m_retired,
                [](const std::unique_ptr<QtTftpServer>& server) { return !server->InCallback(); });
}

int LinkSession::Login(const std::function<int()>& setupUsbLinkAddress) {
  std::function<int()> setup;
  // An overridden phone address passes an empty function, which skips the USB link address setup.
  if (!m_endpoints.addressOverridden) setup = setupUsbLinkAddress;
  return RunLoginCommand(m_channel, m_link, m_ports.ui, m_endpoints.phoneAddress,
                         m_endpoints.phonePort, setup);
}

}  // namespace mivo::link
