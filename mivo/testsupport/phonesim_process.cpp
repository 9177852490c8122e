/*
 * Assembles phonesim's command line (wrapper words, the program, --listen and the address, then
 * the options) and starts it as a ChildProcess. The constructor then blocks on ReadLine for the
 * first stdout line and parses it as the port.
 */
#include "testsupport/phonesim_process.h"

namespace mivo::testsupport {
namespace {

std::vector<std::string> CommandLine(const std::string& program,
                                     const std::vector<std::string>& options,
                                     const PhonesimStart& start) {
  std::vector<std::string> argv = start.wrapper;
  argv.insert(argv.end(), {program, "--listen", start.listen});
  argv.insert(argv.end(), options.begin(), options.end());
  return argv;
}

std::uint16_t PortOf(const std::string& line) {
  // "8080" gives 8080, while "", "80a" and "123456" give 0; "70000" passes this length check but
  // fails the 65535 bound below.
  if (line.empty() || line.size() > 5 || line.find_first_not_of("0123456789") != line.npos) {
    return 0;
  }
  const int port = std::stoi(line);
  return port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
}

}  // namespace

// m_firstLine is declared before m_port, so it is initialised first and PortOf sees the line
// already read.
PhonesimProcess::PhonesimProcess(const std::string& program,
                                 const std::vector<std::string>& options,
                                 const PhonesimStart& start)
    : ChildProcess(CommandLine(program, options, start), start.captureLog),
      m_firstLine(ReadLine()),
      m_port(PortOf(m_firstLine)) {}

}  // namespace mivo::testsupport
