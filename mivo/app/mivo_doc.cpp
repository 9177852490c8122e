/*
 * Keeps the views attached to the document as entries tagged with a rising serial, and answers
 * queries over that list: the views in attach order, the count of user phone preference windows
 * against the limit, the first view of a command, and hint broadcasts. The broadcast walks a copy
 * of the list and checks each entry against the live list before calling it.
 */
#include "app/mivo_doc.h"

#include <algorithm>

#include "app/app_services.h"
#include "app/app_texts.h"
#include "app/commands.h"
#include "app/update_target.h"

namespace mivo::app {

void CMivoDoc::AddView(UpdateTarget& view) {
  const bool attached = std::any_of(m_views.begin(), m_views.end(),
                                    [&](const Entry& entry) { return entry.view == &view; });
  // A view already attached is not added twice; each new entry takes the next serial, so a view
  // detached and attached again gets a different one.
  if (!attached) m_views.push_back({&view, m_nextSerial++});
}

void CMivoDoc::RemoveView(const UpdateTarget& view) {
  std::erase_if(m_views, [&](const Entry& entry) { return entry.view == &view; });
}

std::vector<CMivoFormView*> CMivoDoc::Views() const {
  std::vector<CMivoFormView*> views;
  views.reserve(m_views.size());
  for (const Entry& entry : m_views) views.push_back(&entry.view->View());
  return views;
}

bool CMivoDoc::IsWindowLimitReached(bool showMessage) {
  const auto open = std::count_if(m_views.begin(), m_views.end(), [](const Entry& entry) {
    return entry.view->CommandId() == kCommandPhonePreference && entry.view->IsUserWindow();
  });
  // With four user preference windows open, 4 + 1 = 5 is within the limit and this returns false;
  // with five open, 6 passes it.
  if (open + 1 <= kMaxPreferenceWindows) return false;
  if (showMessage) m_app.Messages().MessageBox(texts::kWindowLimit, "", MessageIcon::kNone);
  return true;
}

CMivoFormView* CMivoDoc::FindView(int commandId) const {
  const auto found = std::find_if(m_views.begin(), m_views.end(), [commandId](const Entry& entry) {
    return entry.view->CommandId() == commandId;
  });
  return found == m_views.end() ? nullptr : &found->view->View();
}

void CMivoDoc::UpdateAllViews(UpdateHint hint, const HintArgument& argument) {
  // Iterates a copy because a hook may attach or detach views, which would invalidate iterators
  // into m_views.
  const std::vector<Entry> views = m_views;
  for (const Entry& entry : views) {
    // Matching the serial as well as the pointer skips a view detached and attached again during
    // the broadcast, even at the same address.
    const bool attached = std::any_of(m_views.begin(), m_views.end(), [&](const Entry& held) {
      return held.view == entry.view && held.serial == entry.serial;
    });
    if (attached) entry.view->OnUpdate(hint, argument);
  }
}

}  // namespace mivo::app
