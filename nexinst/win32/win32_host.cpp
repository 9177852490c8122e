/*
 * Implements the installer's host operations on Win32: system facts, files, child processes, user
 * prompts and service control. Started processes are tracked by the host's own ids in a map of
 * process handles that the destructor closes. Pause can shorten real waits by a scale factor and
 * records the skipped time, which TickMs adds back so elapsed time still looks unscaled. The
 * service database lock lives in m_service_lock from LockServiceDatabase until
 * UnlockServiceDatabase or destruction. Prompts fall back to stdout, stdin or stderr when no
 * message box or window can be shown.
 */
#include "win32_host.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "messages.h"
#include "text.h"
#include "text_window.h"

// <windows.h> renames these to their ANSI forms; here they are the port's.
#undef MessageBox
#undef DeleteFile

namespace nexinst {

namespace {

using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);

// The version the system really runs: GetVersionEx reports 6.2 to programs
// without a compatibility manifest on later systems, RtlGetVersion does not.
OSVERSIONINFOW RealVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  // If ntdll or its RtlGetVersion export is not found, or the call does not return 0,
  // GetVersionExA is used instead, and only major, minor and platform are copied.
  auto get_version = ntdll ? reinterpret_cast<RtlGetVersionFunction>(
                                 reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                           : nullptr;
  if (!get_version || get_version(&info) != 0) {
    OSVERSIONINFOA ansi{};
    ansi.dwOSVersionInfoSize = sizeof(ansi);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&ansi);
#pragma GCC diagnostic pop
    info.dwMajorVersion = ansi.dwMajorVersion;
    info.dwMinorVersion = ansi.dwMinorVersion;
    info.dwPlatformId = ansi.dwPlatformId;
  }
  return info;
}

// Lines are joined with '\n' and no newline at the end.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += "\n";
    text += line;
  }
  return text;
}

// A service manager connection, closed when it goes out of scope.
class ServiceHandle {
 public:
  // Copying is deleted so each handle is closed exactly once.
  explicit ServiceHandle(SC_HANDLE handle) : m_handle(handle) {}
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;
  ~ServiceHandle() {
    if (m_handle) CloseServiceHandle(m_handle);
  }
  SC_HANDLE get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }

 private:
  SC_HANDLE m_handle;
};

constexpr char kActiveDatabase[] = SERVICES_ACTIVE_DATABASEA;

}  // namespace

// The locked service database and the manager connection that holds it.
struct Win32Host::ServiceLock {
  ServiceLock(SC_HANDLE manager_handle, SC_LOCK database_lock)
      : manager(manager_handle), lock(database_lock) {}
  // The body unlocks before the members are destroyed, so the lock is released while its manager
  // connection is still open.
  ~ServiceLock() { ::UnlockServiceDatabase(lock); }

  ServiceHandle manager;
  SC_LOCK lock;
};

Win32Host::Win32Host(const Options& options) : m_options(options) {}

Win32Host::~Win32Host() {
  for (const auto& [id, handle] : m_processes) CloseHandle(handle);
}

SystemFacts Win32Host::System() const {
  OSVERSIONINFOW version = RealVersion();
  SystemFacts facts;
  facts.family =
      version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? WindowsFamily::k9x : WindowsFamily::kNT;
  facts.major = static_cast<int>(version.dwMajorVersion);
  facts.minor = static_cast<int>(version.dwMinorVersion);
  facts.default_lang_id = GetSystemDefaultLangID();
  return facts;
}

std::string Win32Host::ProgramPath() const {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    // A length equal to the buffer size means the name was cut off, so the buffer doubles and the
    // call repeats: 260, then 520, and so on.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::optional<std::string> Win32Host::WindowsDirectory() const {
  char buffer[MAX_PATH + 1];
  UINT length = GetWindowsDirectoryA(buffer, sizeof(buffer));
  // 0 means failure, and a length at or above the buffer size means the buffer was too small.
  if (length == 0 || length >= sizeof(buffer)) return std::nullopt;
  std::string directory(buffer, length);
  // Trailing separators are removed, but a drive root such as "C:\" keeps its three characters.
  while (directory.size() > 3 && (directory.back() == '\\' || directory.back() == '/')) {
    directory.pop_back();
  }
  return directory;
}

std::string Win32Host::ReadProfileString(std::string_view file, std::string_view section,
                                         std::string_view key) {
  // The value is empty when the key is missing, which comes from the "" default.
  char value[128];
  std::string file_name(file), section_name(section), key_name(key);
  DWORD length = GetPrivateProfileStringA(section_name.c_str(), key_name.c_str(), "", value,
                                          sizeof(value), file_name.c_str());
  return std::string(value, length);
}

void Win32Host::Trace(std::string_view text) { OutputDebugStringA(std::string(text).c_str()); }

void Win32Host::Pause(int ms) {
  if (ms <= 0) return;
  // With wait_scale 0.1, Pause(1000) sleeps 100 ms and adds 900 to m_skipped_ms, so TickMs still
  // advances by 1000.
  auto real = static_cast<DWORD>(ms * m_options.wait_scale);
  Sleep(real);
  m_skipped_ms += ms - static_cast<int64_t>(real);
}

int64_t Win32Host::TickMs() { return static_cast<int64_t>(GetTickCount64()) + m_skipped_ms; }

std::optional<ProcessId> Win32Host::Start(std::string_view command_line, bool hidden) {
  std::string line(command_line);
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  DWORD flags = 0;
  if (hidden) {
    // Hidden children get both a hidden first window and no console window.
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    flags = CREATE_NO_WINDOW;
  }
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                      &startup, &process)) {
    return std::nullopt;
  }
  // Only the process handle is kept; the thread handle is not needed.
  CloseHandle(process.hThread);
  ProcessId id = m_next_process++;
  m_processes[id] = process.hProcess;
  return id;
}

bool Win32Host::WaitForExit(ProcessId process, int ms) {
  auto it = m_processes.find(process);
  // An unknown id counts as already exited.
  if (it == m_processes.end()) return true;
  // A negative ms converts to a huge DWORD, so -1 becomes INFINITE.
  return WaitForSingleObject(it->second, static_cast<DWORD>(ms)) == WAIT_OBJECT_0;
}

std::optional<uint32_t> Win32Host::ExitCode(ProcessId process) {
  auto it = m_processes.find(process);
  if (it == m_processes.end()) return std::nullopt;
  DWORD code = 0;
  // A process that is still running reports STILL_ACTIVE (259) as its code.
  if (!GetExitCodeProcess(it->second, &code)) return std::nullopt;
  return static_cast<uint32_t>(code);
}

void Win32Host::MessageBox(std::string_view caption, std::string_view text) {
  std::string caption_text(caption), body(text);
  UINT icon = caption == msg::kWarningCaption ? MB_ICONEXCLAMATION : MB_ICONINFORMATION;
  // MessageBoxA returns 0 when it cannot show a box, and then the text goes to stderr.
  if (MessageBoxA(nullptr, body.c_str(), caption_text.c_str(), MB_OK | icon) > 0) return;
  std::fprintf(stderr, "%s: %s\n", caption_text.c_str(), body.c_str());
  std::fflush(stderr);
}

void Win32Host::ShowTextWindow(std::string_view caption, const std::vector<std::string>& lines) {
  if (ShowFixedPitchTextWindow(caption, lines)) return;
  std::cout << caption << "\n\n";
  for (const std::string& line : lines) std::cout << line << "\n";
  std::cout << "\n[OK]\n" << std::flush;
}

bool Win32Host::AskYesNo(std::string_view caption, const std::vector<std::string>& lines) {
  std::string caption_text(caption), body = Joined(lines);
  int answer = MessageBoxA(nullptr, body.c_str(), caption_text.c_str(),
                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1);
  // A positive answer means the box was shown. Otherwise the question is asked on the console,
  // where end of input means No.
  if (answer > 0) return answer == IDYES;
  std::cout << caption << "\n\n";
  for (const std::string& line : lines) std::cout << line << "\n";
  std::cout << "\n[Yes] [No] (default Yes; no answer means No): " << std::flush;
  std::string reply;
  if (!std::getline(std::cin, reply)) {
    std::cout << "\n" << std::flush;
    return false;
  }
  while (!reply.empty() && (reply.back() == '\r' || reply.back() == ' ')) reply.pop_back();
  // Trailing CR and blanks are trimmed first. An empty reply takes the default Yes, and only "y"
  // or "yes" in any case also counts as Yes.
  return reply.empty() || EqualsNoCase(reply, "y") || EqualsNoCase(reply, "yes");
}

bool Win32Host::BroadcastMessage(std::string_view message_name) {
  UINT message = RegisterWindowMessageA(std::string(message_name).c_str());
  // RegisterWindowMessageA returns 0 on failure. Once a message is registered, the result is true
  // whatever the broadcast does.
  if (message == 0) return false;
  // A window that does not answer within 5 s is skipped, so one hung
  // program cannot hold the install.
  DWORD_PTR result = 0;
  SendMessageTimeoutA(HWND_BROADCAST, message, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
  return true;
}

bool Win32Host::FileExists(std::string_view path) {
  return GetFileAttributesA(std::string(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> Win32Host::ListFiles(std::string_view dir, std::string_view extension) {
  std::vector<std::string> names;
  // The pattern is dir\*.extension, with no separator check on `dir`.
  std::string pattern = std::string(dir) + "\\*." + std::string(extension);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    // "*.inf" also matches longer extensions through their short names.
    std::string name = found.cFileName;
    size_t dot = name.rfind('.');
    // The extension is compared case-insensitively against the long name.
    if (dot != std::string::npos && EqualsNoCase(name.substr(dot + 1), extension)) {
      names.push_back(name);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  // The file system decides the search order; sorted, runs repeat exactly.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<uint64_t> Win32Host::FileSize(std::string_view path) {
  HANDLE file = CreateFileA(std::string(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size);
  CloseHandle(file);
  // The handle is closed before the result is checked, so it is released on both paths.
  if (!ok) return std::nullopt;
  return static_cast<uint64_t>(size.QuadPart);
}

std::optional<std::vector<uint8_t>> Win32Host::ReadFileStart(std::string_view path,
                                                             size_t max_bytes) {
  HANDLE file = CreateFileA(std::string(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::vector<uint8_t> data(max_bytes);
  DWORD read = 0;
  bool ok = ReadFile(file, data.data(), static_cast<DWORD>(max_bytes), &read, nullptr);
  CloseHandle(file);
  if (!ok) return std::nullopt;
  // A single read may return fewer than max_bytes, and the vector is cut to what arrived.
  data.resize(read);
  return data;
}

bool Win32Host::DeleteFile(std::string_view path) {
  return DeleteFileA(std::string(path).c_str()) != 0;
}

bool Win32Host::ServiceManagerAvailable() {
  ServiceHandle manager(OpenSCManagerA(nullptr, kActiveDatabase, SC_MANAGER_CONNECT));
  return static_cast<bool>(manager);
}

bool Win32Host::LockServiceDatabase() {
  // Any lock held before is released first, so at most one lock is held at a time.
  m_service_lock.reset();
  SC_HANDLE manager = OpenSCManagerA(nullptr, kActiveDatabase, SC_MANAGER_ALL_ACCESS);
  if (!manager) return false;
  SC_LOCK lock = ::LockServiceDatabase(manager);
  if (!lock) {
    // The manager is closed here because no ServiceLock takes ownership on this path.
    CloseServiceHandle(manager);
    return false;
  }
  // From here the ServiceLock owns both the connection and the lock.
  m_service_lock = std::make_unique<ServiceLock>(manager, lock);
  return true;
}

void Win32Host::UnlockServiceDatabase() { m_service_lock.reset(); }

std::optional<uint32_t> Win32Host::ServiceState(std::string_view service) {
  ServiceHandle manager(OpenSCManagerA(nullptr, kActiveDatabase, SC_MANAGER_CONNECT));
  if (!manager) return std::nullopt;
  ServiceHandle handle(
      OpenServiceA(manager.get(), std::string(service).c_str(), SERVICE_QUERY_STATUS));
  if (!handle) return std::nullopt;
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(handle.get(), &status)) return std::nullopt;
  // The value is the service's current SERVICE_STATUS state, such as SERVICE_RUNNING.
  return static_cast<uint32_t>(status.dwCurrentState);
}

bool Win32Host::SetServiceStartType(std::string_view service, uint32_t start_type) {
  ServiceHandle manager(OpenSCManagerA(nullptr, kActiveDatabase, SC_MANAGER_CONNECT));
  if (!manager) return false;
  ServiceHandle handle(OpenServiceA(manager.get(), std::string(service).c_str(),
                                    SERVICE_QUERY_STATUS | SERVICE_CHANGE_CONFIG));
  if (!handle) return false;
  // Type and error control stay SERVICE_NO_CHANGE and the null arguments keep the other settings,
  // so only the start type changes.
  return ChangeServiceConfigA(handle.get(), SERVICE_NO_CHANGE, start_type, SERVICE_NO_CHANGE,
                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != 0;
}

}  // namespace nexinst
