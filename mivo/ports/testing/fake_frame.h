#pragma once

#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ports/window_port.h"

namespace mivo::testing {

// The frame as the cores reach it: records every hint sent to the windows (with the
// reply line or the transfer kind it carries), posted commands, opened windows and
// redraws. `onHint` runs for each hint as it arrives.
class FakeFrame : public WindowPort {
 public:
  struct Hint {
    UpdateHint hint;
    std::string line;
    int kind;
  };
  bool ViewListExists() const override { return viewsExist; }
  void NotifyAllViews(UpdateHint hint, const HintArgument& argument) override {
    Hint record{hint, "", -1};
    if (auto* reply = std::get_if<PhoneReply>(&argument)) record.line = reply->Line();
    // Kept as the numbers, which the tables of cases list compactly.
    if (auto* kind = std::get_if<TransferKind>(&argument)) record.kind = static_cast<int>(*kind);
    hints.push_back(record);
    if (onHint) onHint(record);
  }
  void PostToWindows(int commandId, int message) override {
    posted.push_back({commandId, message});
  }
  void OpenOrActivateWindow(int commandId) override { opened.push_back(commandId); }
  int ActiveWindowCommand() const override { return activeCommand; }
  void RedrawStatusBar() override { ++redraws; }
  void RefreshCurrentSettingsWindow() override { ++currentSettingsRefreshes; }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const Hint& h : hints) {
      if (h.hint == UpdateHint::kPhoneReply) lines.push_back(h.line);
    }
    return lines;
  }
  std::vector<int> Kinds() const {
    std::vector<int> kinds;
    for (const Hint& h : hints) {
      if (h.hint == UpdateHint::kTftpEvent) kinds.push_back(h.kind);
    }
    return kinds;
  }

  bool viewsExist = true;
  int activeCommand = 0;
  int redraws = 0;
  int currentSettingsRefreshes = 0;
  std::vector<Hint> hints;
  std::vector<std::pair<int, int>> posted;
  std::vector<int> opened;
  std::function<void(const Hint&)> onHint;
};

}  // namespace mivo::testing
