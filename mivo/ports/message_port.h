#pragma once

#include <string_view>

// Message boxes and the numbered "Warning Message" error dialog, as every core of mivo
// reaches them. Runs on the GUI thread. Every call is modal: it runs a nested event loop,
// so socket events and timer ticks can re-enter the program before it returns; a caller
// must not hold views into data that such an event may change.

namespace mivo {

enum class MessageIcon { kNone, kWarning, kInformation, kQuestion };

// kYesNoDefaultNo: Yes and No for a question whose Yes is the risky answer; No is the
// default button, so Enter answers No as Esc does.
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel, kYesNoDefaultNo };

enum class MessageAnswer { kOk, kCancel, kYes, kNo };

// Caption of the warning and information message boxes. Plain boxes (no icon) pass an
// empty caption: the binding shows the program's own title.
inline constexpr std::string_view kWarningCaption = "Warning";

// What a box that nobody answers gives: Cancel where there is one, else No (OK for kOk).
inline MessageAnswer UnansweredBox(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk:
      return MessageAnswer::kOk;
    case MessageButtons::kOkCancel:
    case MessageButtons::kYesNoCancel:
      return MessageAnswer::kCancel;
    case MessageButtons::kYesNo:
    case MessageButtons::kYesNoDefaultNo:
      break;
  }
  return MessageAnswer::kNo;
}

class MessagePort {
 public:
  virtual ~MessagePort() = default;

  // A message box with an OK button.
  virtual void MessageBox(std::string_view text, std::string_view caption, MessageIcon icon) = 0;

  // A message box with a choice; returns the button pressed. Closing the box by its
  // window button answers kCancel where there is a Cancel button, else kNo.
  virtual MessageAnswer Ask(std::string_view text, std::string_view caption, MessageIcon icon,
                            MessageButtons buttons) = 0;

  // The "Warning Message" dialog for an error code of the phone link's error table,
  // "Warning Message - <captionSuffix>" when the suffix is not empty; extraText follows
  // the code's description.
  virtual void ErrorDialog(int code, std::string_view captionSuffix,
                           std::string_view extraText) = 0;
};

}  // namespace mivo
