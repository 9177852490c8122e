#include "cli/batch_ui.h"

#include <QTimer>

#include "link/error_texts.h"
#include "text/lines.h"
#include "text/terminal.h"

namespace mivo::cli {
namespace {

// The bar's inner width in characters, filled with '#' in proportion to the progress.
constexpr int kBarWidth = 30;

// Message texts may carry a peer's words (a TFTP error, a file name), so they are
// escaped; their own line breaks stay, trailing ones are dropped.
std::string Printable(std::string_view message) {
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
    message.remove_suffix(1);
  }
  return text::EscapeForTerminal(message, text::LineBreaks::kKeep);
}

}  // namespace

BatchUi::BatchUi(std::ostream& out, std::ostream& err, std::string file, bool yes,
                 bool showProgress)
    : m_out(out), m_err(err), m_file(std::move(file)), m_yes(yes), m_showProgress(showProgress) {}

void BatchUi::MessageBox(std::string_view text, std::string_view, MessageIcon) {
  EndBar();
  m_err << "mivo-cli: " << Printable(text) << std::endl;
}

// With --yes the answer is OK for OK-style buttons and Yes otherwise. Without it, Cancel is
// returned where the buttons offer Cancel and No otherwise; only the first refused text is kept,
// unescaped, for StoppedStatus.
MessageAnswer BatchUi::Ask(std::string_view text, std::string_view, MessageIcon,
                           MessageButtons buttons) {
  const bool okCancel = buttons == MessageButtons::kOk || buttons == MessageButtons::kOkCancel;
  if (m_yes) return okCancel ? MessageAnswer::kOk : MessageAnswer::kYes;
  EndBar();
  m_err << "mivo-cli: " << Printable(text) << std::endl;
  if (m_refusedQuestion.empty()) m_refusedQuestion = std::string(text);
  const bool hasCancel =
      buttons == MessageButtons::kOkCancel || buttons == MessageButtons::kYesNoCancel;
  return hasCancel ? MessageAnswer::kCancel : MessageAnswer::kNo;
}

void BatchUi::ShowSkippedImportLines(std::string_view lines) {
  EndBar();
  m_err << "mivo-cli: more errors in the imported settings format; these settings are ignored:"
        << std::endl;
  for (const std::string_view line : text::SplitLines(lines, text::LineEnd::kCrLf)) {
    m_err << "  " << text::EscapeLatin1ForTerminal(line) << '\n';
  }
  m_err.flush();
}

void BatchUi::ErrorDialog(int code, std::string_view captionSuffix, std::string_view extra) {
  EndBar();
  // The count lets a command see afterwards that an error dialog was shown.
  ++m_errorDialogs;
  m_err << "mivo-cli: error " << code;
  if (!captionSuffix.empty()) m_err << " (" << captionSuffix << ")";
  m_err << ": " << link::ErrorText(code);
  if (!extra.empty()) m_err << ' ' << Printable(extra);
  m_err << std::endl;
}

// Each bad line is stored and printed as `check` prints it. The answer is always Close, so the
// caller never waits on a choice.
SettingDialogAnswer BatchUi::ShowSettingError(const ParsedSettingLine& line,
                                              const SettingErrorContext& context) {
  m_badLines.push_back({context.lineNumber, line});
  m_err << FormatBadLine(m_file, m_badLines.back()) << std::endl;
  return {SettingDialogResult::kClose, {}};
}

// The hint carries the attached status's current state, or Offline when no status is attached, for
// any hint other than a link state change.
void BatchUi::NotifyAllViews(UpdateHint hint, const HintArgument& argument) {
  if (m_handler == nullptr) return;
  // Before the link is attached there is no state to report.
  if (hint == UpdateHint::kLinkStateChanged && m_status == nullptr) return;
  operations::DispatchHint(*m_handler, hint, argument,
                           m_status != nullptr ? m_status->state() : link::PhoneLinkState::Offline);
}

// Delivery is queued with zero delay on m_postContext, so the handler runs from the event loop,
// never inside the caller. The handler is looked up at delivery time, and destroying m_postContext
// drops anything still pending.
void BatchUi::PostToWindows(int commandId, int message) {
  QTimer::singleShot(0, &m_postContext, [this, commandId, message] {
    if (m_handler != nullptr) m_handler->OnPosted(commandId, message);
  });
}

void BatchUi::OpenOrActivateWindow(int commandId) {
  if (m_opener) m_opener(commandId);
}

// A text is printed only when it differs from the last one seen. An empty prompt is remembered
// too, so the same text returning later is printed again.
void BatchUi::RedrawStatusBar() {
  const std::string prompt = m_status != nullptr ? m_status->GetWaitPrompt() : std::string();
  if (prompt == m_waitPrompt) return;
  m_waitPrompt = prompt;
  if (prompt.empty()) return;
  EndBar();
  m_err << "mivo-cli: " << Printable(prompt) << std::endl;
}

void BatchUi::RefreshCurrentSettingsWindow() {
  if (m_status == nullptr || m_buffer == nullptr) return;
  operations::RefreshCurrentSettings(m_current, *m_status, *m_buffer, *this, false);
}

// A total of 0 counts as 1, and the position is clamped to the total. Example: total 200, position
// 50 gives 25% and 50*30/200 = 7 '#' characters. The listener gets the percent even when no bar is
// shown; "\r" rewrites the same line.
void BatchUi::DrawBar(std::uint64_t position, std::string_view label) {
  const std::uint64_t total = m_barTotal == 0 ? 1 : m_barTotal;
  const std::uint64_t shown = position > total ? total : position;
  if (m_onProgress) m_onProgress(static_cast<int>(shown * 100 / total));
  if (!m_showProgress) return;
  const int filled = static_cast<int>(shown * kBarWidth / total);
  m_err << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, ' ') << "] "
        << shown * 100 / total << "% " << label << std::flush;
  m_barDrawn = true;
}

void BatchUi::EndBar() {
  if (!m_barDrawn) return;
  m_err << std::endl;
  m_barDrawn = false;
}

// A new bar starts at 0% of the given total; the firmware bar below shares the same state.
void BatchUi::ShowProgress(std::uint64_t total) {
  m_barTotal = total;
  DrawBar(0, "");
}

void BatchUi::MoveProgress(std::uint64_t position) { DrawBar(position, ""); }

void BatchUi::RemoveProgress() { EndBar(); }

// The rejected lines are the command's data and go to `out`; only their count goes to `err`.
void BatchUi::ShowUnknownSettings(std::string_view rejected) {
  EndBar();
  std::size_t count = 0;
  for (const std::string_view line : text::SplitLines(rejected, text::LineEnd::kCrLf)) {
    m_out << text::EscapeLatin1ForTerminal(line) << '\n';
    ++count;
  }
  m_out.flush();
  m_err << "mivo-cli: the phone rejected " << count << (count == 1 ? " setting" : " settings")
        << std::endl;
}

void BatchUi::ShowFirmwareProgress(std::uint64_t total) {
  m_barTotal = total;
  DrawBar(0, "");
}

void BatchUi::MoveFirmwareProgress(std::uint64_t position, std::string_view statusText) {
  DrawBar(position, statusText);
}

// The status text is drawn on a full bar, so the listener is told 100%.
void BatchUi::SetFirmwareStatus(std::string_view statusText) { DrawBar(m_barTotal, statusText); }

void BatchUi::HideFirmwareProgress() { EndBar(); }

}  // namespace mivo::cli
