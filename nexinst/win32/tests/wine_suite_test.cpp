// The golden scenarios of nexinst/tests, run against nexinst.exe under Wine:
// a real registry, service manager, process creation and profile reader
// instead of the file-backed host.
//
// One Wine prefix (made fresh in a temporary folder) serves the whole
// program; scenarios run in sequence. A first test checks that the registry
// port keeps the exact bytes it writes, which regedit's export cannot show.
// For each scenario:
//   - the starting registry.reg is imported with "regedit /S", the Windows
//     version is set for nexinst.exe through the prefix's registry, the
//     default language comes from LANG/LC_ALL;
//   - the root's Windows folder (system.ini's WindowsDirectory) is copied
//     into the prefix's own;
//   - services of services.ini become real services (nexinst_service.exe),
//     started when their State is 4;
//   - nexinst.exe, the fake tool (nexinst_fake_tool.exe) as drvhelpnt.exe,
//     drvhelpcl.exe and every "<program>.fake", run with the scenario's
//     arguments; "net" is the prefix's own net.exe;
//   - the keys the scenario names are exported with "regedit /E" and compared
//     with expected/registry.reg, after both sides are reduced to what differs
//     from the prefix before the import (what Wine keeps on its own);
//   - the exit code, stdout, the debugger output (OutputDebugStringA, as
//     Wine's debugstr channel shows it) with the message boxes on stderr,
//     calls.log, the services' final state and the files left are compared.
//
// The suite runs only when NEXINST_WIN64_DIR names the win64 build's nexinst
// folder (scripts/test.sh sets it); otherwise it prints "nexinst_wine_test:
// not enabled" and passes nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "profile_file.h"
#include "reg_text.h"
#include "text.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path kScenarios = NEXINST_SCENARIO_DIR;
constexpr char kWine[] = "/usr/lib/wine/wine64";
constexpr char kWineServer[] = "/usr/lib/wine/wineserver";
constexpr char kNotEnabled[] = "nexinst_wine_test: not enabled";
constexpr int kRunLimitSeconds = 120;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos)) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
  return text;
}

std::string WithoutCarriageReturns(std::string text) {
  return ReplaceAll(std::move(text), "\r\n", "\n");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "Z:" followed by the path with backslashes: how Wine names a host path.
std::string WindowsPath(const fs::path& path) {
  std::string text = "Z:" + path.string();
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

std::vector<std::string> ScenarioNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kScenarios)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The nexinst folder of the win64 build; empty when the suite is not enabled.
fs::path Win64Dir() {
  const char* dir = std::getenv("NEXINST_WIN64_DIR");
  return dir && *dir ? fs::path(dir) : fs::path();
}

// ---------------------------------------------------------------------------
// Running Wine.

struct Run {
  std::vector<std::string> argv;
  std::vector<std::string> env;  // added to the prefix's environment
  fs::path stdin_path = "/dev/null";
  fs::path stdout_path = "/dev/null";
  fs::path stderr_path = "/dev/null";
};

class WinePrefix {
 public:
  bool Create(std::string* error) {
    char pattern[] = "/tmp/nexinst-wine-XXXXXX";
    if (!mkdtemp(pattern)) {
      *error = "mkdtemp failed";
      return false;
    }
    m_dir = pattern;
    if (!fs::exists(kWine)) {
      *error = std::string(kWine) + " is missing (install wine64)";
      return false;
    }
    fs::path log = m_dir / "wineboot.log";
    int status = Execute({{kWine, "wineboot", "-i"}, {}, "/dev/null", log, log});
    if (status != 0) {
      *error = "wineboot -i failed with " + std::to_string(status) + ": " + ReadText(log);
      return false;
    }
    // A fresh server for the suite, kept until its end (one per Wine program
    // otherwise). Services start slowly, and time out, under the server
    // that made the prefix.
    Execute({{kWineServer, "-k"}, {}});
    Execute({{kWineServer, "-p"}, {}});
    return true;
  }


  void Destroy() {
    if (m_dir.empty()) return;
    Execute({{kWineServer, "-k"}, {}});
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
  }

  const fs::path& dir() const { return m_dir; }
  fs::path WindowsFolder() const { return m_dir / "prefix/drive_c/windows"; }

  std::vector<std::string> Environment(const std::vector<std::string>& extra) const {
    std::vector<std::string> env{"WINEPREFIX=" + (m_dir / "prefix").string(),
                                 "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml=",
                                 "PATH=/usr/bin:/bin", "HOME=" + m_dir.string(),
                                 "LANG=en_US.UTF-8", "LC_ALL=en_US.UTF-8"};
    // Later entries override earlier ones of the same name.
    for (const std::string& entry : extra) {
      std::string name = entry.substr(0, entry.find('=') + 1);
      std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
      env.push_back(entry);
    }
    return env;
  }

  // Runs a program to its end (killed after kRunLimitSeconds); returns its
  // exit status, or -1 when it could not be started.
  int Execute(const Run& run) const {
    std::vector<std::string> env = Environment(run.env);
    std::vector<char*> argv, envp;
    std::vector<std::string> args = run.argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, run.stdin_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, run.stdout_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, run.stderr_path.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid < 0 ? -1 : Wait(pid);
  }

  static int Wait(pid_t pid) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRunLimitSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return 1000;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }

 private:
  fs::path m_dir;
};

WinePrefix* g_prefix = nullptr;
std::string g_prefix_error;

// ---------------------------------------------------------------------------
// Registry texts reduced to comparable lines.

// regedit's Unicode export ("Windows Registry Editor Version 5.00", UTF-16)
// as REGEDIT4 text: string data given in hex (hex(1), hex(2), hex(7)) is
// UTF-16 there and becomes bytes here.
std::string RegeditExportAsRegedit4(const std::string& raw) {
  std::string text;
  size_t start = raw.size() >= 2 && uint8_t(raw[0]) == 0xFF && uint8_t(raw[1]) == 0xFE ? 2 : 0;
  for (size_t i = start; i + 1 < raw.size(); i += 2) {
    unsigned code = uint8_t(raw[i]) | (uint8_t(raw[i + 1]) << 8);
    text += code < 0x100 ? static_cast<char>(code) : '?';
  }
  text = WithoutCarriageReturns(text);
  // Join continued hex lists.
  text = ReplaceAll(text, "\\\n  ", "");
  std::string out;
  for (std::string line : Lines(text)) {
    if (line.starts_with("Windows Registry Editor Version")) line = "REGEDIT4";
    for (const char* kind : {"=hex(1):", "=hex(2):", "=hex(7):"}) {
      size_t at = line.find(kind);
      if (at == std::string::npos || line.starts_with("[")) continue;
      std::string list = line.substr(at + std::strlen(kind));
      std::vector<std::string> bytes;
      std::istringstream in(list);
      for (std::string byte; std::getline(in, byte, ',');) bytes.push_back(byte);
      std::string narrow;
      for (size_t b = 0; b < bytes.size(); b += 2) narrow += (narrow.empty() ? "" : ",") + bytes[b];
      line = line.substr(0, at + std::strlen(kind)) + narrow;
    }
    out += line + "\n";
  }
  return out;
}

std::string Canonical(const nexinst::RegValue& value) {
  char buffer[16];
  if (value.type == nexinst::kRegSz || value.type == nexinst::kRegExpandSz) {
    return "sz(" + std::to_string(value.type) + "):\"" + value.AsText() + "\"";
  }
  if (value.type == nexinst::kRegDword && value.data.size() == 4) {
    std::snprintf(buffer, sizeof(buffer), "%08x", *value.AsDword());
    return std::string("dword:") + buffer;
  }
  std::string out = "hex(" + std::to_string(value.type) + "):";
  for (size_t i = 0; i < value.data.size(); ++i) {
    std::snprintf(buffer, sizeof(buffer), "%s%02x", i ? "," : "", value.data[i]);
    out += buffer;
  }
  return out;
}

// One line per value, and one per key that has neither values nor subkeys.
// Key paths are upper-cased: the registry keeps the case a key was created
// with, and Wine's own keys ("Software", "System") differ from the names the
// scenarios write.
void Flatten(const nexinst::RegKey& key, const std::string& path, std::set<std::string>& lines) {
  std::string upper = nexinst::ToUpper(path);
  for (const auto& [name, value] : key.values) {
    lines.insert(upper + " | " + (name.empty() ? "@" : "\"" + name + "\"") + "=" + Canonical(value));
  }
  if (key.values.empty() && key.children.empty() && !path.empty()) lines.insert(upper + " | (empty)");
  for (const auto& child : key.children) {
    Flatten(*child, path.empty() ? child->name : path + "\\" + child->name, lines);
  }
}

std::set<std::string> RegLines(const std::string& regedit4, std::string* error) {
  std::set<std::string> lines;
  if (regedit4.empty()) return lines;
  nexinst::RegTextError parse_error;
  std::unique_ptr<nexinst::RegKey> top = nexinst::ParseRegText(regedit4, &parse_error);
  if (!top) {
    *error = "line " + std::to_string(parse_error.line) + ": " + parse_error.reason;
    return lines;
  }
  Flatten(*top, "", lines);
  return lines;
}

// The keys a scenario names: every section of its starting and expected
// registry, without those below another one.
std::vector<std::string> ScenarioKeys(const std::vector<std::string>& texts) {
  std::vector<std::string> keys;
  for (const std::string& text : texts) {
    for (const std::string& line : Lines(WithoutCarriageReturns(text))) {
      if (line.starts_with("[HKEY_") && line.ends_with("]")) {
        keys.push_back(line.substr(1, line.size() - 2));
      }
    }
  }
  std::vector<std::string> roots;
  for (const std::string& key : keys) {
    std::string upper = nexinst::ToUpper(key);
    bool below = std::any_of(keys.begin(), keys.end(), [&](const std::string& other) {
      return nexinst::ToUpper(other) != upper &&
             upper.starts_with(nexinst::ToUpper(other) + "\\");
    });
    bool seen = std::any_of(roots.begin(), roots.end(), [&](const std::string& r) {
      return nexinst::ToUpper(r) == upper;
    });
    if (!below && !seen) roots.push_back(key);
  }
  return roots;
}

std::string Difference(const std::set<std::string>& lines, const std::set<std::string>& baseline) {
  std::string out;
  for (const std::string& line : lines) {
    if (!baseline.contains(line)) out += line + "\n";
  }
  return out;
}

// ---------------------------------------------------------------------------
// Other outputs.

// Wine shows each OutputDebugStringA call as one line on stderr:
//   0024:warn:debugstr:OutputDebugStringA "text with \n escapes"
// Those become the traced text again; other lines (message boxes written to
// stderr) stay as they are.
std::string DebuggerOutputAndStderr(const std::string& raw) {
  static const std::string kMarker = ":warn:debugstr:OutputDebugStringA \"";
  std::string out;
  for (const std::string& line : Lines(WithoutCarriageReturns(raw))) {
    size_t at = line.find(kMarker);
    if (at == std::string::npos) {
      out += line + "\n";
      continue;
    }
    std::string body = line.substr(at + kMarker.size());
    size_t close = body.rfind('"');
    if (close != std::string::npos) body.resize(close);
    for (size_t i = 0; i < body.size(); ++i) {
      if (body[i] != '\\' || i + 1 == body.size()) {
        out += body[i];
        continue;
      }
      char c = body[++i];
      if (c == 'n') out += '\n';
      else if (c == 'r') out += '\r';
      else if (c == 't') out += '\t';
      else if (c == 'x' && i + 2 < body.size()) {
        out += static_cast<char>(std::stoi(body.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else out += c;
    }
  }
  return out;
}

// Replaces the root's Windows path by $ROOT; separators after it become '/'
// up to the end of that path (blank, quote, ']' or end of line).
std::string WithRootMarker(const std::string& text, const std::string& windows_root) {
  std::string out = ReplaceAll(text, windows_root, "$ROOT");
  for (size_t pos = out.find("$ROOT"); pos != std::string::npos; pos = out.find("$ROOT", pos + 1)) {
    for (size_t i = pos + 5; i < out.size() && std::string(" ]\"'\n").find(out[i]) == std::string::npos;
         ++i) {
      if (out[i] == '\\') out[i] = '/';
    }
  }
  return out;
}

// The Wine version name for system.ini's Family and Version.
std::string WineVersion(const nexinst::ProfileFile& system) {
  std::string family = system.Get("System", "Family");
  std::string version = system.Get("System", "Version");
  if (version.empty()) version = "5.1";
  if (nexinst::EqualsNoCase(family, "9x")) {
    if (version == "4.0") return "win95";
    if (version == "4.90") return "winme";
    return "win98";
  }
  static const std::map<std::string, std::string> kNt = {
      {"4.0", "nt40"}, {"5.0", "win2k"}, {"5.1", "winxp"}, {"5.2", "win2003"},
      {"6.0", "vista"}, {"6.1", "win7"}, {"6.2", "win8"}, {"6.3", "win81"}, {"10.0", "win10"}};
  auto it = kNt.find(version);
  return it == kNt.end() ? "win10" : it->second;
}

// The locale whose language Wine reports as the system default language.
std::string LocaleFor(const std::string& lang_id) {
  static const std::map<unsigned long, std::string> kLocales = {
      {0x0409, "en_US"}, {0x0809, "en_GB"}, {0x0C0C, "fr_CA"}, {0x040C, "fr_FR"},
      {0x1009, "en_CA"}, {0x0411, "ja_JP"}, {0x0407, "de_DE"}, {0x0410, "it_IT"}};
  unsigned long id = lang_id.empty() ? 0x0409 : std::strtoul(lang_id.c_str(), nullptr, 0);
  auto it = kLocales.find(id);
  return it == kLocales.end() ? std::string() : it->second + ".UTF-8";
}

// Finds `relative` below `base` ignoring case, as Windows would; components
// that do not exist keep the spelling given.
fs::path ResolveNoCase(const fs::path& base, const fs::path& relative) {
  fs::path resolved = base;
  for (const fs::path& part : relative) {
    fs::path match = resolved / part;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(resolved, error)) {
      if (nexinst::EqualsNoCase(entry.path().filename().string(), part.string())) {
        match = entry.path();
        break;
      }
    }
    resolved = match;
  }
  return resolved;
}

struct ServiceFacts {
  std::string state, start_type;
};

// ---------------------------------------------------------------------------

// The one prefix of the program, made before the first test and removed
// after the last.
class WineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (Win64Dir().empty()) return;
    g_prefix = new WinePrefix;
    g_prefix->Create(&g_prefix_error);
  }
  void TearDown() override {
    if (g_prefix) g_prefix->Destroy();
    delete g_prefix;
    g_prefix = nullptr;
  }
};

TEST(Win32Registry, KeepsTypesAndExactBytesInTheRealRegistry) {
  if (Win64Dir().empty()) GTEST_SKIP() << kNotEnabled;
  ASSERT_TRUE(g_prefix_error.empty()) << g_prefix_error;
  fs::path out = g_prefix->dir() / "registry_check.txt";
  int status = g_prefix->Execute(
      {{kWine, WindowsPath(Win64Dir() / "win32/tests/nexinst_registry_check.exe")},
       {},
       "/dev/null",
       out,
       g_prefix->dir() / "registry_check.log"});
  EXPECT_EQ(status, 0) << ReadText(out);
}

class WineScenario : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (Win64Dir().empty()) GTEST_SKIP() << kNotEnabled;
    ASSERT_TRUE(g_prefix_error.empty()) << g_prefix_error;
    m_scenario = kScenarios / GetParam();
    m_work = g_prefix->dir() / "scenarios" / GetParam();
    m_root = m_work / "root";
    fs::create_directories(m_work);
    m_windows_root = WindowsPath(m_root);
  }

  // Leaves the prefix as the scenario found it, also after a failed assertion.
  void TearDown() override {
    for (const std::string& name : m_services) Wine({ServiceHelper(), "delete", name});
    if (m_registry_changed) RestoreRegistry(m_keys);
    RemoveWindowsFiles();
  }

  fs::path Win64Program(const char* relative) const { return Win64Dir() / relative; }

  int Wine(std::vector<std::string> args, std::vector<std::string> env = {},
           const fs::path& out = "/dev/null") {
    args.insert(args.begin(), kWine);
    return g_prefix->Execute({args, env, "/dev/null", out, m_work / "wine.log"});
  }

  void PlaceFakeTool(const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::remove(path);
    fs::copy_file(Win64Program("win32/tests/nexinst_fake_tool.exe"), path);
    m_placed.push_back(path);
  }

  void PrepareRoot(const nexinst::ProfileFile& system) {
    m_windows_name = system.Get("System", "WindowsDirectory");
    if (m_windows_name.empty()) m_windows_name = "Windows";
    fs::create_directories(m_root);
    fs::path source = m_scenario / "root";
    if (fs::exists(source)) {
      for (const auto& entry : fs::recursive_directory_iterator(source)) {
        fs::path relative = fs::relative(entry.path(), source);
        if (*relative.begin() == m_windows_name || relative == "registry.reg") continue;
        if (entry.is_directory()) {
          fs::create_directories(m_root / relative);
        } else if (relative.extension() == ".fake") {
          // A fake program found through the path search: "<program>.exe".
          fs::path target = m_root / relative;
          PlaceFakeTool(target.replace_extension(".exe"));
        } else {
          fs::create_directories((m_root / relative).parent_path());
          fs::copy_file(entry.path(), m_root / relative);
        }
      }
    }
    for (const char* tool : {"program/drvhelpnt.exe", "program/drvhelpcl.exe"}) {
      if (!fs::exists(m_root / tool)) PlaceFakeTool(m_root / tool);
    }
    fs::copy_file(Win64Program("win32/nexinst.exe"), m_root / "program/nexinst.exe");
    m_placed.push_back(m_root / "program/nexinst.exe");

    // The Windows folder of the scenario goes into the prefix's own.
    fs::path windows = source / m_windows_name;
    if (fs::exists(windows)) {
      for (const auto& entry : fs::recursive_directory_iterator(windows)) {
        if (!entry.is_regular_file()) continue;
        fs::path relative = fs::relative(entry.path(), windows);
        fs::path target = ResolveNoCase(g_prefix->WindowsFolder(), relative);
        fs::create_directories(target.parent_path());
        fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
        m_windows_files.emplace_back(m_windows_name / relative, target);
      }
    }
  }

  // The scenario's registry with $ROOT filled in, and the version Wine
  // reports to nexinst.exe.
  void ImportRegistry(const nexinst::ProfileFile& system) {
    std::string text = ReadText(m_scenario / "root/registry.reg");
    if (text.empty()) text = "REGEDIT4\n";
    text = ReplaceAll(text, "$ROOT", ReplaceAll(m_windows_root, "\\", "\\\\"));
    text += "\n[HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\nexinst.exe]\n\"Version\"=\"" +
            WineVersion(system) + "\"\n";
    WriteText(m_work / "import.reg", text);
    m_registry_changed = true;
    ASSERT_EQ(Wine({"regedit", "/S", WindowsPath(m_work / "import.reg")}), 0);
  }

  // regedit /E of each key, as REGEDIT4 text (empty for a missing key).
  std::string Export(const std::vector<std::string>& keys, const std::string& tag) {
    std::string all = "REGEDIT4\n";
    for (size_t i = 0; i < keys.size(); ++i) {
      fs::path file = m_work / (tag + std::to_string(i) + ".reg");
      fs::remove(file);
      Wine({"regedit", "/E", WindowsPath(file), keys[i]});
      if (!fs::exists(file)) continue;
      std::string text = RegeditExportAsRegedit4(ReadText(file));
      all += "\n" + text.substr(std::min(text.size(), text.find('\n') + 1));
    }
    return all;
  }

  void RestoreRegistry(const std::vector<std::string>& keys) {
    std::string text = "REGEDIT4\n\n";
    for (const std::string& key : keys) text += "[-" + key + "]\n";
    WriteText(m_work / "remove.reg", text);
    Wine({"regedit", "/S", WindowsPath(m_work / "remove.reg")});
    for (size_t i = 0; i < keys.size(); ++i) {
      fs::path file = m_work / ("baseline" + std::to_string(i) + ".reg");
      if (fs::exists(file)) Wine({"regedit", "/S", WindowsPath(file)});
    }
  }

  // Services of services.ini: [NAME] State=1|4, StartType=N.
  std::map<std::string, ServiceFacts> ServicesOf(const std::string& text) {
    std::map<std::string, ServiceFacts> services;
    std::string section;
    for (const std::string& line : Lines(WithoutCarriageReturns(text))) {
      if (line.starts_with("[") && line.ends_with("]")) {
        section = line.substr(1, line.size() - 2);
      } else if (section != "ServiceManager" && !section.empty()) {
        if (line.starts_with("State=")) services[section].state = line.substr(6);
        if (line.starts_with("StartType=")) services[section].start_type = line.substr(10);
      }
    }
    return services;
  }

  std::string ServiceHelper() const {
    return WindowsPath(Win64Program("win32/tests/nexinst_service.exe"));
  }

  std::optional<ServiceFacts> QueryService(const std::string& name) {
    fs::path out = m_work / "service.txt";
    if (Wine({ServiceHelper(), "query", name}, {}, out) != 0) return std::nullopt;
    nexinst::ProfileFile facts = nexinst::ProfileFile::Parse("[S]\n" + ReadText(out));
    return ServiceFacts{facts.Get("S", "State"), facts.Get("S", "StartType")};
  }

  // Files left in the root and in the prefix's Windows folder, as the
  // Linux runner lists them.
  std::string FilesLeft() {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(m_root)) {
      std::string relative = fs::relative(entry.path(), m_root).string();
      bool placed = std::find(m_placed.begin(), m_placed.end(), entry.path()) != m_placed.end();
      if (!entry.is_regular_file() || placed || relative == "calls.log" ||
          relative.starts_with("exit_codes/")) {
        continue;
      }
      files.push_back(relative + "\n");
    }
    for (const auto& [relative, target] : m_windows_files) {
      if (fs::exists(target)) files.push_back(relative.string() + "\n");
    }
    std::sort(files.begin(), files.end());
    std::string out;
    for (const std::string& file : files) out += file;
    return out;
  }

  void RemoveWindowsFiles() {
    for (const auto& [relative, target] : m_windows_files) {
      std::error_code ignored;
      fs::remove(target, ignored);
    }
  }

  fs::path m_scenario, m_work, m_root;
  std::string m_windows_root;
  std::string m_windows_name;  // the Windows folder's name in the scenario's root
  std::vector<std::string> m_keys;
  bool m_registry_changed = false;
  std::vector<std::string> m_services;
  std::vector<fs::path> m_placed;
  std::vector<std::pair<fs::path, fs::path>> m_windows_files;
};

TEST_P(WineScenario, MatchesExpectedFiles) {
  const fs::path expected = m_scenario / "expected";
  // Facts that Wine cannot take: these scenarios run only on the Linux host.
  if (ReadText(expected / "stderr").find("Error OpenSCManager") != std::string::npos) {
    GTEST_SKIP() << "Linux host only: the service manager of Windows cannot be made to fail";
  }
  if (fs::exists(m_scenario / "root/bin/net")) {
    GTEST_SKIP() << "Linux host only: the scenario replaces net, which Windows always has";
  }
  if (nexinst::ProfileFile::Parse(ReadText(m_scenario / "root/services.ini"))
          .Get("ServiceManager", "Locked") == "1") {
    GTEST_SKIP() << "Linux host only: Wine's service manager grants the database lock to a "
                    "second process while another holds it";
  }

  nexinst::ProfileFile system = nexinst::ProfileFile::Parse(ReadText(m_scenario / "root/system.ini"));
  std::string locale = LocaleFor(system.Get("System", "DefaultLangID"));
  ASSERT_FALSE(locale.empty()) << "no locale known for DefaultLangID "
                               << system.Get("System", "DefaultLangID");

  PrepareRoot(system);
  m_keys = ScenarioKeys(
      {ReadText(m_scenario / "root/registry.reg"), ReadText(expected / "registry.reg")});
  const std::vector<std::string>& keys = m_keys;
  std::string error;
  std::set<std::string> baseline = RegLines(Export(keys, "baseline"), &error);
  ASSERT_TRUE(error.empty()) << "baseline export: " << error;
  ImportRegistry(system);

  std::map<std::string, ServiceFacts> services =
      ServicesOf(ReadText(m_scenario / "root/services.ini"));
  for (const auto& [name, facts] : services) {
    ASSERT_TRUE(facts.state == "1" || facts.state == "4") << name << ": State " << facts.state;
    m_services.push_back(name);
    ASSERT_EQ(Wine({ServiceHelper(), "create", name, facts.state, facts.start_type}), 0)
        << "creating service " << name << ": " << ReadText(m_work / "wine.log");
  }

  // The run.
  std::vector<std::string> argv{kWine, WindowsPath(m_root / "program/nexinst.exe")};
  for (const std::string& line : Lines(ReadText(m_scenario / "args"))) argv.push_back(line);
  fs::path input = fs::exists(m_scenario / "stdin") ? m_scenario / "stdin" : "/dev/null";
  fs::remove(m_work / "stderr");
  int exit_code = g_prefix->Execute(
      {argv,
       {"WINEDEBUG=-all,warn+debugstr", "LANG=" + locale, "LC_ALL=" + locale,
        "NEXINST_ROOT=" + m_windows_root, "NEXINST_WAIT_SCALE=0",
        "WINEPATH=" + WindowsPath(m_root / "bin")},
       input,
       m_work / "stdout",
       m_work / "stderr"});

  std::map<std::string, std::optional<ServiceFacts>> services_after;
  for (const auto& [name, facts] : services) services_after[name] = QueryService(name);
  std::set<std::string> after = RegLines(
      ReplaceAll(ReplaceAll(Export(keys, "after"), ReplaceAll(m_windows_root, "\\", "\\\\"), "$ROOT"),
                 "C:\\\\windows/", "$ROOT/" + m_windows_name + "/"),
      &error);
  std::string files = FilesLeft();
  ASSERT_TRUE(error.empty()) << "export after the run: " << error;

  // Expected results, where a real Windows differs from the Linux runner by
  // design: net is the system's own (its calls are not logged, its exit code
  // is its own, and it really starts and stops the service), and there are
  // no windows to broadcast to.
  std::string expected_calls, last_net;
  for (const std::string& line : Lines(ReadText(expected / "calls.log"))) {
    if (line.starts_with("net ")) {
      last_net = line;
    } else {
      expected_calls += line + "\n";
      last_net.clear();
    }
  }
  std::string expected_exit = ReadText(expected / "exit_code");
  if (!last_net.empty() && fs::exists(m_scenario / "root/exit_codes/net")) expected_exit = "0\n";
  std::string expected_stderr = ReadText(expected / "stderr");
  for (size_t at = expected_stderr.find("(broadcast of the window message");
       at != std::string::npos; at = expected_stderr.find("(broadcast of the window message")) {
    expected_stderr.erase(at, expected_stderr.find('\n', at) + 1 - at);
  }
  std::string actual_stderr = DebuggerOutputAndStderr(ReadText(m_work / "stderr"));

  std::set<std::string> expected_lines =
      RegLines(ReadText(expected / "registry.reg"), &error);
  ASSERT_TRUE(error.empty()) << "expected registry: " << error;

  auto clean = [&](const std::string& text) {
    return WithRootMarker(WithoutCarriageReturns(text), m_windows_root);
  };
  EXPECT_EQ(expected_exit, std::to_string(exit_code) + "\n") << "exit code";
  EXPECT_EQ(ReadText(expected / "stdout"), clean(ReadText(m_work / "stdout"))) << "stdout";
  EXPECT_EQ(expected_stderr, clean(actual_stderr)) << "stderr (debugger output)";
  EXPECT_EQ(Difference(expected_lines, baseline), Difference(after, baseline)) << "registry";
  EXPECT_EQ(expected_calls, clean(ReadText(m_root / "calls.log"))) << "calls.log";
  EXPECT_EQ(ReadText(expected / "files"), files) << "files";

  std::map<std::string, ServiceFacts> expected_services =
      ServicesOf(ReadText(expected / "services.ini"));
  for (const auto& [name, facts] : expected_services) {
    // The fake net of the Linux runner leaves the state alone; the real one
    // leaves the service as its last command says.
    ServiceFacts wanted = facts;
    for (const std::string& line : Lines(ReadText(expected / "calls.log"))) {
      if (line.starts_with("net [start]")) wanted.state = "4";
      if (line.starts_with("net [stop]")) wanted.state = "1";
    }
    ASSERT_TRUE(services_after[name].has_value()) << "service " << name << " is gone";
    EXPECT_EQ(wanted.state, services_after[name]->state) << "service " << name << " State";
    EXPECT_EQ(wanted.start_type, services_after[name]->start_type)
        << "service " << name << " StartType";
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, WineScenario, ::testing::ValuesIn(ScenarioNames()),
                         [](const ::testing::TestParamInfo<std::string>& scenario) {
                           std::string name = scenario.param;
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new WineEnvironment);
  if (Win64Dir().empty()) {
    std::printf("%s: set NEXINST_WIN64_DIR to the win64 build's nexinst folder\n", kNotEnabled);
  }
  return RUN_ALL_TESTS();
}
