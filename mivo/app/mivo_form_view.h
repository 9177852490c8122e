#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "app/mivo_object_id.h"
#include "app/update_target.h"
#include "operations/operation_hooks.h"
#include "ports/window_port.h"

class QPushButton;

namespace mivo::app {

class AppAdmin;
class AppDialogs;
class AppLink;
class AppServices;
class AppWindows;
class CChildFrame;

// The base of every child window's view. The opener hands over the identity and the
// command identifier when it creates the view. While it is attached to the document the
// view is on the program's list of the link's listeners: replies, transfer kinds and link
// states reach its OperationHooks. The document's own hints arrive through OnUpdate, which
// passes each to its hook; the Edit menu's Cut, Copy and Paste arrive through the three
// OnEdit hooks. A view that does not override a hook ignores it.
// Everything runs on the GUI thread; a hook may open a modal dialog (events re-enter) or
// close its own window (the frame is deleted later, never inside the hook).
class CMivoFormView : public QWidget, public UpdateTarget, public operations::OperationHooks {
  Q_OBJECT

 public:
  CMivoFormView(AppServices& app, CMivoObjectID id, int commandId, QWidget* parent = nullptr);
  ~CMivoFormView() override;

  const CMivoObjectID& Id() const { return m_id; }
  void SetId(CMivoObjectID id) { m_id = std::move(id); }
  int CommandId() const override { return m_commandId; }
  bool IsUserWindow() const override { return true; }
  CMivoFormView& View() override { return *this; }

  // The frame this view lives in; nullptr before it is framed and once the frame goes.
  CChildFrame* Frame() const { return m_frame; }
  // Called by the frame that takes the view, and with nullptr when that frame goes.
  void SetFrame(CChildFrame* frame) { m_frame = frame; }

  // The caption of the window's frame.
  virtual QString Caption() const = 0;

  // Dispatches a hint of the document (initial update, settings replaced or refreshed) to
  // its hook; the link's hints come to the view as a listener, not here.
  void OnUpdate(UpdateHint hint, const HintArgument& argument) override;

  virtual void OnInitialUpdate() {}
  virtual void OnSettingsReplaced() {}
  virtual void OnAppSettingsRefreshed() {}
  // The hooks of the operations a window runs; a window that runs none ignores them.
  void OnPhoneReply(const PhoneReply&) override {}
  void OnTftpEvent(TransferKind) override {}
  void OnLinkStateChanged(link::PhoneLinkState) override {}
  void OnTimer(int) override {}

  // Whether the window may close now (its frame asks when the user closes it); a window
  // may say no and minimise itself instead, or ask about saving. May open dialogs.
  virtual bool CanClose() { return true; }
  // Leaves the document's list of views and the link's listeners at once (its frame
  // closes; the view is deleted later).
  void Detach();

  // A message posted to the window (PostToWindows); handled from the event loop.
  virtual void OnPostedMessage(int message) { (void)message; }

  // Cut, Copy and Paste act on the focused text field of the view, if any.
  virtual void OnEditCut();
  virtual void OnEditCopy();
  virtual void OnEditPaste();
  virtual void OnEditUndo();

 protected:
  // The application by role (dialogs and ports, the link, windows and file commands, admin
  // and log): a view includes the header of each role it uses (app/app_dialogs.h,
  // app/app_link.h, app/app_windows.h, app/app_admin.h).
  AppDialogs& Dialogs() const;
  AppLink& Link() const;
  AppWindows& Windows() const;
  AppAdmin& Admin() const;
  // The whole application, for the helpers a view makes that take it.
  AppServices& Services() const { return m_app; }

  // The buttons Enter and Esc press while the focus is in the view, as a dialog's default
  // and Cancel buttons do; Enter on another focused push button presses that one. Either
  // may be nullptr.
  void SetDialogButtons(QPushButton* defaultButton, QPushButton* cancelButton);
  void keyPressEvent(QKeyEvent* event) override;

 private:
  AppServices& m_app;
  QPushButton* m_defaultButton = nullptr;
  QPushButton* m_cancelButton = nullptr;
  CMivoObjectID m_id;
  int m_commandId;
  CChildFrame* m_frame = nullptr;
};

}  // namespace mivo::app
