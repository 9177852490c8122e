/*
 * Writes the bench's operator messages to one stream and, in board form, keeps a block of live
 * per-port lines at the bottom of it. Every public method takes m_mutex, so each call's output
 * reaches the stream whole; the private Line, EraseBoard and DrawBoard expect it to be held
 * already. A line is written by erasing the board, printing the line and drawing the board again,
 * so messages scroll above the live block. Port views are kept in every form, for Views, even when
 * nothing of them is drawn.
 */
#include "cli/bench_console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>

namespace mivo::cli {

// The width is kept at 20 or more, so DrawBoard's width minus one never wraps around below zero.
BenchConsole::BenchConsole(std::ostream& err, Form form, size_t width)
    : m_err(err), m_form(form), m_width(std::max<size_t>(width, 20)) {}

// Erasing first keeps a stale copy of the board out of the scrollback; redrawing puts it back
// under the new line.
void BenchConsole::Line(const std::string& text) {
  EraseBoard();
  m_err << text << '\n';
  DrawBoard();
  m_err.flush();
}

void BenchConsole::Say(const std::string& text) {
  const std::lock_guard lock(m_mutex);
  Line("mivo-cli: bench: " + text);
}

void BenchConsole::Error(const std::string& text) {
  const std::lock_guard lock(m_mutex);
  Line("mivo-cli: " + text);
}

void BenchConsole::Step(const std::string& port, const std::string& text) {
  const std::lock_guard lock(m_mutex);
  // On the board a step is shown through the port's live line (set with SetPort), not as a
  // scrolled line.
  if (m_form == Form::kBoard) return;
  Line("mivo-cli: bench: " + (m_form == Form::kOneLink ? "" : port + ": ") + text);
}

void BenchConsole::Note(const std::string& port, const std::string& text) {
  const std::lock_guard lock(m_mutex);
  Line("mivo-cli: bench: " + (m_form == Form::kOneLink ? "" : port + ": ") + text);
}

void BenchConsole::Messages(const std::string& port, const std::string& lines) {
  const std::lock_guard lock(m_mutex);
  if (lines.empty()) return;
  // One link has no board: EraseBoard does nothing because m_drawn stays 0, the lines go out as
  // written, and a final newline is added only if it is missing.
  if (m_form == Form::kOneLink) {
    EraseBoard();
    m_err << lines;
    if (lines.back() != '\n') m_err << '\n';
    m_err.flush();
    return;
  }
  // Otherwise each line is relabelled: "mivo-cli: no reply" from port A becomes "mivo-cli: A: no
  // reply"; a line without the prefix keeps its whole text and gains both parts.
  std::istringstream in(lines);
  std::string line;
  EraseBoard();
  while (std::getline(in, line)) {
    // "mivo-cli: TEXT" becomes "mivo-cli: LABEL: TEXT".
    constexpr std::string_view kPrefix = "mivo-cli: ";
    if (line.starts_with(kPrefix)) line = line.substr(kPrefix.size());
    m_err << "mivo-cli: " << port << ": " << line << '\n';
  }
  DrawBoard();
  m_err.flush();
}

void BenchConsole::AddPort(const std::string& label, int64_t nowMs) {
  const std::lock_guard lock(m_mutex);
  // A label already present is ignored, so a port added again keeps its current state.
  for (const fleet::PortView& port : m_ports) {
    if (port.label == label) return;
  }
  m_ports.push_back({label, "", "", "waiting for a phone", nowMs, ""});
}

void BenchConsole::SetPort(const std::string& label, const std::string& mac,
                           const std::string& group, const std::string& step, int64_t nowMs) {
  const std::lock_guard lock(m_mutex);
  for (fleet::PortView& port : m_ports) {
    if (port.label != label) continue;
    // The step clock restarts only on a new step or a new phone, so repeating the same step keeps
    // counting its time; a label not yet added changes nothing.
    if (port.step != step || port.mac != mac) port.stepSinceMs = nowMs;
    port.mac = mac;
    port.group = group;
    port.step = step;
  }
}

void BenchConsole::SetLast(const std::string& label, const std::string& last) {
  const std::lock_guard lock(m_mutex);
  for (fleet::PortView& port : m_ports) {
    if (port.label == label) port.last = last;
  }
}

void BenchConsole::SetCounts(const fleet::RunCounts& counts) {
  const std::lock_guard lock(m_mutex);
  m_counts = counts;
}

std::vector<fleet::PortView> BenchConsole::Views() const {
  const std::lock_guard lock(m_mutex);
  return m_ports;
}

void BenchConsole::Redraw(int64_t nowMs) {
  const std::lock_guard lock(m_mutex);
  // m_now advances only here, so the seconds shown on the board move only when Redraw is called.
  if (m_form != Form::kBoard) return;
  m_now = nowMs;
  EraseBoard();
  DrawBoard();
  m_err.flush();
}

void BenchConsole::EraseBoard() {
  if (m_drawn == 0) return;
  // To the start of the board's first line, then everything below it cleared.
  m_err << "\r\x1b[" << m_drawn << "A\x1b[J";
  m_drawn = 0;
}

void BenchConsole::DrawBoard() {
  if (m_form != Form::kBoard) return;
  // One column is left free so a full-width line does not wrap, which would make m_drawn count
  // fewer screen lines than were drawn.
  const std::vector<std::string> lines = fleet::BoardLines(m_ports, m_counts, m_now, m_width - 1);
  for (const std::string& line : lines) m_err << line << '\n';
  m_drawn = lines.size();
}

int64_t BenchClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One link always gets kOneLink. Ports get a board only when standard error is a terminal,
// NO_COLOR is unset or empty, and TERM is not "dumb"; the width stays 80 if the terminal size
// cannot be read.
BenchConsole::Form ConsoleFormFor(bool ports, size_t& width) {
  width = 80;
  if (!ports) return BenchConsole::Form::kOneLink;
  if (::isatty(STDERR_FILENO) != 1) return BenchConsole::Form::kPlain;
  const char* noColor = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  if ((noColor != nullptr && *noColor != '\0') ||
      (term != nullptr && std::string_view(term) == "dumb")) {
    return BenchConsole::Form::kPlain;
  }
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) width = size.ws_col;
  return BenchConsole::Form::kBoard;
}

}  // namespace mivo::cli
