/*
 * Picks the preference window the configuration wizard edits and runs the wizard on it modally.
 * The target is the active window, or, when the window limit allows, a newly made one; the
 * wizard's first choice follows the active window's current tab, and is 0 for a new window.
 */
#include "app/wizard_command.h"

#include <QPointer>

#include "app/app_services.h"
#include "app/dialog_provider.h"
#include "app/mivo_doc.h"
#include "app/phone_preference.h"
#include "editors/config_wizard.h"
#include "editors/preference_pages.h"
#include "pages/editor_texts.h"
#include "pages/wizard_navigation.h"

namespace mivo::app {

WizardTarget FindWizardTarget(AppServices& app) {
  if (CPhonePreference* active = app.ActiveDocument()) {
    return {active, pages::MainMenuChoiceForTab(active->Pages().CurrentTab())};
  }
  if (app.Document().IsWindowLimitReached(false)) {
    app.Messages().MessageBox(pages::texts::kWizardNoWindow, kWarningCaption,
                              MessageIcon::kInformation);
    return {};
  }
  app.OnFileNew();
  CPhonePreference* created = app.ActiveDocument();
  // OnFileNew may leave no active window; the null target then stops the wizard.
  if (created != nullptr) created->SetNewFlag(1);
  return {created, 0};
}

void RunConfigWizard(AppServices& app) {
  const WizardTarget target = FindWizardTarget(app);
  if (target.window == nullptr) return;
  // The QPointer turns null if the window is destroyed during the modal exec, which the check
  // after it relies on.
  QPointer<CPhonePreference> window = target.window;
  editors::CConfigWizard wizard(window->Pages(), window->PageDialogs(), target.firstChoice,
                                app.MainWindow());
  wizard.exec();
  // The wizard's stores show in the title at once, not only at the next tick.
  if (window != nullptr) window->UpdateTitle();
}

}  // namespace mivo::app
