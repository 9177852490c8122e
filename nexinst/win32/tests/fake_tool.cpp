// Stand-in for the device tools and other programs in the Wine suite (the
// Windows twin of nexinst/tests/fake_tool.sh): records its name and
// arguments in %NEXINST_ROOT%\calls.log as "name [arg] [arg]" and exits with
// the next code listed in %NEXINST_ROOT%\exit_codes\<name> (0 when none left).

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Takes the first line of the file away and returns its number.
int NextExitCode(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  std::string first;
  if (!std::getline(in, first)) return 0;
  std::ostringstream rest;
  rest << in.rdbuf();
  in.close();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << rest.str();
  return std::atoi(first.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const char* root = std::getenv("NEXINST_ROOT");
  if (!root) return 0;
  std::string name = BaseName(argc > 0 ? argv[0] : "");
  std::string line = name;
  for (int i = 1; i < argc; ++i) line += std::string(" [") + argv[i] + "]";
  std::ofstream log(std::string(root) + "\\calls.log", std::ios::binary | std::ios::app);
  log << line << "\n";
  log.close();
  return NextExitCode(std::string(root) + "\\exit_codes\\" + name);
}
