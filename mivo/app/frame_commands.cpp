// The main frame's command handlers, the child window opener and the start-up sequence.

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
#include "app/child_frame.h"
#include "app/client_frame.h"
#include "app/command_icons.h"
#include "app/commands.h"
#include "app/list_ctrl_save.h"
#include "app/main_frame.h"
#include "app/mivo_doc.h"
#include "app/mivo_form_view.h"
#include "app/phone_preference.h"
#include "app/view_registry.h"
#include "operations/log_history.h"
#include "settings/settings_messages.h"

namespace mivo::app {

void CMainFrame::ExecuteCommand(int commandId) {
  CMivoFormView* active = ActiveView();
  switch (commandId) {
    case kCommandFileNew:
      return m_app.OnFileNew();
    case kCommandFileOpen:
      return m_app.OnFileOpen();
    case kCommandFileSave:
      if (CPhonePreference* document = m_app.ActiveDocument()) document->Save(true);
      return;
    case kCommandFileSaveAs:
      if (CPhonePreference* document = m_app.ActiveDocument()) document->SaveAs();
      return;
    case kCommandAppExit:
      close();
      return;
    case kCommandEditCut:
      if (active != nullptr) active->OnEditCut();
      return;
    case kCommandEditCopy:
      if (active != nullptr) active->OnEditCopy();
      return;
    case kCommandEditPaste:
      if (active != nullptr) active->OnEditPaste();
      return;
    case kCommandEditUndo:
      if (active != nullptr) active->OnEditUndo();
      return;
    case kCommandLogHistory:
    case kCommandCurrentSettings:
    case kCommandPhoneHistory:
      return ToggleWindow(commandId);
    case kCommandViewToolbar:
      m_toolBar->setVisible(!m_toolBar->isVisible());
      return UpdateCommandUi();
    case kCommandViewStatusBar:
      statusBar()->setVisible(!statusBar()->isVisible());
      return UpdateCommandUi();
    case kCommandLogin:
      return OnLogin();
    case kCommandLogout:
      OpenWindow(CMivoObjectID::Window(), kCommandLogout);
      return;
    case kCommandUploadFirmware:
      return OnUploadFirmware();
    case kCommandWindowCascade:
      return m_client->cascadeSubWindows();
    case kCommandWindowTile:
      return m_client->tileSubWindows();
    case kCommandAppAbout:
      return OnAbout();
    case kCommandNextPane:
      return m_client->activateNextSubWindow();
    case kCommandPreviousPane:
      return m_client->activatePreviousSubWindow();
    default:
      if (const auto handler = m_host.CommandHandlers().find(commandId);
          handler != m_host.CommandHandlers().end()) {
        handler->second();
      }
      return;
  }
}

CMivoFormView* CMainFrame::OpenWindow(const CMivoObjectID& id, int commandId) {
  for (QMdiSubWindow* window : m_client->subWindowList()) {
    auto* frame = qobject_cast<CChildFrame*>(window);
    if (frame == nullptr) continue;
    CMivoFormView* view = frame->View();
    if (view->CommandId() != commandId || !(view->Id() == id)) continue;
    if (frame->isMinimized())
      frame->showNormal();
    else if (frame->isHidden())
      frame->show();
    m_client->setActiveSubWindow(frame);
    UpdateCommandUi();
    return view;
  }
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
  CMivoFormView* view = (*create)(m_app, id);
  auto* frame = new CChildFrame(view);
  frame->setWindowIcon(ProgramIcon());
  m_client->addSubWindow(frame);
  // As large as the view asks, never larger than the area it lives in.
  const QSize wanted = frame->sizeHint().expandedTo(view->sizeHint());
  frame->resize(wanted.boundedTo(m_client->viewport()->size()));
  if (m_app.AutomaticImportFlag() != 0) {
    frame->showMinimized();
    frame->hide();
  } else if (commandId == kCommandLogHistory) {
    frame->showMinimized();
  } else {
    frame->show();
    // Shown, with its fonts in place, the window knows its smallest size: never less.
    const QSize room = m_client->viewport()->size();
    frame->resize(frame->size().expandedTo(frame->minimumSizeHint()).boundedTo(room));
    // The area places a new window by its own rule; pulled back so that the whole window,
    // its buttons included, is in sight.
    frame->move(std::clamp(frame->x(), 0, std::max(0, room.width() - frame->width())),
                std::clamp(frame->y(), 0, std::max(0, room.height() - frame->height())));
    if (commandId == kCommandPhonePreference) PlaceCascaded(*frame);
    m_client->setActiveSubWindow(frame);
  }
  view->OnUpdate(UpdateHint::kInitialUpdate, std::monostate{});
  UpdateCommandUi();
  return view;
}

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
  QPoint place = newest->isMaximized() ? QPoint() : newest->pos();
  place += QPoint(step, step);
  const QSize room = m_client->viewport()->size();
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

void CMainFrame::OnLogin() { m_app.RunLoginCommand(); }

void CMainFrame::OnUploadFirmware() {
  if (m_app.CheckPhoneReady(kCommandUploadFirmware) == 1) {
    OpenWindow(CMivoObjectID::Window(), kCommandUploadFirmware);
  }
}

void CMainFrame::OnAbout() {
  CAboutDlg dialog(this);
  dialog.exec();
}

bool CMainFrame::SaveLogHistory() { return CListCtrlSave(m_app).Save(m_app.Log()); }

void CMainFrame::OnStartup() {
  if (m_startupDone != 0) return;
  if (!m_host.RunStartupSequence()) {
    QTimer::singleShot(0, this, &QWidget::close);
    return;
  }
  m_startupDone = 1;
  UpdateCommandUi();
  emit StartupFinished();
}

}  // namespace mivo::app
