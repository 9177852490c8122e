#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "fleet/bench_board.h"

namespace mivo::cli {

// What a bench tells the operator, on standard error, in one of three forms:
// - kOneLink, the bench of one link: the lines it has always written ("mivo-cli: bench:
//   TEXT");
// - kPlain, ports not on a terminal: one line per event, "mivo-cli: bench: LABEL: TEXT";
// - kBoard, ports on a terminal: the results and problems as lines, above a block of live
//   lines (one per port, then the counts) that is drawn again in place.
// Safe to call from every port's thread; a line is written whole.
class BenchConsole {
 public:
  enum class Form { kOneLink, kPlain, kBoard };

  BenchConsole(std::ostream& err, Form form, size_t width = 80);

  Form form() const { return m_form; }

  // A line of the run, of no port: "mivo-cli: bench: TEXT".
  void Say(const std::string& text);
  // A problem of the program, not of a phone: "mivo-cli: TEXT".
  void Error(const std::string& text);
  // A line of a port: a step begun (shown live on the board, as a line otherwise), or a
  // note (a result, a problem: always a line).
  void Step(const std::string& port, const std::string& text);
  void Note(const std::string& port, const std::string& text);
  // Lines a port's visit wrote ("mivo-cli: ..."), each written under the port's label.
  void Messages(const std::string& port, const std::string& lines);

  // The board's view of a port (every form keeps it; kBoard shows it).
  void AddPort(const std::string& label, int64_t nowMs);
  void SetPort(const std::string& label, const std::string& mac, const std::string& group,
               const std::string& step, int64_t nowMs);
  void SetLast(const std::string& label, const std::string& last);
  void SetCounts(const fleet::RunCounts& counts);
  std::vector<fleet::PortView> Views() const;

  // kBoard: draws the live lines again (the seconds in each step move on).
  void Redraw(int64_t nowMs);

 private:
  void Line(const std::string& text);
  void EraseBoard();
  void DrawBoard();

  std::ostream& m_err;
  Form m_form;
  size_t m_width;
  mutable std::mutex m_mutex;
  std::vector<fleet::PortView> m_ports;
  fleet::RunCounts m_counts;
  size_t m_drawn = 0;  // lines of the board on the screen now
  int64_t m_now = 0;
};

// The clock of a bench's console and board: milliseconds of the system's steady clock.
int64_t BenchClockMs();

// The console form for standard error: kOneLink for a bench of one link; for ports
// kBoard on a terminal that can show it (TERM is not "dumb", NO_COLOR unset), else
// kPlain. `width` receives the terminal's width.
BenchConsole::Form ConsoleFormFor(bool ports, size_t& width);

}  // namespace mivo::cli
