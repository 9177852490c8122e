/*
 * Runs one connect headlessly and maps its outcome to a mivo-cli exit status. A LinkSession built
 * on console and event-loop ports carries the link, and a ConnectOperation drives the connect,
 * mode query, login and logout over it. OperationWindows forwards the link's notifications into
 * that operation, and Attach ties them together. A QEventLoop then spins until the operation
 * reports it finished, while a QTimer calls OnTick every kTickMs. Afterwards the failure text, the
 * identity and the outcome's status are read from the operation.
 */
#include "cli/connect_session.h"

#include <QEventLoop>
#include <QTimer>

#include "cli/exit_codes.h"
#include "link/console_link_ui.h"
#include "link/qt/link_session.h"
#include "link/qt/qt_event_loop_dialog.h"
#include "link/qt/qt_pause.h"
#include "link/replies.h"
#include "operations/connect_operation.h"
#include "operations/operation_texts.h"
#include "settings/settings_buffer.h"
#include "text/terminal.h"

namespace mivo::cli {
namespace {

// The windows of a headless session: the link's notifications go to the operation.
class OperationWindows final : public WindowPort {
 public:
  void Attach(operations::ConnectOperation& operation, link::PhoneLink& link) {
    m_operation = &operation;
    m_link = &link;
  }

  bool ViewListExists() const override { return true; }
  // Notifications that arrive before Attach, and every TFTP event, are dropped. The rest go to the
  // operation together with the link's current state.
  void NotifyAllViews(UpdateHint hint, const HintArgument& argument) override {
    if (m_operation == nullptr || hint == UpdateHint::kTftpEvent) return;
    operations::DispatchHint(*m_operation, hint, argument, m_link->GetLinkState());
  }
  void PostToWindows(int, int) override {}
  void OpenOrActivateWindow(int commandId) override {
    if (m_operation != nullptr) m_operation->OnWindowOpened(commandId);
  }
  int ActiveWindowCommand() const override { return 0; }
  void RedrawStatusBar() override {}
  void RefreshCurrentSettingsWindow() override {}

 private:
  operations::ConnectOperation* m_operation = nullptr;
  link::PhoneLink* m_link = nullptr;
};

// kRunning falls through with kFailed: an operation that never reached an end counts as not
// connected (4), the same as one that failed.
int ExitStatusOf(operations::ConnectOutcome outcome) {
  switch (outcome) {
    case operations::ConnectOutcome::kDone:
      return kExitOk;
    case operations::ConnectOutcome::kLoginRefused:
      return kExitLoginRefused;
    case operations::ConnectOutcome::kBootCode:
      return kExitBootCode;
    case operations::ConnectOutcome::kFailed:
    case operations::ConnectOutcome::kRunning:
      break;
  }
  return kExitNotConnected;
}

}  // namespace

int ConnectToPhone(const PhoneLogin& options, std::ostream& out, std::ostream& err,
                   operations::PhoneIdentity* identity) {
  // Any user name other than admin or user ends here with the usage status, before any link object
  // is built.
  if (options.user != "admin" && options.user != "user") {
    err << "--user must be admin or user" << std::endl;
    return kExitUsage;
  }
  // Only the user account sends the given password, so only then is it checked for control
  // characters. Admin logs in with the phone's own password.
  if (options.user == "user" && link::HasControlCharacter(options.password)) {
    err << operations::texts::kPasswordHasControlCharacter << std::endl;
    return kExitUsage;
  }
  link::ConsoleLinkUi ui(err);
  OperationWindows windows;
  link::EventLoopPause pause;
  link::EventLoopConnectingDialog dialog;
  link::DiskFilePort files;
  SettingsBuffer buffer;
  link::LinkSession session({ui, windows, pause, dialog, files, buffer.Bytes(), buffer.Hold()},
                            options.endpoints);
  operations::ConnectOperation operation(session.channel(), session.link(), ui,
                                         {options.user == "admin", options.password},
                                         options.replyTimeoutMs);
  // Attach comes only once both the session and the operation exist. Until then OperationWindows
  // drops notifications.
  windows.Attach(operation, session.link());

  QEventLoop loop;
  // Quitting the loop on finish is what lets exec below return.
  operation.SetOnFinished([&loop] { loop.quit(); });
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&operation] { operation.OnTick(); });
  tick.start(operations::ConnectOperation::kTickMs);
  // A Login result of 0 fails the operation at once. The loop is entered only while the outcome is
  // still kRunning, so it never starts with nothing left to end it.
  if (session.Login(options.setupUsbLinkAddress) == 0) operation.OnConnectFailed();
  if (operation.outcome() == operations::ConnectOutcome::kRunning) loop.exec();
  tick.stop();

  // The failure text is printed whatever the outcome. MAC and versions are printed only after
  // kDone.
  if (!operation.failure().empty()) err << operation.failure() << std::endl;
  if (operation.outcome() == operations::ConnectOutcome::kDone) {
    const operations::PhoneIdentity& phone = operation.identity();
    if (identity != nullptr) *identity = phone;
    // The phone's own texts (Latin-1), so escaped like every peer text.
    out << "MAC address: " << text::EscapeLatin1ForTerminal(phone.mac) << "\n"
        << "Firmware version: " << text::EscapeLatin1ForTerminal(phone.firmware) << "\n"
        << "BSP version: " << text::EscapeLatin1ForTerminal(phone.bsp) << "\n"
        << "Boot version: " << text::EscapeLatin1ForTerminal(phone.boot) << std::endl;
  }
  return ExitStatusOf(operation.outcome());
}

}  // namespace mivo::cli
