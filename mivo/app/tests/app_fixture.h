#pragma once

#include <QApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <filesystem>
#include <memory>

#include "app/automatic_import.h"
#include "app/child_frame.h"
#include "app/client_frame.h"
#include "app/commands.h"
#include "app/main_frame.h"
#include "app/mivo_app.h"
#include "app/mivo_form_view.h"
#include "scripted_dialogs.h"
#include "testsupport/child_process.h"
#include "testsupport/temp_folder.h"

namespace mivo::app::testing {

using testsupport::TempFolder;

// Delivers what is posted, closed windows' deletion included.
inline void Settle() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A loopback port that nothing listens on: a connect to it is refused at once.
inline std::uint16_t ClosedLoopbackPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  const auto port = server.serverPort();
  server.close();
  return port;
}

// Test programs run side by side: each keeps the program's settings (recent files, geometry,
// the safe changes' switches) in a folder of its own, so that one clearing or switching them
// off never changes what another finds.
inline void UseSettingsOfThisProcess() {
  static const TempFolder folder;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdString(folder.path().string()));
}

// The program as a test runs it: its own admin store and program folder in a temp folder,
// a phone address on loopback (by default a closed port, so the start-up's Login is
// refused at once), the start-up sequence run to its end.
class AppFixture {
 public:
  explicit AppFixture(std::uint16_t phonePort = ClosedLoopbackPort(), std::string adminStore = {},
                      QStringList files = {}, std::uint16_t tftpPort = 0) {
    QStandardPaths::setTestModeEnabled(true);
    UseSettingsOfThisProcess();
    QSettings().clear();  // no recent files, no remembered geometry
    // The history of the test's own, never the user's.
    qputenv("MIVO_STATE_DIR", QByteArray::fromStdString((folder / "state").string()));
    AppOptions options;
    options.endpoints.phoneAddress = "127.0.0.1";
    options.endpoints.phonePort = phonePort;
    options.endpoints.tftpPort = tftpPort;
    options.endpoints.addressOverridden = true;
    options.adminStorePath = adminStore.empty() ? (folder / "admin-password").string() : adminStore;
    options.programPath = (folder / "mivo").string();
    options.runStartupSequence = false;
    options.files = std::move(files);
    app = std::make_unique<CMivoApp>(std::move(options), dialogs);
    app->InitInstance();
  }

  // Runs the start-up sequence as the posted command does; true when it finished.
  bool Startup() {
    Frame().OnStartup();
    return Frame().StartupDone() == 1;
  }

  CMainFrame& Frame() const { return *app->MainFrame(); }
  QAction* Action(int id) const { return Frame().Action(id); }
  CMivoFormView* Active() const { return Frame().ActiveView(); }
  CChildFrame* FrameOf(int command) const {
    CMivoFormView* view = app->Document().FindView(command);
    return view != nullptr ? view->Frame() : nullptr;
  }
  int Count(int command) const {
    int count = 0;
    for (const CMivoFormView* view : app->Document().Views()) count += view->CommandId() == command;
    return count;
  }

  TempFolder folder;
  ScriptedDialogs dialogs;
  std::unique_ptr<CMivoApp> app;
};

}  // namespace mivo::app::testing
