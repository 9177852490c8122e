#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ports/message_port.h"

namespace mivo::editors::testing {

// Records every message box; Ask answers Cancel. `duringBox` runs inside each box, as
// events delivered by the box's nested loop would.
class FakeMessages : public MessagePort {
 public:
  struct Box {
    std::string text;
    std::string caption;
    MessageIcon icon;
  };

  void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) override {
    boxes.push_back({std::string(text), std::string(caption), icon});
    if (duringBox) duringBox();
  }
  MessageAnswer Ask(std::string_view text, std::string_view caption, MessageIcon icon,
                    MessageButtons) override {
    boxes.push_back({std::string(text), std::string(caption), icon});
    return MessageAnswer::kCancel;
  }
  void ErrorDialog(int, std::string_view, std::string_view) override {}

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Box& box : boxes) texts.push_back(box.text);
    return texts;
  }

  std::vector<Box> boxes;
  std::function<void()> duringBox;
};

}  // namespace mivo::editors::testing
