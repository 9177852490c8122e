#pragma once

namespace mivo::app {

class AppServices;
class CPhonePreference;

// The window the configuration wizard works on and the main menu's first choice.
struct WizardTarget {
  CPhonePreference* window = nullptr;  // nullptr: the wizard does not start
  int firstChoice = 0;
};

// Finds the wizard's window: the active preference window (the choice follows its current
// tab); else, after "Please activate a Phone Preference Window then perform the Settings
// Wizard." when five windows are open, none; else a new window made as New makes it, which
// counts as unsaved (new flag 1). May open a message box.
WizardTarget FindWizardTarget(AppServices& app);

// The Configuration Wizard command (Ctrl+W): runs the wizard modally on FindWizardTarget's
// window. GUI thread; returns when the wizard has closed.
void RunConfigWizard(AppServices& app);

}  // namespace mivo::app
