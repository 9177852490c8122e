/*
 * Wires the safe-changes commands into the program: two handlers keyed by command id, plus a frame
 * and a view factory for Phone History. The handlers capture app by reference, so app must outlive
 * the map.
 */
#include "app/safe_changes_commands.h"

#include "app/app_services.h"
#include "app/commands.h"
#include "app/phone_history_view.h"
#include "app/phone_preference.h"
#include "app/safe_changes_options.h"
#include "app/view_registry.h"

namespace mivo::app {

void RegisterSafeChangesCommands(AppServices& app, ViewRegistry& registry,
                                 std::map<int, std::function<void()>>& handlers) {
  handlers[kCommandCompareWithPhone] = [&app] {
    // Does nothing when no preference document is active.
    if (CPhonePreference* document = app.ActiveDocument()) document->RunCompare();
  };
  handlers[kCommandSafeChangesOptions] = [&app] { EditSafeChangesOptions(app.MainWindow()); };
  registry.RegisterFrame(kCommandPhoneHistory);
  registry.RegisterView(kCommandPhoneHistory, [](AppServices& owner, const CMivoObjectID& id) {
    return new CPhoneHistoryView(owner, id);
  });
}

}  // namespace mivo::app
