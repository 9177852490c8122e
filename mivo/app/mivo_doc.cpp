#include "app/mivo_doc.h"

#include <algorithm>

#include "app/app_services.h"
#include "app/app_texts.h"
#include "app/commands.h"
#include "app/mivo_form_view.h"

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

}  // namespace mivo::app
