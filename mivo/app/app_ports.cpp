/*
 * Turns the cores' port calls into Qt calls: texts arrive as string_view and become QString, and
 * every dialog goes through the dialog provider with the main frame as its parent. That parent is
 * a QPointer, so it reads nullptr before SetMainFrame and again once the frame is destroyed. Calls
 * that need the frame do nothing in either case. Hints split by kind: the link's go to the
 * listener list, and the rest go to the document's views. Posted window messages are queued on the
 * event loop rather than delivered inside the caller.
 */
#include "app/app_ports.h"

#include <QPointer>
#include <QTimer>

#include "app/app_services.h"
#include "app/automatic_import.h"
#include "app/child_frame.h"
#include "app/commands.h"
#include "app/cur_phone_setting_view.h"
#include "app/dialog_provider.h"
#include "app/main_frame.h"
#include "app/mivo_doc.h"
#include "app/mivo_form_view.h"
#include "app/phone_preference.h"
#include "link/error_texts.h"
#include "settings/config_line.h"
#include "settings/settings_messages.h"

namespace mivo::app {
namespace {

// Passes the size explicitly because a string_view need not end in a null character.
QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Always shows only an OK button, so the provider's answer is dropped.
void AppPorts::MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) {
  m_app.Provider().Message(m_frame.data(), FromView(text), FromView(caption), icon,
                           MessageButtons::kOk);
}

MessageAnswer AppPorts::Ask(std::string_view text, std::string_view caption, MessageIcon icon,
                            MessageButtons buttons) {
  return m_app.Provider().Message(m_frame.data(), FromView(text), FromView(caption), icon, buttons);
}

// link::BuildErrorDialogTexts composes caption, code text and description from the code. They are
// passed with the numeric code itself.
void AppPorts::ErrorDialog(int code, std::string_view captionSuffix, std::string_view extraText) {
  const link::ErrorDialogTexts texts = link::BuildErrorDialogTexts(code, captionSuffix, extraText);
  m_app.Provider().ErrorDialog(m_frame.data(), {code, QString::fromStdString(texts.caption),
                                                QString::fromStdString(texts.code),
                                                QString::fromStdString(texts.description)});
}

// Reads false before SetMainFrame and after the main frame has been destroyed.
bool AppPorts::ViewListExists() const { return m_frame.data() != nullptr; }

// A hint missing from both groups matches no case and is dropped. The link's hints get a callable
// that reads the link state when it is called.
void AppPorts::NotifyAllViews(UpdateHint hint, const HintArgument& argument) {
  switch (hint) {
    case UpdateHint::kPhoneReply:
    case UpdateHint::kTftpEvent:
    case UpdateHint::kLinkStateChanged:
      m_listeners.Notify(hint, argument, [this] { return m_app.LinkState(); });
      return;
    case UpdateHint::kInitialUpdate:
    case UpdateHint::kSettingsReplaced:
    case UpdateHint::kAppSettingsRefreshed:
      m_app.Document().UpdateAllViews(hint, argument);
      return;
  }
}

// Skips views with another command id, views without a frame, and views whose frame is minimized.
// The zero-delay timer runs after the caller returns to the event loop. The QPointer catches a
// view deleted before then.
void AppPorts::PostToWindows(int commandId, int message) {
  for (CMivoFormView* view : m_app.Document().Views()) {
    CChildFrame* frame = view->Frame();
    if (view->CommandId() != commandId || frame == nullptr || frame->isMinimized()) continue;
    QTimer::singleShot(0, view, [view = QPointer<CMivoFormView>(view), message] {
      if (view != nullptr) view->OnPostedMessage(message);
    });
  }
}

// Opens nothing before the main frame exists.
void AppPorts::OpenOrActivateWindow(int commandId) {
  if (m_frame.data() != nullptr) m_frame.data()->OpenWindow(CMivoObjectID::Window(), commandId);
}

// Gives 0 when there is no frame or no active view.
int AppPorts::ActiveWindowCommand() const {
  const CMainFrame* frame = m_frame.data();
  const CMivoFormView* view = frame != nullptr ? frame->ActiveView() : nullptr;
  return view != nullptr ? view->CommandId() : 0;
}

void AppPorts::RedrawStatusBar() {
  if (m_frame.data() != nullptr) m_frame.data()->RedrawStatusBar();
}

void AppPorts::RefreshCurrentSettingsWindow() {
  // Called directly, not through the kAppSettingsRefreshed hint, which every window also
  // receives after a snapshot of the application-wide settings.
  if (auto* view =
          qobject_cast<CCurPhoneSettingView*>(m_app.Document().FindView(kCommandCurrentSettings))) {
    // qobject_cast yields nullptr when no view has that command or it is of another class, and
    // then nothing is refreshed.
    view->Refresh();
  }
}

void AppPorts::AddLogEntry(LogType type, std::string_view settingsPath, std::string_view imagePath,
                           std::string_view modelName) {
  m_log.AddLogEntry(type, settingsPath, imagePath, modelName);
}

SettingDialogAnswer AppPorts::ShowSettingError(const ParsedSettingLine& line,
                                               const SettingErrorContext& context) {
  // The dialog needs only the table of settings, which every set shares: a file checked
  // while no preference window is active (the program's own window is not the active
  // one, as when an export starts from Changes on the Phone) is asked about too, never
  // stopped without a word.
  static const PhoneSettings kSchema;
  // kSchema is default-constructed once, on the first call that needs it, and lives until the
  // program ends.
  CPhonePreference* document = m_app.ActiveDocument();
  const PhoneSettings& schema = document != nullptr ? document->Settings() : kSchema;
  // Only the remaining size is taken from the context.
  return m_app.Provider().SettingError(m_frame.data(), {schema, line, context.restSize});
}

// Counts as running while the flag is set, even after the hidden window has ended.
bool AppPorts::AutomaticImportRunning() {
  const AutomaticImport& automatic = m_app.AutoImport();
  return automatic.Flag() != 0 || automatic.Window() != nullptr;
}

void AppPorts::PullPhoneBookAndSpeedDial(PhoneSettings& settings) {
  // Without an active preference window the settings are left as they are.
  if (CPhonePreference* document = m_app.ActiveDocument()) {
    document->PullPhoneBookAndSpeedDial(settings);
  }
}

void AppPorts::ShowSkippedImportLines(std::string_view lines) {
  m_app.Provider().UnknownSettings(
      m_frame.data(),
      FromView(messages::Format(messages::kSkippedImportLines, std::string(lines).c_str())));
}

}  // namespace mivo::app
