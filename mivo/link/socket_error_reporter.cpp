/*
 * Maps a socket error code to its dialog or message box and refuses a second report while the
 * first report's dialog is open.
 */
#include "link/socket_error_reporter.h"

#include <string>

#include "link/error_texts.h"

namespace mivo::link {

bool SocketErrorReporter::ReportSocketError(std::string_view prefix, int code) {
  // A report raised from inside the open dialog's nested loop ends here and returns false.
  if (m_reporting) return false;
  m_reporting = true;
  switch (code) {
    case wsa::kTimedOut:
      m_ui.ErrorDialog(errors::kNotResponding, "", "");
      break;
    case wsa::kAddressInUse:
      m_ui.ErrorDialog(errors::kAddressInUse, "", prefix);
      break;
    case wsa::kConnectionAborted:
      m_ui.ErrorDialog(errors::kNoResponseClosed, "", "");
      break;
    default: {
      std::string message(prefix);
      message += "\r\n\n";
      message += SocketErrorText(code);
      m_ui.MessageBox(message, "", MessageIcon::kNone);
    }
  }
  m_reporting = false;
  return true;
}

}  // namespace mivo::link
