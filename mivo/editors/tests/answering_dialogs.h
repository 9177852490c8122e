#pragma once

#include <deque>

#include "editors/page_dialogs.h"
#include "pages/testing/fake_messages.h"

namespace mivo::editors::testing {

// The user of the pages' message boxes, scripted: every box is recorded (FakeMessages)
// and Ask answers from `answers` (Cancel when it is empty). File dialogs cancel.
class AnsweringMessages final : public FakeMessages {
 public:
  MessageAnswer Ask(std::string_view text, std::string_view caption, MessageIcon icon,
                    MessageButtons buttons) override {
    boxes.push_back({std::string(text), std::string(caption), icon});
    asked.push_back(buttons);
    if (duringBox) duringBox();
    if (answers.empty()) return UnansweredBox(buttons);
    const MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::deque<MessageAnswer> answers;
  std::vector<MessageButtons> asked;
};

class AnsweringDialogs final : public PageDialogs {
 public:
  MessagePort& Messages() override { return messages; }
  std::optional<std::string> OpenFileName(QWidget*, const PageFileDialog&) override {
    return std::nullopt;
  }
  std::optional<std::string> SaveFileName(QWidget*, const PageFileDialog&) override {
    return std::nullopt;
  }

  AnsweringMessages messages;
};

}  // namespace mivo::editors::testing
