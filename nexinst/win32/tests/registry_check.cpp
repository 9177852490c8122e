// Checks the Win32 registry port against the real registry (run under Wine by
// the Wine suite): every value reads back with the type and the exact bytes
// written, including strings padded with zero bytes, which the registry
// editor's export cannot show. Prints one line per failed check and ends with
// "N passed, N failed"; the exit code is the number of failures.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "win32_registry.h"

namespace {

using nexinst::RegValue;

int g_passed = 0;
int g_failed = 0;

void Check(bool ok, const std::string& what) {
  if (ok) {
    ++g_passed;
  } else {
    ++g_failed;
    std::printf("FAILED: %s\n", what.c_str());
  }
}

}  // namespace

int main() {
  nexinst::Win32Registry registry;
  const std::string key = "SOFTWARE\\NexinstRegistryCheck";
  const std::string sub = key + "\\Ndi\\params\\NetBand";
  registry.DeleteKey(key);

  Check(!registry.CreateKey(""), "an empty path is not created");
  Check(registry.CreateKey(sub), "a key is created with its missing parents");
  Check(registry.KeyExists(key + "\\Ndi"), "the parents exist");

  struct Case {
    const char* name;
    RegValue value;
  };
  const Case cases[] = {
      {"padded32", RegValue::FixedString("5Ghz + 2.4Ghz", 32)},
      {"padded4", RegValue::FixedString("12", 4)},
      {"text", RegValue::String("Net")},
      {"empty", RegValue::String("")},
      {"dword", RegValue::Dword(0x8000)},
      {"binary", RegValue{nexinst::kRegBinary, {0x00, 0x80, 0x00, 0x00}}},
      {"", RegValue::String("default value")},
  };
  for (const Case& c : cases) {
    std::string name = std::string("value \"") + c.name + "\"";
    Check(registry.SetValue(sub, c.name, c.value), name + " is written");
    std::optional<RegValue> read = registry.QueryValue(sub, c.name);
    Check(read && *read == c.value, name + " reads back with its type and bytes");
  }
  std::optional<std::vector<std::pair<std::string, RegValue>>> values = registry.Values(sub);
  Check(values && values->size() == std::size(cases), "every value is listed");
  for (const Case& c : cases) {
    bool listed = values && std::any_of(values->begin(), values->end(), [&](const auto& v) {
                    return v.first == c.name && v.second == c.value;
                  });
    Check(listed, std::string("value \"") + c.name + "\" is listed with its bytes");
  }
  Check(registry.QueryValue(sub, "PADDED4") == registry.QueryValue(sub, "padded4"),
        "value names compare ignoring case");

  Check(registry.DeleteValue(sub, "text"), "a value is deleted");
  Check(!registry.DeleteValue(sub, "text"), "a missing value is not deleted");
  Check(!registry.QueryValue(sub, "text"), "a deleted value is gone");
  Check(!registry.SetValue(key + "\\Missing", "x", RegValue::Dword(1)),
        "no value is written to a missing key");
  Check(!registry.SubKeys(key + "\\Missing"), "a missing key has no subkey list");
  std::optional<std::vector<std::string>> subkeys = registry.SubKeys(key);
  Check(subkeys && *subkeys == std::vector<std::string>{"Ndi"}, "subkeys are listed");

  Check(registry.DeleteKey(key) == 0, "a key is deleted with everything below it");
  Check(!registry.KeyExists(sub), "nothing below it is left");
  Check(registry.DeleteKey(key) == 2, "deleting a missing key reports 2");

  std::printf("%d passed, %d failed\n", g_passed, g_failed);
  return g_failed;
}
