#pragma once

#include "editors/page_dialogs.h"
#include "ports/testing/fake_messages.h"

namespace mivo::editors::testing {

using mivo::testing::FakeMessages;

// The user of the pages' message boxes, scripted: every box is recorded and Ask answers
// from `answers`, then as closing the box would. File dialogs cancel.
class AnsweringMessages final : public FakeMessages {
 public:
  AnsweringMessages() { whenUnanswered.reset(); }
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
