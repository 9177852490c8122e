#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ports/message_port.h"
#include "ports/testing/scripted_actions.h"

namespace mivo::testing {

// The user of the message boxes and error dialogs, scripted. Every call is recorded in
// order. A modal call first runs the next action of `whileOpen`, if any, as the nested
// event loop of a real box delivers events while it is open. Ask answers from `answers`;
// once they are used up, `whenUnanswered`, or what closing the box gives when that is
// unset.
class FakeMessages : public MessagePort {
 public:
  struct Shown {
    std::string text;     // an error dialog's extra text
    std::string caption;  // an error dialog's caption suffix
    MessageIcon icon = MessageIcon::kNone;
    int code = -1;  // the error dialog's code; -1 for a message box
  };

  void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
    shown.push_back({std::string(text), std::string(caption), icon, -1});
    RunNext(whileOpen);
  }
  MessageAnswer Ask(std::string_view text, std::string_view caption, MessageIcon icon,
                    MessageButtons buttons) override {
    shown.push_back({std::string(text), std::string(caption), icon, -1});
    asked.push_back(buttons);
    RunNext(whileOpen);
    if (answers.empty()) return whenUnanswered.value_or(UnansweredBox(buttons));
    const MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ErrorDialog(int code, std::string_view captionSuffix, std::string_view extra) override {
    shown.push_back({std::string(extra), std::string(captionSuffix), MessageIcon::kWarning, code});
    RunNext(whileOpen);
  }

  // What the user read, one entry per call: a box's text, "ERR <code>" for an error dialog.
  std::vector<std::string> Texts() const { return Rendered(false); }
  // The same with "ERR <code> <caption suffix>" for an error dialog that has a suffix.
  std::vector<std::string> TextsWithSuffixes() const { return Rendered(true); }

  std::vector<Shown> shown;
  std::vector<MessageButtons> asked;  // the buttons of each Ask, in order
  std::deque<MessageAnswer> answers;
  std::optional<MessageAnswer> whenUnanswered = MessageAnswer::kCancel;
  ScriptedActions whileOpen;

 private:
  std::vector<std::string> Rendered(bool withSuffix) const {
    std::vector<std::string> texts;
    for (const Shown& s : shown) {
      if (s.code < 0) {
        texts.push_back(s.text);
        continue;
      }
      std::string text = "ERR " + std::to_string(s.code);
      if (withSuffix && !s.caption.empty()) text += " " + s.caption;
      texts.push_back(std::move(text));
    }
    return texts;
  }
};

}  // namespace mivo::testing
