#pragma once

#include "ports/window_port.h"

namespace mivo::app {

class CMivoFormView;

// A child window as the document keeps it: the command it belongs to, whether it is one of
// the user's windows (counted toward the limit), the document's hints, and the view
// itself. Every CMivoFormView is one. GUI thread only.
class UpdateTarget {
 public:
  virtual ~UpdateTarget() = default;

  virtual int CommandId() const = 0;
  // False for a window the program runs for itself (the automatic import's hidden one).
  virtual bool IsUserWindow() const = 0;
  // A hint of the document: initial update, settings replaced or refreshed. May open
  // dialogs.
  virtual void OnUpdate(UpdateHint hint, const HintArgument& argument) = 0;
  virtual CMivoFormView& View() = 0;
};

}  // namespace mivo::app
