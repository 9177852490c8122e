/*
 * Keeps two lists, frames and views, each entry keyed by a command id and an identity pattern, and
 * fills them with the program's child windows. A frame entry only records that a command uses the
 * shared child frame; a view entry carries the factory that builds the form view. Lookups scan in
 * registration order and stop at the first entry whose command matches and whose pattern the
 * queried identity matches, so an earlier, wider pattern shadows a later, narrower one.
 */
#include "app/view_registry.h"

#include <algorithm>

#include "app/app_texts.h"
#include "app/commands.h"
#include "app/cur_phone_setting_view.h"
#include "app/log_history_view.h"
#include "app/login_phone.h"
#include "app/logout_phone.h"
#include "app/phone_history_view.h"
#include "app/phone_preference.h"
#include "app/upload_image_view.h"

namespace mivo::app {

void ViewRegistry::RegisterFrame(int commandId, CMivoObjectID pattern) {
  // A pattern that already matches an entry for the command is not added, so repeated registration
  // leaves one entry.
  if (!HasFrame(commandId, pattern)) m_frames.push_back({commandId, std::move(pattern)});
}

void ViewRegistry::RegisterView(int commandId, ViewFactory create, CMivoObjectID pattern) {
  const auto same = std::find_if(m_views.begin(), m_views.end(), [&](const ViewEntry& entry) {
    // Exact equality here, unlike the Matches test of lookups: the same pattern is replaced in
    // place, keeping its position, while a different one gets its own entry.
    return entry.commandId == commandId && entry.pattern == pattern;
  });
  if (same != m_views.end())
    same->create = std::move(create);
  else
    m_views.push_back({commandId, std::move(pattern), std::move(create)});
}

bool ViewRegistry::HasFrame(int commandId, const CMivoObjectID& id) const {
  return std::any_of(m_frames.begin(), m_frames.end(), [&](const FrameEntry& entry) {
    return entry.commandId == commandId && id.Matches(entry.pattern);
  });
}

const ViewRegistry::ViewFactory* ViewRegistry::FindView(int commandId,
                                                        const CMivoObjectID& id) const {
  for (const ViewEntry& entry : m_views) {
    // The pointer points into m_views and stays valid only until a later RegisterView adds an
    // entry and the vector may reallocate.
    if (entry.commandId == commandId && id.Matches(entry.pattern)) return &entry.create;
  }
  return nullptr;
}

void RegisterShellWindows(ViewRegistry& registry) {
  for (int command : {kCommandLogin, kCommandLogout, kCommandUploadFirmware, kCommandLogHistory,
                      kCommandCurrentSettings, kCommandPhonePreference, kCommandPhoneHistory}) {
    // Each takes the default pattern CMivoObjectID::Window().
    registry.RegisterFrame(command);
  }
  // The views use the default pattern too, so every command here has one frame entry and one view
  // entry.
  registry.RegisterView(kCommandPhonePreference, [](AppServices& app, const CMivoObjectID& id) {
    return new CPhonePreference(app, id);
  });
  registry.RegisterView(kCommandLogHistory, [](AppServices& app, const CMivoObjectID& id) {
    return new CLogHistoryView(app, id);
  });
  registry.RegisterView(kCommandCurrentSettings, [](AppServices& app, const CMivoObjectID& id) {
    return new CCurPhoneSettingView(app, id);
  });
  registry.RegisterView(kCommandUploadFirmware, [](AppServices& app, const CMivoObjectID& id) {
    return new CUploadImage(app, id);
  });
  registry.RegisterView(kCommandLogin, [](AppServices& app, const CMivoObjectID& id) {
    return new CLoginPhone(app, id);
  });
  registry.RegisterView(kCommandLogout, [](AppServices& app, const CMivoObjectID& id) {
    return new CLogoutPhone(app, id);
  });
  registry.RegisterView(kCommandPhoneHistory, [](AppServices& app, const CMivoObjectID& id) {
    return new CPhoneHistoryView(app, id);
  });
}

}  // namespace mivo::app
