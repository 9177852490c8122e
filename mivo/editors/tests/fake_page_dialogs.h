#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "editors/page_dialogs.h"
#include "ports/testing/fake_messages.h"

namespace mivo::editors::testing {

using mivo::testing::FakeMessages;

// The user of the pages' dialogs, scripted: message boxes are recorded (FakeMessages),
// file dialogs are recorded and answer from a queue (cancel when it is empty).
class FakePageDialogs final : public PageDialogs {
 public:
  MessagePort& Messages() override { return messages; }
  std::optional<std::string> OpenFileName(QWidget*, const PageFileDialog& dialog) override {
    return Next("open", dialog);
  }
  std::optional<std::string> SaveFileName(QWidget*, const PageFileDialog& dialog) override {
    return Next("save", dialog);
  }

  FakeMessages messages;
  std::vector<PageFileDialog> dialogs;
  std::vector<std::string> kinds;
  std::deque<std::optional<std::string>> files;

 private:
  std::optional<std::string> Next(const char* kind, const PageFileDialog& dialog) {
    kinds.emplace_back(kind);
    dialogs.push_back(dialog);
    if (files.empty()) return std::nullopt;
    std::optional<std::string> file = files.front();
    files.pop_front();
    return file;
  }
};

}  // namespace mivo::editors::testing
