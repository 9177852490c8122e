#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "app/mivo_object_id.h"
#include "operations/operation_hooks.h"
#include "ports/window_port.h"

class QPushButton;

namespace mivo::app {

class AppServices;
class CChildFrame;

// The base of every child window's view. The opener hands over the identity and the
// command identifier when it creates the view. The document's update hints arrive through
// OnUpdate, which passes each to its own hook (the link's through DispatchHint, as every
// front end does); the Edit menu's Cut, Copy and Paste arrive
// through the three OnEdit hooks. A view that does not override a hook ignores it.
// Everything runs on the GUI thread; a hook may open a modal dialog (events re-enter) or
// close its own window (the frame is deleted later, never inside the hook).
class CMivoFormView : public QWidget, public operations::OperationHooks {
  Q_OBJECT

 public:
  CMivoFormView(AppServices& app, CMivoObjectID id, int commandId, QWidget* parent = nullptr);
  ~CMivoFormView() override;

  const CMivoObjectID& Id() const { return m_id; }
  void SetId(CMivoObjectID id) { m_id = std::move(id); }
  int CommandId() const { return m_commandId; }

  // The frame this view lives in; nullptr before it is framed.
  CChildFrame* Frame() const;

  // The caption of the window's frame.
  virtual QString Caption() const = 0;

  // Dispatches a hint to its hook.
  void OnUpdate(UpdateHint hint, const HintArgument& argument);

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
  // Leaves the document's list of views at once (its frame closes; the view is deleted
  // later).
  void Detach();

  // A message posted to the window (PostToWindows); handled from the event loop.
  virtual void OnPostedMessage(int message) { (void)message; }

  // Cut, Copy and Paste act on the focused text field of the view, if any.
  virtual void OnEditCut();
  virtual void OnEditCopy();
  virtual void OnEditPaste();
  virtual void OnEditUndo();

 protected:
  // The buttons Enter and Esc press while the focus is in the view, as a dialog's default
  // and Cancel buttons do; Enter on another focused push button presses that one. Either
  // may be nullptr.
  void SetDialogButtons(QPushButton* defaultButton, QPushButton* cancelButton);
  void keyPressEvent(QKeyEvent* event) override;

  AppServices& m_app;

 private:
  QPushButton* m_defaultButton = nullptr;
  QPushButton* m_cancelButton = nullptr;
  CMivoObjectID m_id;
  int m_commandId;
};

}  // namespace mivo::app
