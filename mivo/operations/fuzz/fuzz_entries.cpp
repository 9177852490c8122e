#include "operations/fuzz/fuzz_entries.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "link/phone_link_status.h"
#include "operations/current_settings.h"

namespace mivo::operations::fuzz {
namespace {

class SilentUi final : public MessagePort {
 public:
  void MessageBox(std::string_view, std::string_view, MessageIcon) override {}
  MessageAnswer Ask(std::string_view, std::string_view, MessageIcon, MessageButtons) override {
    return MessageAnswer::kCancel;
  }
  void ErrorDialog(int, std::string_view, std::string_view) override {}
};

class NoWindows final : public WindowPort {
 public:
  bool ViewListExists() const override { return true; }
  void NotifyAllViews(UpdateHint, const HintArgument&) override {}
  void PostToWindows(int, int) override {}
  void OpenOrActivateWindow(int) override {}
  int ActiveWindowCommand() const override { return 0; }
  void RedrawStatusBar() override {}
  void RefreshCurrentSettingsWindow() override {}
};

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

int FuzzCurrentSettings(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const SettingRecord& record : ParseSettingRecords(input)) {
    Require(record.name.size() + record.value.size() <= 255);
  }
  SilentUi ui;
  NoWindows windows;
  link::PhoneLink link(windows, ui);
  link.SetLinkState(link::PhoneLinkState::Online);
  SettingsBuffer buffer;
  if (!buffer.Assign(input)) return 0;
  const std::string text(buffer.Text());  // up to a zero byte
  CurrentSettings fields;
  RefreshCurrentSettings(fields, link.status(), buffer, ui, false);
  Require(buffer.Text() == text.substr(0, text.find("CurUserProfile")));
  return 0;
}

}  // namespace mivo::operations::fuzz
