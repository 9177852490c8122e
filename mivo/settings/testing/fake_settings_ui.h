/*
 * A test double for SettingsUi. Each modal call appends its arguments to a public vector, runs the
 * next scripted action from whileOpen, and then pops its answer from a deque. This lets a test
 * inspect every call in order and act while a dialog is open. Window calls other than view
 * notifications and the current-view refresh do nothing.
 */
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "ports/testing/scripted_actions.h"
#include "settings/config_line.h"
#include "settings/settings_ui.h"

namespace mivo::testing {

// Records every call and answers the dialogs from a script. An empty
// script answers Close, as the dialog does without an active document.
class FakeSettingsUi : public SettingsUi {
 public:
  struct Message {
    std::string text;
    std::string caption;
    MessageIcon icon;
  };
  struct DialogCall {
    ParsedSettingLine line;
    SettingErrorContext context;
  };
  struct ErrorDialogCall {
    int code;
    std::string captionSuffix;
    std::string extra;
  };
  struct LogEntry {
    LogType type;
    std::string path;
    std::string imagePath;
    std::string model;
  };

  void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
    messages.push_back({std::string(text), std::string(caption), icon});
    // The box is recorded before the scripted action runs, so an action that inspects messages
    // already sees it.
    RunNext(whileOpen);
  }
  MessageAnswer Ask(std::string_view text, std::string_view caption, MessageIcon icon,
                    MessageButtons) override {
    messages.push_back({std::string(text), std::string(caption), icon});
    RunNext(whileOpen);
    // With no queued answer, Ask returns Cancel.
    if (askAnswers.empty()) return MessageAnswer::kCancel;
    const MessageAnswer answer = askAnswers.front();
    askAnswers.pop_front();
    return answer;
  }

  SettingDialogAnswer ShowSettingError(const ParsedSettingLine& line,
                                       const SettingErrorContext& context) override {
    dialogs.push_back({line, context});
    RunNext(whileOpen);
    // With no queued answer, the setting dialog gives kClose with no corrected line, which the
    // load tests expect to end the load with false.
    if (answers.empty()) return {SettingDialogResult::kClose, {}};
    SettingDialogAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }

  void ErrorDialog(int code, std::string_view captionSuffix, std::string_view extra) override {
    errorDialogs.push_back({code, std::string(captionSuffix), std::string(extra)});
    RunNext(whileOpen);
  }

  // There is always a view list here, and NotifyAllViews keeps only the hint number, in call
  // order.
  bool ViewListExists() const override { return true; }
  void NotifyAllViews(UpdateHint hint, const HintArgument&) override {
    hints.push_back(static_cast<int>(hint));
  }
  void PostToWindows(int, int) override {}
  void OpenOrActivateWindow(int) override {}
  int ActiveWindowCommand() const override { return 0; }
  void RedrawStatusBar() override {}
  void RefreshCurrentSettingsWindow() override { ++currentViewRefreshes; }
  void AddLogEntry(LogType type, std::string_view settingsPath, std::string_view imagePath,
                   std::string_view modelName) override {
    logEntries.push_back(
        {type, std::string(settingsPath), std::string(imagePath), std::string(modelName)});
  }
  bool AutomaticImportRunning() override { return automaticImport; }
  void PullPhoneBookAndSpeedDial(PhoneSettings& settings) override {
    ++pulls;
    if (pull) pull(settings);
  }

  // Queues one setting-dialog answer; an empty corrected line suits Skip, Delete and Close.
  void Answer(SettingDialogResult result, std::string correctedLine = {}) {
    answers.push_back({result, std::move(correctedLine)});
  }

  std::vector<Message> messages;
  std::vector<DialogCall> dialogs;
  std::vector<ErrorDialogCall> errorDialogs;
  std::vector<LogEntry> logEntries;
  std::vector<int> hints;
  std::deque<SettingDialogAnswer> answers;
  std::deque<MessageAnswer> askAnswers;
  // Run one each, in order, from inside the modal calls (message boxes, the setting error
  // dialog, error dialogs), as the nested event loop of a real dialog delivers events.
  ScriptedActions whileOpen;
  int currentViewRefreshes = 0;
  int pulls = 0;
  bool automaticImport = false;
  // When set, this is called with the set after pulls has been counted, so a test can fill working
  // values as the pages would.
  std::function<void(PhoneSettings&)> pull;
};

}  // namespace mivo::testing
