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

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "profile_file.h"
#include "text.h"
#include "wine_prefix.h"
#include "wine_texts.h"

namespace fs = std::filesystem;

namespace {

using namespace nexinst::wine;

const fs::path kScenarios = NEXINST_SCENARIO_DIR;
constexpr char kNotEnabled[] = "nexinst_wine_test: not enabled";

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

WinePrefix* g_prefix = nullptr;
std::string g_prefix_error;

// The fresh prefix's own state of every key a scenario names, exported
// before the first scenario: upper-case key -> its export, an empty path
// when the fresh prefix has no such key. Every scenario starts from it and
// leaves it behind, whatever an earlier scenario did to the same keys.
std::map<std::string, fs::path> g_pristine;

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
    if (g_prefix->Create(&g_prefix_error)) ExportPristineKeys();
  }
  void TearDown() override {
    if (g_prefix) g_prefix->Destroy();
    delete g_prefix;
    g_prefix = nullptr;
    g_pristine.clear();
  }

 private:
  static void ExportPristineKeys() {
    fs::path dir = g_prefix->dir() / "pristine";
    fs::create_directories(dir);
    for (const std::string& name : ScenarioNames()) {
      const fs::path scenario = kScenarios / name;
      for (const std::string& key : ScenarioKeys({ReadText(scenario / "root/registry.reg"),
                                                  ReadText(scenario / "expected/registry.reg")})) {
        std::string upper = nexinst::ToUpper(key);
        if (g_pristine.contains(upper)) continue;
        fs::path file = dir / (std::to_string(g_pristine.size()) + ".reg");
        g_prefix->Execute({{kWine, "regedit", "/E", WindowsPath(file), key},
                           {},
                           "/dev/null",
                           "/dev/null",
                           dir / "export.log"});
        g_pristine[upper] = fs::exists(file) ? file : fs::path();
      }
    }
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
    // A run of the same scenario before this one (--gtest_repeat) leaves its
    // folder behind.
    fs::remove_all(m_work);
    fs::create_directories(m_work);
    m_windows_root = WindowsPath(m_root);
  }

  // Leaves the prefix's keys as the fresh prefix had them, also after a
  // failed assertion; the next scenario checks that they are.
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
    // Under a full, loaded ctest run regedit now and then exits with a failure and nothing in
    // its log; importing the same file again is harmless, so it is tried up to three times.
    int status = -1;
    for (int attempt = 0; attempt < 3 && status != 0; ++attempt) {
      status = Wine({"regedit", "/S", WindowsPath(m_work / "import.reg")});
    }
    ASSERT_EQ(status, 0);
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

  // The fresh prefix's export of each key (nothing for a key it lacks).
  static std::vector<fs::path> PristineFiles(const std::vector<std::string>& keys) {
    std::vector<fs::path> files;
    for (const std::string& key : keys) {
      auto it = g_pristine.find(nexinst::ToUpper(key));
      if (it != g_pristine.end() && !it->second.empty()) files.push_back(it->second);
    }
    return files;
  }

  // The keys as the fresh prefix had them, as REGEDIT4 text.
  static std::string PristineExport(const std::vector<std::string>& keys) {
    std::string all = "REGEDIT4\n";
    for (const fs::path& file : PristineFiles(keys)) {
      std::string text = RegeditExportAsRegedit4(ReadText(file));
      all += "\n" + text.substr(std::min(text.size(), text.find('\n') + 1));
    }
    return all;
  }

  // Deletes the keys with everything below them and brings back what the
  // fresh prefix had there; false when regedit fails.
  bool RestoreRegistry(const std::vector<std::string>& keys) {
    std::string text = "REGEDIT4\n\n";
    for (const std::string& key : keys) text += "[-" + key + "]\n";
    WriteText(m_work / "remove.reg", text);
    bool ok = Wine({"regedit", "/S", WindowsPath(m_work / "remove.reg")}) == 0;
    for (const fs::path& file : PristineFiles(keys)) {
      ok = Wine({"regedit", "/S", WindowsPath(file)}) == 0 && ok;
    }
    return ok;
  }

  // Services of services.ini: [NAME] State=1|4, StartType=N.
  static std::map<std::string, ServiceFacts> ServicesOf(const std::string& text) {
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

  // Why the scenario runs only on the Linux host; empty when it runs here.
  std::string LinuxOnlyReason() const {
    if (ReadText(m_scenario / "expected/stderr").find("Error OpenSCManager") != std::string::npos) {
      return "Linux host only: the service manager of Windows cannot be made to fail";
    }
    if (fs::exists(m_scenario / "root/bin/net")) {
      return "Linux host only: the scenario replaces net, which Windows always has";
    }
    if (nexinst::ProfileFile::Parse(ReadText(m_scenario / "root/services.ini"))
            .Get("ServiceManager", "Locked") == "1") {
      return "Linux host only: Wine's service manager grants the database lock to a second "
             "process while another holds it";
    }
    return std::string();
  }

  int RunNexinst(const std::string& locale) {
    std::vector<std::string> argv{kWine, WindowsPath(m_root / "program/nexinst.exe")};
    for (const std::string& line : Lines(ReadText(m_scenario / "args"))) argv.push_back(line);
    fs::path input = fs::exists(m_scenario / "stdin") ? m_scenario / "stdin" : "/dev/null";
    fs::remove(m_work / "stderr");
    return g_prefix->Execute({argv,
                              {"WINEDEBUG=-all,warn+debugstr", "LANG=" + locale, "LC_ALL=" + locale,
                               "NEXINST_ROOT=" + m_windows_root, "NEXINST_WAIT_SCALE=0",
                               "WINEPATH=" + WindowsPath(m_root / "bin")},
                              input,
                              m_work / "stdout",
                              m_work / "stderr"});
  }

  struct Expected {
    std::string exit_code, stderr_text, calls;
    std::map<std::string, ServiceFacts> services;
  };

  // The expected files, where a real Windows differs from the Linux runner by
  // design: net is the system's own (its calls are not logged, its exit code
  // is its own, and it really starts and stops the service), and there are
  // no windows to broadcast to.
  Expected ExpectedOnWindows() const {
    const fs::path expected = m_scenario / "expected";
    Expected wanted;
    std::string last_net;
    for (const std::string& line : Lines(ReadText(expected / "calls.log"))) {
      if (line.starts_with("net ")) {
        last_net = line;
      } else {
        wanted.calls += line + "\n";
        last_net.clear();
      }
    }
    wanted.exit_code = ReadText(expected / "exit_code");
    if (!last_net.empty() && fs::exists(m_scenario / "root/exit_codes/net"))
      wanted.exit_code = "0\n";
    wanted.stderr_text = ReadText(expected / "stderr");
    const std::string broadcast = "(broadcast of the window message";
    for (size_t at = wanted.stderr_text.find(broadcast); at != std::string::npos;
         at = wanted.stderr_text.find(broadcast)) {
      wanted.stderr_text.erase(at, wanted.stderr_text.find('\n', at) + 1 - at);
    }
    // The fake net of the Linux runner leaves the state alone; the real one
    // leaves the service as its last command says.
    wanted.services = ServicesOf(ReadText(expected / "services.ini"));
    for (auto& [name, facts] : wanted.services) {
      for (const std::string& line : Lines(ReadText(expected / "calls.log"))) {
        if (line.starts_with("net [start]")) facts.state = "4";
        if (line.starts_with("net [stop]")) facts.state = "1";
      }
    }
    return wanted;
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
  if (std::string reason = LinuxOnlyReason(); !reason.empty()) GTEST_SKIP() << reason;
  const fs::path expected = m_scenario / "expected";
  nexinst::ProfileFile system =
      nexinst::ProfileFile::Parse(ReadText(m_scenario / "root/system.ini"));
  std::string locale = LocaleFor(system.Get("System", "DefaultLangID"));
  ASSERT_FALSE(locale.empty()) << "no locale known for DefaultLangID "
                               << system.Get("System", "DefaultLangID");

  PrepareRoot(system);
  m_keys = ScenarioKeys(
      {ReadText(m_scenario / "root/registry.reg"), ReadText(expected / "registry.reg")});
  // Whatever an earlier scenario left at these keys goes first. regedit has
  // been seen to exit with a failure now and then: the keys are then restored
  // once more, and the scenario starts only from the fresh prefix's state.
  m_registry_changed = true;
  std::string error;
  std::set<std::string> pristine = RegLines(PristineExport(m_keys), &error);
  ASSERT_TRUE(error.empty()) << "export of the fresh prefix: " << error;
  std::set<std::string> baseline;
  for (int attempt = 0; attempt < 3; ++attempt) {
    bool restored = RestoreRegistry(m_keys);
    baseline = RegLines(Export(m_keys, "baseline"), &error);
    ASSERT_TRUE(error.empty()) << "baseline export: " << error;
    if (restored && baseline == pristine) break;
  }
  ASSERT_EQ("", Difference(baseline, pristine)) << "left at the keys before the import";
  ASSERT_EQ("", Difference(pristine, baseline)) << "missing at the keys before the import";
  ImportRegistry(system);
  std::map<std::string, ServiceFacts> services =
      ServicesOf(ReadText(m_scenario / "root/services.ini"));
  for (const auto& [name, facts] : services) {
    ASSERT_TRUE(facts.state == "1" || facts.state == "4") << name << ": State " << facts.state;
    m_services.push_back(name);
    ASSERT_EQ(Wine({ServiceHelper(), "create", name, facts.state, facts.start_type}), 0)
        << "creating service " << name << ": " << ReadText(m_work / "wine.log");
  }

  int exit_code = RunNexinst(locale);

  std::map<std::string, std::optional<ServiceFacts>> services_after;
  for (const auto& [name, facts] : services) services_after[name] = QueryService(name);
  // The root and the prefix's Windows folder (C:\windows) show as the Linux
  // runner names them: $ROOT and $ROOT/<WindowsDirectory>.
  std::set<std::string> after = RegLines(
      ReplaceAll(
          ReplaceAll(Export(m_keys, "after"), ReplaceAll(m_windows_root, "\\", "\\\\"), "$ROOT"),
          "C:\\\\windows\\\\", "$ROOT/" + m_windows_name + "\\\\"),
      &error);
  ASSERT_TRUE(error.empty()) << "export after the run: " << error;
  std::set<std::string> expected_registry = RegLines(ReadText(expected / "registry.reg"), &error);
  ASSERT_TRUE(error.empty()) << "expected registry: " << error;
  Expected wanted = ExpectedOnWindows();

  auto clean = [&](const std::string& text) {
    return WithRootMarker(WithoutCarriageReturns(text), m_windows_root);
  };
  EXPECT_EQ(wanted.exit_code, std::to_string(exit_code) + "\n") << "exit code";
  EXPECT_EQ(ReadText(expected / "stdout"), clean(ReadText(m_work / "stdout"))) << "stdout";
  EXPECT_EQ(wanted.stderr_text, clean(DebuggerOutputAndStderr(ReadText(m_work / "stderr"))))
      << "stderr (debugger output)";
  EXPECT_EQ(Difference(expected_registry, baseline), Difference(after, baseline)) << "registry";
  EXPECT_EQ(wanted.calls, clean(ReadText(m_root / "calls.log"))) << "calls.log";
  EXPECT_EQ(ReadText(expected / "files"), FilesLeft()) << "files";
  for (const auto& [name, facts] : wanted.services) {
    ASSERT_TRUE(services_after[name].has_value()) << "service " << name << " is gone";
    EXPECT_EQ(facts.state, services_after[name]->state) << "service " << name << " State";
    EXPECT_EQ(facts.start_type, services_after[name]->start_type)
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
