#include "app/mivo_doc.h"

#include <algorithm>

#include "app/app_texts.h"
#include "app/child_frame.h"
#include "app/commands.h"
#include "app/mivo_app.h"
#include "app/phone_preference.h"

namespace mivo::app {

void CMivoDoc::AddView(CMivoFormView* view) { m_views.push_back(view); }

void CMivoDoc::RemoveView(CMivoFormView* view) { std::erase(m_views, view); }

bool CMivoDoc::IsWindowLimitReached(bool showMessage) {
  // The hidden window of the automatic import is none of the user's.
  const CMivoFormView* hidden = m_app.AutomaticImportWindow();
  const auto open = std::count_if(m_views.begin(), m_views.end(), [hidden](const auto* view) {
    return view->CommandId() == kCommandPhonePreference && view != hidden;
  });
  if (open + 1 <= kMaxPreferenceWindows) return false;
  if (showMessage) m_app.Messages().MessageBox(texts::kWindowLimit, "", MessageIcon::kNone);
  return true;
}

CMivoFormView* CMivoDoc::FindView(int commandId) const {
  const auto found = std::find_if(m_views.begin(), m_views.end(), [commandId](auto* view) {
    return view->CommandId() == commandId;
  });
  return found == m_views.end() ? nullptr : *found;
}

void CMivoDoc::UpdateAllViews(UpdateHint hint, const HintArgument& argument) {
  std::vector<QPointer<CMivoFormView>> views(m_views.begin(), m_views.end());
  for (const QPointer<CMivoFormView>& view : views) {
    if (view != nullptr && std::find(m_views.begin(), m_views.end(), view) != m_views.end()) {
      view->OnUpdate(hint, argument);
    }
  }
}

bool CMivoDoc::CanCloseFrame(CChildFrame& frame) {
  CMivoFormView* view = frame.View();
  const int command = view->CommandId();
  if (command == kCommandLogHistory || command == kCommandCurrentSettings) {
    frame.showMinimized();
    return false;
  }
  if (command == kCommandPhonePreference && m_app.AutomaticImportFlag() == 0) {
    return AskToSave(static_cast<CPhonePreference&>(*view));
  }
  return true;
}

bool CMivoDoc::AskToSave(CPhonePreference& document) {
  std::string_view question;
  if (document.NewFlag() == 1)
    question = texts::kSaveNewSettings;
  else if (document.IsModified())
    question = texts::kSaveChanges;
  else
    return true;
  const MessageAnswer answer =
      m_app.Messages().Ask(question, "", MessageIcon::kQuestion, MessageButtons::kYesNoCancel);
  if (answer == MessageAnswer::kNo) return true;
  if (answer != MessageAnswer::kYes) return false;
  if (!document.CheckNetworkProfilePage()) return false;
  return m_app.SaveDocumentAs(document);
}

}  // namespace mivo::app
