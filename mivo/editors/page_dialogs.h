#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ports/message_port.h"

class QWidget;

namespace mivo::editors {

// A file dialog as a page asks for it: the proposed name (may be empty), the filter
// ("CSV Files(*.csv)"), the extension added to a name typed without one, and whether the
// chosen file must exist (open) or is asked about when it does (save).
struct PageFileDialog {
  std::string defaultName;
  std::string filter;
  std::string defaultExtension;
  bool mustExist = false;
};

// The dialogs the pages of the preference window and of the wizard open: message boxes and
// file dialogs. The program shows real dialogs; tests script them. Every call is modal and
// runs a nested event loop, so events can re-enter the page before it returns.
class PageDialogs {
 public:
  virtual ~PageDialogs() = default;

  virtual MessagePort& Messages() = 0;
  // The chosen path; nullopt when the user cancelled.
  virtual std::optional<std::string> OpenFileName(QWidget* parent,
                                                  const PageFileDialog& dialog) = 0;
  virtual std::optional<std::string> SaveFileName(QWidget* parent,
                                                  const PageFileDialog& dialog) = 0;
};

}  // namespace mivo::editors
