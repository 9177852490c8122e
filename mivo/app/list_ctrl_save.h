#pragma once

#include <vector>

#include "operations/log_history.h"

namespace mivo::app {

class AppServices;

// Appends the Log History window's list to a log file chosen by the user, as one block.
class CListCtrlSave {
 public:
  explicit CListCtrlSave(AppServices& app) : m_app(app) {}

  // Asks for the file ("PhoneLog.log", "*.log"), then appends the block of the entries
  // that file has not received from this run yet (nothing when it holds them all, as after
  // an exit that was cancelled once the log was saved). False when the user cancelled, or
  // after "Insufficient memory to process the history file!" or "Unable to create log
  // file!" (warning boxes); the entries themselves are never changed.
  bool Save(operations::LogHistory& log);

 private:
  AppServices& m_app;
};

}  // namespace mivo::app
