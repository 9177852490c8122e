/*
 * Test doubles and a fixture for operation tests, built on public fields that tests set or read.
 * OperationUi is the single UI: it records posted messages, forwards view notifications to onHint,
 * and refreshes the current-settings fields from the link status and buffer. FakeTftp, FakeOffers
 * and FakeDisplays record what an operation reports through its ports. OperationFixture wires them
 * around a PhoneLink and a CAsyncClientWnd over a fake stream. SetUp connects by firing the
 * connect event inside the connecting dialog, forces the Online state and clears the sent lines,
 * so each test starts logged in and Receive and Sent script the phone's side.
 */
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "link/testing/link_fakes.h"
#include "operations/current_settings.h"
#include "operations/operation_ports.h"
#include "settings/phone_settings.h"
#include "settings/settings_buffer.h"
#include "settings/testing/fake_settings_ui.h"

namespace mivo::operations::testing {

// The settings fake as the one UI of a test: it also forwards the window notifications
// to the operation under test, and refreshes the Current Phone Settings fields as the
// window does (cutting the settings buffer).
class OperationUi : public mivo::testing::FakeSettingsUi {
 public:
  // The base fake handles the hint first; when onHint is empty, nothing is forwarded.
  void NotifyAllViews(UpdateHint hint, const HintArgument& argument) override {
    FakeSettingsUi::NotifyAllViews(hint, argument);
    if (onHint) onHint(hint, argument);
  }
  // Posts are only recorded as (command, message) pairs; nothing is dispatched.
  void PostToWindows(int commandId, int message) override {
    posted.emplace_back(commandId, message);
  }
  void RefreshCurrentSettingsWindow() override {
    FakeSettingsUi::RefreshCurrentSettingsWindow();
    // Both pointers stay null until SetUp sets them, and until then only the base refresh runs.
    if (status != nullptr && buffer != nullptr) {
      RefreshCurrentSettings(current, *status, *buffer, *this, false);
    }
  }
  std::function<void(UpdateHint, const HintArgument&)> onHint;
  std::vector<std::pair<int, int>> posted;
  // Non-owning; they point into the fixture's link and buffer.
  const link::PhoneLinkStatus* status = nullptr;
  SettingsBuffer* buffer = nullptr;
  CurrentSettings current;
};

class FakeTftp : public TftpProgressSource {
 public:
  link::TransferKind Kind() const override { return kind; }
  std::uint64_t CurrentBlock() const override { return current; }
  std::uint64_t TotalBlocks() const override { return total; }
  bool LastTransferComplete() const override { return complete; }
  std::uint64_t RefusedReadRequests() const override { return refused; }
  // Only counts calls; kind, blocks and completion keep whatever the test set.
  void ResetTransfer() override { ++resets; }
  // Defaults describe an idle server whose last transfer completed, with nothing refused.
  link::TransferKind kind = link::TransferKind::Idle;
  bool complete = true;
  std::uint64_t refused = 0;
  std::uint64_t current = 0;
  std::uint64_t total = 0;
  int resets = 0;
};

class FakeOffers : public FileOfferPort {
 public:
  void Offer(const std::string& name, const std::string& path) override {
    offered.emplace_back(name, path);
  }
  // Clearing the list means offered holds only the offers still standing.
  void WithdrawAll() override { offered.clear(); }
  std::vector<std::pair<std::string, std::string>> offered;
};

// The status-bar bar, the unknown-settings dialog and the firmware window's progress.
class FakeDisplays : public TransferProgressPort,
                     public UnknownSettingsPort,
                     public FirmwareProgressPort {
 public:
  // Both progress displays write the same barTotal and barPosition, so a test sees whichever was
  // set last.
  void ShowProgress(std::uint64_t total) override {
    shown = true;
    barTotal = total;
  }
  void MoveProgress(std::uint64_t position) override { barPosition = position; }
  void RemoveProgress() override {
    shown = false;
    ++removals;
  }
  void ShowUnknownSettings(std::string_view text) override { unknown.emplace_back(text); }
  void ShowFirmwareProgress(std::uint64_t total) override {
    firmwareShown = true;
    barTotal = total;
  }
  // A firmware move also replaces the status text, as SetFirmwareStatus does.
  void MoveFirmwareProgress(std::uint64_t position, std::string_view text) override {
    barPosition = position;
    statusText = std::string(text);
  }
  void SetFirmwareStatus(std::string_view text) override { statusText = std::string(text); }
  void HideFirmwareProgress() override { firmwareShown = false; }

  bool shown = false;
  bool firmwareShown = false;
  int removals = 0;
  std::uint64_t barTotal = 0;
  std::uint64_t barPosition = 0;
  std::string statusText;
  std::vector<std::string> unknown;
};

// A logged-in link on scripted fakes: the command channel over a fake stream, the link
// state, and the ports an operation needs.
struct OperationFixture : ::testing::Test {
  link::testing::FakeStream stream;
  link::testing::FakeTimers timers;
  link::testing::FakePause pause;
  link::testing::FakeConnectingDialog dialog;
  link::testing::FakeTftpControl tftpControl;
  OperationUi ui;
  link::SocketErrorReporter reporter{ui};
  // One OperationUi fills both UI roles of the link, and fills two roles in the channel's ports as
  // well.
  link::PhoneLink link{ui, ui};
  link::CAsyncClientWnd channel{link,
                                {stream, timers, pause, ui, dialog, ui, tftpControl, reporter}};
  FakeTftp tftp;
  FakeOffers files;
  FakeDisplays displays;
  SettingsBuffer buffer;
  PhoneSettings application;

  void SetUp() override {
    ui.status = &link.status();
    ui.buffer = &buffer;
    // Firing the connect event while the dialog runs lets Connect complete without a real socket.
    dialog.whileRunning = [&] { channel.OnSocketEvent(link::kEventConnect, 0); };
    ASSERT_EQ(channel.Connect("127.0.0.1", 5001), 0);
    // Setting Online directly skips the login exchange; clearing sent lines then leaves only what
    // the test causes.
    link.SetLinkState(link::PhoneLinkState::Online);
    stream.sent.clear();
  }
  void Receive(const std::string& bytes) {
    // Read events are raised until every queued chunk has been consumed.
    stream.incoming.push_back(bytes);
    while (!stream.incoming.empty()) channel.OnSocketEvent(link::kEventRead, 0);
  }
  // Matches whole lines exactly, so the line ending must be part of the expected text.
  bool Sent(const std::string& line) const {
    for (const std::string& s : stream.sent) {
      if (s == line) return true;
    }
    return false;
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& m : ui.messages) texts.push_back(m.text);
    return texts;
  }
};

}  // namespace mivo::operations::testing
