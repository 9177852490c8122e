// The layering of mivo's sources, read from their includes: each folder includes only the
// folders below it, the text toolkit stands below everything else, no more than two units
// (a unit is x.h with x.cpp) reach each other, and only the program's start-up includes the
// application class; tests, fuzz targets, benchmarks and test fakes are left out of those
// but the text toolkit's rule. No file, tests included, takes anything from another
// folder's tests/. The tree is the one this test was built from (MIVO_SOURCE_DIR).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLargestGroup = 2;

// The folders of mivo/ whose sources each folder may include besides its own: the cores
// below, the front ends (app over editors, cli over fleet) on top, and no front end
// included by anything. A new folder is given its place here.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"ports", {}},
    {"text", {}},
    {"testsupport", {}},
    {"settings", {"ports", "text"}},
    {"pages", {"ports", "settings", "text"}},
    {"link", {"ports", "settings", "text"}},
    {"changes", {"pages", "ports", "settings", "text"}},
    {"history", {"changes", "ports", "settings", "text"}},
    {"operations", {"changes", "history", "link", "pages", "ports", "settings", "text"}},
    {"fleet", {"changes", "history", "link", "operations", "pages", "ports", "settings", "text"}},
    {"status",
     {"changes", "fleet", "history", "link", "operations", "pages", "ports", "settings", "text"}},
    {"editors", {"pages", "ports", "settings", "text"}},
    {"app",
     {"changes", "editors", "history", "link", "operations", "pages", "ports", "settings", "text"}},
    {"cli",
     {"changes", "fleet", "history", "link", "operations", "pages", "ports", "settings", "status",
      "text"}},
};

bool LeftOut(const fs::path& relative) {
  for (const fs::path& part : relative) {
    if (part == "tests" || part == "fuzz" || part == "bench" || part == "testing") return true;
  }
  return false;
}

// Paths below mivo/ of every source file (tests and their support too when `all`), and
// for each the files it includes.
std::map<std::string, std::vector<std::string>> ReadIncludes(const fs::path& root,
                                                             bool all = false) {
  static const std::regex include(R"(^\s*#\s*include\s+"([^"]+)\")");
  std::map<std::string, std::vector<std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp")) {
      continue;
    }
    const fs::path relative = path.lexically_relative(root);
    if (!all && LeftOut(relative)) continue;
    std::vector<std::string>& included = files[relative.generic_string()];
    std::ifstream in(path);
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
      if (std::regex_search(line, match, include)) included.push_back(match[1]);
    }
  }
  return files;
}

std::string UnitOf(const std::string& file) {
  return fs::path(file).replace_extension().generic_string();
}

// The strongly connected groups of units (Tarjan), each sorted.
std::vector<std::vector<std::string>> Groups(
    const std::map<std::string, std::vector<std::string>>& files) {
  std::map<std::string, std::set<std::string>> edges;
  std::set<std::string> units;
  for (const auto& [file, included] : files) units.insert(UnitOf(file));
  for (const auto& [file, included] : files) {
    const std::string from = UnitOf(file);
    edges[from];
    for (const std::string& target : included) {
      const std::string to = UnitOf(target);
      if (to != from && units.contains(to)) edges[from].insert(to);
    }
  }
  std::map<std::string, int> index;
  std::map<std::string, int> low;
  std::vector<std::string> stack;
  std::set<std::string> onStack;
  std::vector<std::vector<std::string>> groups;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& unit) {
    index[unit] = low[unit] = next++;
    stack.push_back(unit);
    onStack.insert(unit);
    for (const std::string& to : edges[unit]) {
      if (!index.contains(to)) {
        visit(to);
        low[unit] = std::min(low[unit], low[to]);
      } else if (onStack.contains(to)) {
        low[unit] = std::min(low[unit], index[to]);
      }
    }
    if (low[unit] != index[unit]) return;
    std::vector<std::string> group;
    std::string member;
    do {
      member = stack.back();
      stack.pop_back();
      onStack.erase(member);
      group.push_back(member);
    } while (member != unit);
    std::sort(group.begin(), group.end());
    groups.push_back(group);
  };
  for (const std::string& unit : units) {
    if (!index.contains(unit)) visit(unit);
  }
  return groups;
}

// "file -> included" for each include of a file in some folder's tests/ by a file outside
// that tests/ folder: test support others use belongs in a testing/ folder.
std::vector<std::string> ReachesIntoTests(
    const std::map<std::string, std::vector<std::string>>& files) {
  std::vector<std::string> found;
  for (const auto& [file, included] : files) {
    for (const std::string& target : included) {
      const std::size_t at = target.starts_with("tests/") ? 0 : target.find("/tests/");
      if (at == std::string::npos) continue;
      const std::string folder = target.substr(0, target.find("tests/", at) + 6);
      if (!file.starts_with(folder)) found.push_back(file + " -> " + target);
    }
  }
  return found;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "file -> included" for each include of another folder's file that `rules` does not allow
// the file's folder, and "folder: no rule" for a folder that has none. Includes without a
// folder (the file's own folder, Qt, the system) are left alone.
std::vector<std::string> FolderViolations(
    const std::map<std::string, std::vector<std::string>>& files,
    const std::map<std::string, std::set<std::string>>& rules) {
  std::vector<std::string> found;
  std::set<std::string> unruled;
  for (const auto& [file, included] : files) {
    const std::string folder = FolderOf(file);
    const auto rule = rules.find(folder);
    if (rule == rules.end()) {
      unruled.insert(folder);
      continue;
    }
    for (const std::string& target : included) {
      const std::string to = FolderOf(target);
      if (to.empty() || to == folder || rule->second.contains(to)) continue;
      found.push_back(file + " -> " + target);
    }
  }
  for (const std::string& folder : unruled) found.push_back(folder + ": no rule");
  return found;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

const fs::path kRoot = fs::path(MIVO_SOURCE_DIR);

TEST(IncludeLayering, FoldersIncludeOnlyTheFoldersBelowThem) {
  const auto files = ReadIncludes(kRoot);
  ASSERT_GT(files.size(), 100u) << "no sources under " << kRoot;
  EXPECT_EQ(Joined(FolderViolations(files, kMayInclude)), "");
}

TEST(IncludeLayering, NoMoreThanTwoUnitsReachEachOther) {
  const auto files = ReadIncludes(kRoot);
  ASSERT_GT(files.size(), 100u) << "no sources under " << kRoot;
  for (const std::vector<std::string>& group : Groups(files)) {
    EXPECT_LE(group.size(), kLargestGroup)
        << "these units include each other in a circle: " << Joined(group);
  }
}

TEST(IncludeLayering, OnlyTheStartUpIncludesTheApplicationClass) {
  // Windows take app/app_services.h; the application class belongs to main() and to its
  // own sources.
  const std::set<std::string> startUp = {"app/main.cpp", "app/mivo_app.h", "app/mivo_app.cpp",
                                         "app/file_commands.cpp"};
  std::vector<std::string> others;
  for (const auto& [file, included] : ReadIncludes(kRoot)) {
    if (startUp.contains(file)) continue;
    if (std::find(included.begin(), included.end(), "app/mivo_app.h") != included.end()) {
      others.push_back(file);
    }
  }
  EXPECT_TRUE(others.empty()) << "app/mivo_app.h is included by " << Joined(others);
}

TEST(IncludeLayering, NoFileReachesIntoAnotherFoldersTests) {
  const auto files = ReadIncludes(kRoot, true);
  EXPECT_EQ(Joined(ReachesIntoTests(files)), "");
}

// "file -> included" for each include of another folder of mivo by a file of `folder`
// (its tests, fuzz targets and test support included): a folder that every core stands on
// stands on nothing of theirs.
std::vector<std::string> IncludesBeyond(
    const std::map<std::string, std::vector<std::string>>& files, const std::string& folder) {
  std::vector<std::string> found;
  const std::string prefix = folder + "/";
  for (const auto& [file, included] : files) {
    if (!file.starts_with(prefix)) continue;
    for (const std::string& target : included) {
      const std::size_t slash = target.find('/');
      if (slash == std::string::npos || target.starts_with(prefix)) continue;
      if (fs::exists(kRoot / target.substr(0, slash))) found.push_back(file + " -> " + target);
    }
  }
  return found;
}

TEST(IncludeLayering, TheTextToolkitIncludesNoOtherFolder) {
  const auto files = ReadIncludes(kRoot, true);
  ASSERT_TRUE(files.contains("text/utf8.cpp"));
  EXPECT_EQ(Joined(IncludesBeyond(files, "text")), "");
}

// The guard itself: only a file inside the same tests/ folder may include from it.
TEST(IncludeLayering, FindsIncludesIntoAnotherFoldersTests) {
  const std::map<std::string, std::vector<std::string>> files = {
      {"link/tests/a_test.cpp", {"link/tests/fakes.h", "link/testing/fakes.h"}},
      {"link/fuzz/entries.cpp", {"link/tests/fakes.h"}},
      {"operations/tests/b_test.cpp", {"link/tests/fakes.h", "ports/testing/fake.h"}},
      {"app/tests/c_test.cpp", {"fixture.h", "editors/tests/input.h"}},
  };
  EXPECT_EQ(ReachesIntoTests(files),
            (std::vector<std::string>{"app/tests/c_test.cpp -> editors/tests/input.h",
                                      "link/fuzz/entries.cpp -> link/tests/fakes.h",
                                      "operations/tests/b_test.cpp -> link/tests/fakes.h"}));
}

// The guard itself: each folder's rule is broken by an include of a folder it may not
// include (a front end, or the folder above it), and a folder without a rule is named.
TEST(IncludeLayering, FindsEveryFolderIncludingOneAboveIt) {
  for (const auto& [folder, allowed] : kMayInclude) {
    for (const std::string above : {"app", "cli", "editors", "fleet", "operations"}) {
      if (above == folder || allowed.contains(above)) continue;
      const std::map<std::string, std::vector<std::string>> files = {
          {folder + "/a.cpp", {folder + "/a.h", "QString", above + "/b.h"}},
      };
      EXPECT_EQ(Joined(FolderViolations(files, kMayInclude)),
                folder + "/a.cpp -> " + above + "/b.h")
          << folder << " including " << above;
    }
  }
  const std::map<std::string, std::vector<std::string>> unruled = {
      {"newfolder/a.cpp", {"ports/message_port.h"}}, {"newfolder/b.cpp", {}}};
  EXPECT_EQ(Joined(FolderViolations(unruled, kMayInclude)), "newfolder: no rule");
  // What the table allows passes: the cores from below, Qt and the system, the own folder.
  const std::map<std::string, std::vector<std::string>> allowed = {
      {"operations/a.cpp", {"operations/a.h", "link/command_channel.h", "QString", "vector"}},
      {"app/b.cpp", {"editors/x.h", "operations/a.h", "ports/message_port.h"}}};
  EXPECT_EQ(Joined(FolderViolations(allowed, kMayInclude)), "");
}

// The guard itself: an include of another folder is found, the folder's own and a
// library's are not.
TEST(IncludeLayering, FindsIncludesBeyondAFolder) {
  const std::map<std::string, std::vector<std::string>> files = {
      {"text/csv.cpp", {"text/csv.h", "settings/config_line.h", "gtest/gtest.h"}},
      {"text/tests/csv_test.cpp", {"ports/testing/fake_messages.h", "text/csv.h"}},
      {"settings/config_file.cpp", {"text/utf8.h"}},
  };
  EXPECT_EQ(IncludesBeyond(files, "text"),
            (std::vector<std::string>{"text/csv.cpp -> settings/config_line.h",
                                      "text/tests/csv_test.cpp -> ports/testing/fake_messages.h"}));
}

// The guard itself: a circle of four units is found as one group.
TEST(IncludeLayering, FindsACircleOfUnits) {
  const std::map<std::string, std::vector<std::string>> files = {
      {"a/one.h", {"a/two.h"}},      {"a/two.cpp", {"a/two.h", "a/three.h"}},
      {"a/three.cpp", {"a/four.h"}}, {"a/four.cpp", {"a/one.h"}},
      {"a/five.h", {"a/one.h"}},     {"a/one.cpp", {"a/one.h", "ports/x.h"}},
  };
  const auto groups = Groups(files);
  const auto largest =
      std::max_element(groups.begin(), groups.end(),
                       [](const auto& a, const auto& b) { return a.size() < b.size(); });
  ASSERT_NE(largest, groups.end());
  EXPECT_EQ(Joined(*largest), "a/four a/one a/three a/two");
}

}  // namespace
