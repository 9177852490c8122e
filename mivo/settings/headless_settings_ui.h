#pragma once

#include "settings/settings_ui.h"

namespace mivo {

// The settings port of a front end without windows or log history (mivo-cli, fuzzing):
// the window and log calls do nothing, no automatic import runs, no page has lists to
// pull. The dialogs stay for the front end to implement.
class HeadlessSettingsUi : public SettingsUi {
 public:
  bool ViewListExists() const override { return false; }
  void NotifyAllViews(UpdateHint, const HintArgument&) override {}
  void PostToWindows(int, int) override {}
  void OpenOrActivateWindow(int) override {}
  int ActiveWindowCommand() const override { return 0; }
  void RedrawStatusBar() override {}
  void RefreshCurrentSettingsWindow() override {}
  void AddLogEntry(int, std::string_view, std::string_view, std::string_view) override {}
  bool AutomaticImportRunning() override { return false; }
  void PullPhoneBookAndSpeedDial(PhoneSettings&) override {}
};

}  // namespace mivo
