// The main frame's commands (each one's handler and enabling rules, registered once), the
// child window opener and the start-up sequence.

#include <QAction>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

#include "app/about_dialog.h"
#include "app/app_services.h"
#include "app/app_texts.h"
#include "app/automatic_import.h"
#include "app/change_admin_password_dialog.h"
#include "app/child_frame.h"
#include "app/client_frame.h"
#include "app/command_icons.h"
#include "app/commands.h"
#include "app/factory_reset_command.h"
#include "app/list_ctrl_save.h"
#include "app/main_frame.h"
#include "app/mivo_doc.h"
#include "app/mivo_form_view.h"
#include "app/phone_preference.h"
#include "app/safe_changes_options.h"
#include "app/upload_image_view.h"
#include "app/view_registry.h"
#include "app/wizard_command.h"
#include "link/phone_link_status.h"
#include "operations/log_history.h"
#include "settings/settings_messages.h"

namespace mivo::app {

namespace {

// What Cut, Copy and Paste may do in the active window: a preference window's fields
// after start-up, the Login window's password field (paste only) and the Upload Firmware
// Image window's path field as its selection and the clipboard allow.
CUploadImage::EditState ActiveEditState(const CMivoFormView* active, bool document) {
  // The Upload Firmware Image window answers from its own path field, whatever the document and
  // login rules would give.
  if (const auto* upload = qobject_cast<const CUploadImage*>(active)) {
    return upload->PathEditState();
  }
  // With no active window this is false, and both rules follow `document` alone; the Login window
  // gains paste but never cut or copy.
  const bool login = active != nullptr && active->CommandId() == kCommandLogin;
  return {.cutCopy = document, .paste = document || login};
}

}  // namespace

// Each entry gives a command id, its handler and, optionally, an enabled rule; the View toggles
// also pass a rule that reports whether their window or bar is shown. The handlers look up the
// active window when they run, not when they are registered.
void CMainFrame::RegisterCommands() {
  using Rule = CommandRegistry::Rule;
  const Rule always;
  const Rule document = [this] { return DocumentActive(); };
  // Wraps a member function of the form view into a handler that calls it on whichever window is
  // active when the command runs; it does nothing when none is active.
  const auto onActiveView = [this](void (CMivoFormView::*operation)()) {
    return [this, operation] {
      if (CMivoFormView* active = ActiveView()) (active->*operation)();
    };
  };
  // Like onActiveView, but for any callable taking the active preference document; it does nothing
  // when the active window is not one.
  const auto onActiveDocument = [this](auto operation) {
    return [this, operation] {
      if (CPhonePreference* active = m_app.ActiveDocument()) operation(*active);
    };
  };
  // Both rules compute the edit state afresh each time they are asked, so they follow the active
  // window and its selection.
  const Rule cutCopy = [this] { return ActiveEditState(ActiveView(), DocumentActive()).cutCopy; };
  const Rule paste = [this] { return ActiveEditState(ActiveView(), DocumentActive()).paste; };
  const auto toggleWindow = [this](int id) { return [this, id] { ToggleWindow(id); }; };
  const auto windowShown = [this](int id) { return [this, id] { return WindowShown(id); }; };
  // After flipping the bar, the command UI is refreshed so the menu's shown state follows at once.
  const auto toggleBar = [this](QWidget* bar) {
    return [this, bar] {
      bar->setVisible(!bar->isVisible());
      UpdateCommandUi();
    };
  };
  // isVisibleTo asks whether the bar would show with the frame, so the answer holds while the main
  // window itself is hidden or minimised.
  const auto barShown = [this](const QWidget* bar) {
    return [this, bar] { return bar->isVisibleTo(this); };
  };
  const Rule online = [this] { return m_app.LinkState() == link::PhoneLinkState::Online; };

  // A command without an enabled rule is always enabled: Change Admin Password, Upload
  // Firmware Image and Reset To Factory Default check the phone when they run.
  // File
  m_commands.Register(kCommandFileNew, [this] { m_app.OnFileNew(); });
  m_commands.Register(kCommandFileOpen, [this] { m_app.OnFileOpen(); });
  m_commands.Register(kCommandFileSave,
                      onActiveDocument([](CPhonePreference& active) { active.Save(true); }),
                      document);
  m_commands.Register(kCommandFileSaveAs,
                      onActiveDocument([](CPhonePreference& active) { active.SaveAs(); }),
                      document);
  m_commands.Register(kCommandAppExit, [this] { close(); });
  // Edit
  m_commands.Register(kCommandEditCut, onActiveView(&CMivoFormView::OnEditCut), cutCopy);
  m_commands.Register(kCommandEditCopy, onActiveView(&CMivoFormView::OnEditCopy), cutCopy);
  m_commands.Register(kCommandEditPaste, onActiveView(&CMivoFormView::OnEditPaste), paste);
  m_commands.Register(kCommandEditUndo, onActiveView(&CMivoFormView::OnEditUndo));
  m_commands.Register(kCommandWizard, [this] { RunConfigWizard(m_app); });
  m_commands.Register(kCommandChangeAdminPassword, [this] { OnChangeAdminPassword(m_app); });
  m_commands.Register(kCommandSafeChangesOptions, [this] { EditSafeChangesOptions(this); });
  // View
  for (const int id : {kCommandCurrentSettings, kCommandLogHistory, kCommandPhoneHistory}) {
    m_commands.Register(id, toggleWindow(id), always, windowShown(id));
  }
  m_commands.Register(kCommandViewToolbar, toggleBar(m_toolBar), always, barShown(m_toolBar));
  m_commands.Register(kCommandViewStatusBar, toggleBar(statusBar()), always, barShown(statusBar()));
  // Connection
  m_commands.Register(
      kCommandLogin, [this] { m_app.RunLoginCommand(); },
      [this] { return link::IsLoginEnabled(m_app.LinkState()); });
  // Logout opens a window of its own under the default id; a second Logout finds and raises that
  // window instead of making another.
  m_commands.Register(
      kCommandLogout, [this] { OpenWindow(CMivoObjectID::Window(), kCommandLogout); },
      [this] { return link::IsLogoutEnabled(m_app.LinkState()); });
  m_commands.Register(kCommandUploadFirmware, [this] { OnUploadFirmware(); });
  m_commands.Register(kCommandResetFactory, [this] { OnResetToFactoryDefault(m_app); });
  // Compare needs both rules at once; the lambda holds copies of the two, since the locals end
  // with this function.
  m_commands.Register(kCommandCompareWithPhone,
                      onActiveDocument([](CPhonePreference& active) { active.RunCompare(); }),
                      [document, online] { return document() && online(); });
  // Window, Help and the panes of the keyboard
  m_commands.Register(kCommandWindowCascade, [this] { m_client->cascadeSubWindows(); });
  m_commands.Register(kCommandWindowTile, [this] { m_client->tileSubWindows(); });
  m_commands.Register(kCommandNextPane, [this] { m_client->activateNextSubWindow(); });
  m_commands.Register(kCommandPreviousPane, [this] { m_client->activatePreviousSubWindow(); });
  m_commands.Register(kCommandAppAbout, [this] { OnAbout(); });
}

void CMainFrame::ExecuteCommand(int commandId) { m_commands.Execute(commandId); }

// False until the start-up sequence has finished, so File Save, Save As and Compare stay disabled
// during it even with a preference window active.
bool CMainFrame::DocumentActive() const {
  const CMivoFormView* active = ActiveView();
  return m_startupDone != 0 && active != nullptr && active->CommandId() == kCommandPhonePreference;
}

// A minimised window still counts as shown; only a hidden or absent one does not.
bool CMainFrame::WindowShown(int commandId) const {
  const CMivoFormView* view = m_app.Document().FindView(commandId);
  const CChildFrame* frame = view != nullptr ? view->Frame() : nullptr;
  return frame != nullptr && !frame->isHidden();
}

// An existing window with the same command and id is restored, raised and returned. Otherwise the
// registry must know both a frame and a view factory for the pair; when either is missing, a
// message box names the command and nullptr is returned.
CMivoFormView* CMainFrame::OpenWindow(const CMivoObjectID& id, int commandId) {
  for (QMdiSubWindow* window : m_client->subWindowList()) {
    auto* frame = qobject_cast<CChildFrame*>(window);
    if (frame == nullptr) continue;
    CMivoFormView* view = frame->View();
    // Both must match: the same id under another command is a different window.
    if (view->CommandId() != commandId || !(view->Id() == id)) continue;
    if (frame->isMinimized())
      frame->showNormal();
    else if (frame->isHidden())
      frame->show();
    m_client->setActiveSubWindow(frame);
    UpdateCommandUi();
    return view;
  }
  // Checked before the view factory is looked up, so a missing frame gets its own message.
  if (!m_app.Registry().HasFrame(commandId, id)) {
    m_app.Messages().MessageBox(messages::Format(texts::kNoFrame, commandId), "",
                                MessageIcon::kNone);
    return nullptr;
  }
  const ViewRegistry::ViewFactory* create = m_app.Registry().FindView(commandId, id);
  if (create == nullptr) {
    m_app.Messages().MessageBox(messages::Format(texts::kNoView, id.path.c_str(), commandId), "",
                                MessageIcon::kNone);
    return nullptr;
  }
  // The factory makes the view; the new child frame is built around it and added to the area.
  CMivoFormView* view = (*create)(m_app, id);
  auto* frame = new CChildFrame(view);
  frame->setWindowIcon(ProgramIcon());
  m_client->addSubWindow(frame);
  // As large as the view asks, never larger than the area it lives in.
  const QSize wanted = frame->sizeHint().expandedTo(view->sizeHint());
  // Example: frame hint 400x300 and view hint 420x300 give 420x300; in a 380x500 viewport the
  // window becomes 380x300.
  frame->resize(wanted.boundedTo(m_client->viewport()->size()));
  // Hidden windows opened for the automatic import are minimised first, then hidden, and skip the
  // placement and activation below.
  if (m_app.AutoImport().Flag() != 0) {
    // Opened for the automatic import: hidden, and closed without a question.
    frame->SetPromptOnClose(false);
    frame->showMinimized();
    frame->hide();
  } else if (commandId == kCommandLogHistory) {
    frame->showMinimized();
  } else {
    frame->show();
    // Shown, with its fonts in place, the window knows its smallest size: never less.
    const QSize room = m_client->viewport()->size();
    // Example: a 300x150 window whose minimum hint is 320x200 grows to 320x200, unless the
    // viewport is smaller.
    frame->resize(frame->size().expandedTo(frame->minimumSizeHint()).boundedTo(room));
    // The area places a new window by its own rule; pulled back so that the whole window,
    // its buttons included, is in sight.
    frame->move(std::clamp(frame->x(), 0, std::max(0, room.width() - frame->width())),
                std::clamp(frame->y(), 0, std::max(0, room.height() - frame->height())));
    // Cascading comes after the clamp, so it starts from the window's clamped place.
    if (commandId == kCommandPhonePreference) PlaceCascaded(*frame);
    m_client->setActiveSubWindow(frame);
  }
  // Every new window gets its initial update once it is placed, whether it was shown, minimised or
  // hidden.
  view->OnUpdate(UpdateHint::kInitialUpdate, std::monostate{});
  UpdateCommandUi();
  return view;
}

// The last match in creation order is the newest visible, unminimised preference window other than
// this one; the new one goes one title bar height right and down from it. With no such window the
// frame keeps the place it already has.
void CMainFrame::PlaceCascaded(CChildFrame& frame) {
  const CChildFrame* newest = nullptr;
  for (QMdiSubWindow* window : m_client->subWindowList(QMdiArea::CreationOrder)) {
    const auto* other = qobject_cast<CChildFrame*>(window);
    if (other != nullptr && other != &frame && other->isVisible() && !other->isMinimized() &&
        other->View()->CommandId() == kCommandPhonePreference) {
      newest = other;
    }
  }
  if (newest == nullptr) return;
  QStyleOptionTitleBar title;
  title.initFrom(&frame);
  const int step = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, &title, &frame);
  // A maximised neighbour counts as sitting at the top left corner.
  QPoint place = newest->isMaximized() ? QPoint() : newest->pos();
  place += QPoint(step, step);
  const QSize room = m_client->viewport()->size();
  // Example: viewport 800x600, place (620, 40), frame 300x200 gives 180x560 bounded to 180x200,
  // which differs from the frame's size. With a smallest size of 150x100 the frame becomes
  // 180x200; with a smallest width of 200 it keeps 300x200 and moves to (0, 0).
  const QSize fits = (room - QSize(place.x(), place.y())).boundedTo(frame.size());
  if (fits != frame.size()) {
    // A cascade that reaches the area's edge shrinks its windows down to their smallest
    // size, then starts again at the top left corner.
    const QSize smallest = frame.minimumSizeHint().boundedTo(frame.size());
    if (fits.width() < smallest.width() || fits.height() < smallest.height()) {
      place = QPoint();
    } else {
      frame.resize(fits);
    }
  }
  frame.move(place);
}

// With no such window it opens one. A window that is shown, even minimised, is hidden; a hidden
// one is shown again, restored to normal when it was minimised, and made active.
void CMainFrame::ToggleWindow(int commandId) {
  CMivoFormView* view = m_app.Document().FindView(commandId);
  CChildFrame* frame = view != nullptr ? view->Frame() : nullptr;
  if (frame == nullptr) {
    OpenWindow(CMivoObjectID::Window(), commandId);
  } else if (!frame->isHidden()) {
    frame->hide();
  } else {
    if (frame->isMinimized())
      frame->showNormal();
    else
      frame->show();
    m_client->setActiveSubWindow(frame);
  }
  UpdateCommandUi();
}

void CMainFrame::OnUploadFirmware() {
  // The window opens only when the check returns 1.
  if (m_app.CheckPhoneReady(kCommandUploadFirmware) == 1) {
    OpenWindow(CMivoObjectID::Window(), kCommandUploadFirmware);
  }
}

void CMainFrame::OnAbout() {
  CAboutDlg dialog(this);
  dialog.exec();
}

bool CMainFrame::SaveLogHistory() { return CListCtrlSave(m_app).Save(m_app.Log()); }

// Runs once: the flag stops a second call. When the sequence fails, the frame closes from the
// event loop, after this call has returned.
void CMainFrame::OnStartup() {
  if (m_startupDone != 0) return;
  if (!m_host.RunStartupSequence()) {
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  // From here on DocumentActive can be true, so the refresh enables the document commands for an
  // active preference window.
  m_startupDone = 1;
  UpdateCommandUi();
  emit StartupFinished();
}

}  // namespace mivo::app
