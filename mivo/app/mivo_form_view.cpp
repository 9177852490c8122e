/*
 * Gives every child window's view its attachment and its default behaviour. The constructor
 * attaches the view to the document and adds it to the link's listeners, and Detach undoes both;
 * the destructor calls Detach, so a deleted view leaves both lists. OnUpdate routes the document's
 * hints to virtual hooks that do nothing by default. keyPressEvent turns plain Enter and Esc into
 * clicks on the buttons given to SetDialogButtons, and the Edit commands act on whichever of three
 * kinds of text field holds the focus.
 */
#include "app/mivo_form_view.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

#include "app/app_services.h"
#include "app/link_listeners.h"
#include "app/mivo_doc.h"

namespace mivo::app {
namespace {

// Calls the action with the focused widget when it is a QLineEdit, QTextEdit or QPlainTextEdit;
// any other focus, or none, does nothing.
template <typename Action>
void OnFocusedField(QWidget* view, Action action) {
  QWidget* focus = view->focusWidget();
  if (auto* line = qobject_cast<QLineEdit*>(focus))
    action(*line);
  else if (auto* text = qobject_cast<QTextEdit*>(focus))
    action(*text);
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
    action(*plain);
}

}  // namespace

CMivoFormView::CMivoFormView(AppServices& app, CMivoObjectID id, int commandId, QWidget* parent)
    : QWidget(parent), m_app(app), m_id(std::move(id)), m_commandId(commandId) {
  Windows().Document().AddView(*this);
  Link().Listeners().Add(*this);
}

void CMivoFormView::SetDialogButtons(QPushButton* defaultButton, QPushButton* cancelButton) {
  m_defaultButton = defaultButton;
  m_cancelButton = cancelButton;
}

void CMivoFormView::keyPressEvent(QKeyEvent* event) {
  // Fields and lists hand Enter and Esc on to their view when they have no use for them.
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  QPushButton* button = nullptr;
  if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    // A focused push button takes precedence over the default button.
    button = qobject_cast<QPushButton*>(focusWidget());
    if (button == nullptr) button = m_defaultButton;
  } else if (plain && event->key() == Qt::Key_Escape) {
    button = m_cancelButton;
  }
  // A hidden or disabled button, or none, is not clicked and the key goes on to QWidget's handler.
  if (button != nullptr && button->isVisible() && button->isEnabled()) {
    event->accept();
    button->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

CMivoFormView::~CMivoFormView() { Detach(); }

// Each role accessor hands back the same AppServices, seen through that role.
AppDialogs& CMivoFormView::Dialogs() const { return m_app; }
AppLink& CMivoFormView::Link() const { return m_app; }
AppWindows& CMivoFormView::Windows() const { return m_app; }
AppAdmin& CMivoFormView::Admin() const { return m_app; }

void CMivoFormView::Detach() {
  Windows().Document().RemoveView(*this);
  Link().Listeners().Remove(*this);
}

void CMivoFormView::OnUpdate(UpdateHint hint, const HintArgument&) {
  switch (hint) {
    case UpdateHint::kInitialUpdate:
      OnInitialUpdate();
      break;
    case UpdateHint::kSettingsReplaced:
      OnSettingsReplaced();
      break;
    case UpdateHint::kAppSettingsRefreshed:
      OnAppSettingsRefreshed();
      break;
    case UpdateHint::kPhoneReply:
    case UpdateHint::kTftpEvent:
    case UpdateHint::kLinkStateChanged:
      // The link's own: they reach the view as a listener of the link.
      break;
  }
}

void CMivoFormView::OnEditCut() {
  OnFocusedField(this, [](auto& field) { field.cut(); });
}

void CMivoFormView::OnEditCopy() {
  OnFocusedField(this, [](auto& field) { field.copy(); });
}

void CMivoFormView::OnEditUndo() {
  OnFocusedField(this, [](auto& field) { field.undo(); });
}

void CMivoFormView::OnEditPaste() {
  OnFocusedField(this, [](auto& field) { field.paste(); });
}

}  // namespace mivo::app
