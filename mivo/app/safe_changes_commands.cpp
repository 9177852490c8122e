#include "app/safe_changes_commands.h"

#include "app/commands.h"
#include "app/main_frame.h"
#include "app/mivo_app.h"
#include "app/phone_history_view.h"
#include "app/phone_preference.h"
#include "app/safe_changes_options.h"

namespace mivo::app {

void RegisterSafeChangesCommands(CMivoApp& app) {
  app.CommandHandlers()[kCommandCompareWithPhone] = [&app] {
    if (CPhonePreference* document = app.ActiveDocument()) document->RunCompare();
  };
  app.CommandHandlers()[kCommandSafeChangesOptions] = [&app] {
    EditSafeChangesOptions(app.MainFrame());
  };
  app.Registry().RegisterFrame(kCommandPhoneHistory);
  app.Registry().RegisterView(kCommandPhoneHistory, [](CMivoApp& owner, const CMivoObjectID& id) {
    return new CPhoneHistoryView(owner, id);
  });
}

}  // namespace mivo::app
