// Device install and removal through the device tool, and the clean-up of
// INF files, unknown device instances and shared-file counts.

#include <algorithm>
#include <cctype>

#include "installer.h"
#include "messages.h"

namespace nexinst {

namespace {

// Ends in a backslash so that a product name can be appended directly to form its uninstall key.
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char kSharedDllsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
constexpr size_t kInfSearchBytes = 2048;
constexpr uint64_t kInfMaxSize = 65536;
// File names matched in SetHarbekKey, case ignored, against the last path part of each SharedDLLs
// value name.
constexpr const char* kDriverFiles[] = {"TRQLIBW.DLL", "TRQMP3.VXD", "TRQMP5.SYS"};

// std::toupper is given an unsigned char value, as it requires; bytes above 0x7F change only if
// the current C locale maps them.
unsigned char UpperByte(unsigned char c) { return static_cast<unsigned char>(std::toupper(c)); }

// Case-insensitive search of `id` at every byte offset.
bool ContainsBytes(const std::vector<uint8_t>& data, std::string_view id) {
  // Plain scan at every offset, costing data size times ID length, which stays small with at most
  // kInfSearchBytes read per file; an empty id matches at offset 0.
  if (id.size() > data.size()) return false;
  for (size_t at = 0; at + id.size() <= data.size(); ++at) {
    size_t i = 0;
    while (i < id.size() &&
           UpperByte(data[at + i]) == UpperByte(static_cast<unsigned char>(id[i]))) {
      ++i;
    }
    if (i == id.size()) return true;
  }
  return false;
}

// Case-insensitive search of `id` widened to UTF-16 (little-endian) at every
// 16-bit offset.
bool ContainsUtf16(const std::vector<uint8_t>& data, std::string_view id) {
  // An odd trailing byte is ignored, and only even byte offsets are tried, so text starting at an
  // odd offset is not found.
  size_t units = data.size() / 2;
  if (id.size() > units) return false;
  for (size_t at = 0; at + id.size() <= units; ++at) {
    size_t i = 0;
    for (; i < id.size(); ++i) {
      // Little-endian, low byte first. Units below 0x80 are upper-cased like ASCII, while higher
      // units are compared as they are.
      uint16_t unit = static_cast<uint16_t>(data[2 * (at + i)] | (data[2 * (at + i) + 1] << 8));
      uint16_t want = UpperByte(static_cast<unsigned char>(id[i]));
      if (unit < 0x80) unit = UpperByte(static_cast<unsigned char>(unit));
      if (unit != want) break;
    }
    if (i == id.size()) return true;
  }
  return false;
}

// Text after the last / or \, or the whole path when it has neither.
std::string AfterLastSeparator(std::string_view path) {
  size_t pos = path.find_last_of("/\\");
  return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

// Replaces what follows the last dot, or appends when there is none: oem3.inf gives oem3.PNF, and
// README gives README.PNF.
std::string WithPnfExtension(std::string_view name) {
  size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot)) + ".PNF";
}

}  // namespace

// Runs the device tool to install (remove false) or remove the driver for each hardware ID. With
// extension set, it first asks the user and prepares the product's uninstall command, then starts
// that command after the tool without waiting. A refusal or an empty product name ends the call
// before any device work.
void Installer::InstallOrRemove(std::string_view line, bool remove, bool extension) {
  if (extension) {
    std::vector<std::string> lines(std::begin(msg::kUninstallLines),
                                   std::end(msg::kUninstallLines));
    if (!m_host.AskYesNo(msg::kUninstallCaption, lines)) {
      m_host.MessageBox(msg::kInformationCaption, msg::kUninstallCanceled);
      return;
    }
    constexpr std::string_view kWord = "-del_Extension";
    // The product name is whatever follows -del_Extension, with leading spaces and enclosing
    // quotes then stripped.
    std::string_view product = line.substr(line.find(kWord) + kWord.size());
    while (!product.empty() && std::isspace(static_cast<unsigned char>(product.front()))) {
      product.remove_prefix(1);
    }
    product = WithoutEnclosingQuotes(product);
    if (product.empty()) return;
    PrepareUninstallCommand(product);
  }

  std::vector<std::string> ids = ReadHardwareIds();
  // Without hardware IDs nothing runs, and the prepared uninstall command is not started either.
  if (ids.empty()) {
    m_host.MessageBox(msg::kWarningCaption, msg::kNoHardwareIds);
    return;
  }
  std::string inf = IniValue("INFO", "INF_File_name");
  bool can_run = !inf.empty();
  // Outside NT, the driver index file in the Windows INF folder is deleted before the tool runs;
  // if the Windows folder is unknown, the tool is not run at all.
  if (can_run && !IsNt()) {
    std::optional<std::string> windows = m_host.WindowsDirectory();
    if (windows) {
      m_host.DeleteFile(*windows + "/inf/Drvidx.bin");
    } else {
      can_run = false;
    }
  }
  if (can_run) {
    // -del or -ins, then the quoted INF path (m_driver_dir joined to the name with no separator
    // added), then each ID after a space.
    std::string arguments =
        std::string(remove ? "-del " : "-ins ") + "\"" + m_driver_dir + inf + "\"";
    for (const std::string& id : ids) arguments += " " + id;
    RunDeviceTool(arguments);
  }
  if (extension && !m_uninstall_command.empty()) StartWithoutWaiting(m_uninstall_command);
}

// Returns false, leaving m_uninstall_command untouched, when the product's uninstall key has no
// Save_UninstallString.
bool Installer::PrepareUninstallCommand(std::string_view product) {
  std::string key = kUninstallKey + std::string(product);
  std::optional<RegValue> saved = m_registry.QueryValue(key, "Save_UninstallString");
  if (!saved) return false;
  std::string command = saved->AsText();
  while (!command.empty() && command.back() == ' ') command.pop_back();
  size_t flag = command.find("-f");
  // -y goes in front of the first -f, or at the very start when there is none: app.exe -f x
  // becomes app.exe -y -f x.
  command.insert(flag == std::string::npos ? 0 : flag, "-y ");
  m_uninstall_command = command;
  // The saved value is restored as UninstallString, and the backup is deleted only after that
  // write succeeds, so a failed write keeps it.
  if (m_registry.SetValue(key, "UninstallString", *saved)) {
    m_registry.DeleteValue(key, "Save_UninstallString");
  }
  return true;
}

// On NT, the tool only installs the PNF of the configured INF; elsewhere, the driver index file is
// deleted instead.
void Installer::InsPnfOnly() {
  if (IsNt()) {
    std::string inf = IniValue("INFO", "INF_File_name");
    if (!inf.empty()) RunDeviceTool("-ins_PNF_only \"" + m_driver_dir + inf + "\"");
    return;
  }
  if (std::optional<std::string> windows = m_host.WindowsDirectory()) {
    m_host.DeleteFile(*windows + "/inf/Drvidx.bin");
  }
}

// Needs both the Windows folder and at least one hardware ID; otherwise it returns without
// touching any file.
void Installer::RemoveInfFiles() {
  std::optional<std::string> windows = m_host.WindowsDirectory();
  std::vector<std::string> ids = ReadHardwareIds();
  if (!windows || ids.empty()) return;

  // UTF-16 matching applies only on NT with m_unicode_inf set; otherwise IDs are searched as
  // bytes.
  bool unicode = IsNt() && m_unicode_inf;
  Trace(unicode ? msg::kUnicodeCompare : msg::kAnsiCompare);
  std::string kept = IniValue("INFO", "INF_File_name");
  if ((!IsNt() || !m_whql_driver) && !kept.empty()) TraceF(msg::kInfPreserved, kept.c_str());

  TraceF(msg::kNumberOfIds, static_cast<int>(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i) {
    TraceF(msg::kPnpIdOf, static_cast<int>(i), ids[i].c_str());
    std::string inf_dir = *windows + "/INF";
    Remove_INF_by_PNPID(inf_dir, ids[i], unicode, kept);
    // Outside NT, the Other subfolder of INF is searched as well.
    if (!IsNt()) Remove_INF_by_PNPID(inf_dir + "/Other", ids[i], unicode, kept);
  }
}

// Deletes every .inf in dir whose first kInfSearchBytes bytes contain id, and its .PNF too. An
// empty id is refused because ContainsBytes would match it in every file.
void Installer::Remove_INF_by_PNPID(const std::string& dir, const std::string& id, bool unicode,
                                    const std::string& kept_inf) {
  if (id.empty()) {
    Trace(msg::kInvalidPnpId);
    return;
  }
  // The configured INF is spared unless this is NT with m_whql_driver set, the same condition
  // under which RemoveInfFiles reports it preserved.
  bool skip_kept = !(IsNt() && m_whql_driver);
  for (const std::string& name : m_host.ListFiles(dir, "inf")) {
    if (skip_kept && EqualsNoCase(name, kept_inf)) continue;
    std::string path = dir + "/" + name;
    std::optional<uint64_t> size = m_host.FileSize(path);
    if (!size) {
      TraceF(msg::kCannotOpenInf, name.c_str());
      continue;
    }
    // Files above kInfMaxSize (65536 bytes) are skipped without a trace; an ID first appearing
    // after the bytes read is not found.
    if (*size > kInfMaxSize) continue;
    std::optional<std::vector<uint8_t>> head = m_host.ReadFileStart(path, kInfSearchBytes);
    if (!head) {
      TraceF(msg::kCannotReadInf, name.c_str());
      continue;
    }
    if (unicode ? ContainsUtf16(*head, id) : ContainsBytes(*head, id)) {
      TraceF(msg::kDeleteInf, name.c_str());
      m_host.DeleteFile(path);
      m_host.DeleteFile(dir + "/" + WithPnfExtension(name));
    }
  }
}

int32_t Installer::RemoveUnknownDevices() {
  std::vector<std::string> ids = ReadHardwareIds();
  if (ids.empty()) return 0;
  int32_t result = 0;
  for (const char* bus : {"PCI", "PCMCIA", "USB"}) {
    std::string marker = std::string(bus) + "\\";
    bool listed = std::any_of(ids.begin(), ids.end(), [&](const std::string& id) {
      return id.find(marker) != std::string::npos;
    });
    if (listed) result |= Remove_Unknown_Device(bus, ids);
  }
  return result;
}

// Deletes the instance keys of matching devices under the bus's Enum key. Returns 1 if any delete
// returned status 0, and 0 otherwise, including when the bus key's subkeys cannot be read.
int Installer::Remove_Unknown_Device(std::string_view bus, const std::vector<std::string>& ids) {
  Trace(msg::kRemoveUnknownDevice);
  std::string bus_key = EnumKey(bus);
  Trace(bus_key + "\n");
  std::optional<std::vector<std::string>> devices = m_registry.SubKeys(bus_key);
  if (!devices) return 0;
  std::string marker = std::string(bus) + "\\";
  int result = 0;
  for (const std::string& device : *devices) {
    std::string qualified = marker + device;
    bool listed = std::any_of(ids.begin(), ids.end(), [&](const std::string& id) {
      // Only IDs that carry this bus's prefix take part, and both tests ignore case.
      return ContainsNoCase(qualified, id) && ContainsNoCase(id, marker);
    });
    if (!listed) continue;
    std::string device_key = bus_key + "\\" + device;
    std::optional<std::vector<std::string>> instances = m_registry.SubKeys(device_key);
    if (!instances) continue;
    for (const std::string& instance : *instances) {
      std::string instance_key = device_key + "\\" + instance;
      std::optional<RegValue> device_class = m_registry.QueryValue(instance_key, "Class");
      // Instances whose Class starts with Net are left in place; every other instance of a
      // matching device is deleted.
      if (device_class && StartsWithNoCase(device_class->AsText(), "Net")) continue;
      long status = m_registry.DeleteKey(instance_key);
      TraceF(msg::kRegDeleteKeyStatus, static_cast<unsigned>(status));
      // One successful delete is enough for 1, whatever the other statuses were.
      if (status == 0) result = 1;
    }
  }
  return result;
}

void Installer::SetHarbekKey() {
  // Nothing is changed if the SharedDLLs key cannot be created.
  if (!m_registry.CreateKey(kSharedDllsKey)) return;
  // Collect first: deleting while enumerating by index would skip the value
  // that follows each deleted one.
  std::vector<std::string> doomed;
  for (const auto& [name, value] : m_registry.Values(kSharedDllsKey)
                                       .value_or(std::vector<std::pair<std::string, RegValue>>{})) {
    std::string file = AfterLastSeparator(name);
    for (const char* driver_file : kDriverFiles) {
      if (EqualsNoCase(file, driver_file)) doomed.push_back(name);
    }
  }
  for (const std::string& name : doomed) m_registry.DeleteValue(kSharedDllsKey, name);

  std::optional<std::string> windows = m_host.WindowsDirectory();
  // New counts are written only when the key exists and the Windows folder is known.
  if (!m_registry.KeyExists(kSharedDllsKey) || !windows) return;
  // The value names are compared as text with the paths Windows itself
  // writes there, so they take its separator whatever the host's.
  std::string system = *windows + (IsNt() ? "\\System32\\" : "\\System\\");
  for (const char* file : {"TRQMP3.VXD", "TRQMP5.SYS", "TRQLIBW.DLL"}) {
    // Each of the three driver files gets a count of 2 under its system-folder path.
    m_registry.SetValue(kSharedDllsKey, system + file, RegValue::Dword(2));
  }
}

void Installer::QueryDeviceState(std::string_view tool_arguments) {
  RunDeviceTool(tool_arguments);
  // Reads m_exit_code as left by that run: nonzero is traced as enabled, zero as disabled.
  Trace(m_exit_code != 0 ? msg::kDeviceEnabled : msg::kDeviceDisabled);
}

}  // namespace nexinst
