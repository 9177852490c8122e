/*
 * Carries out the host operations on a folder of the local disk that stands for the machine's
 * root. Open checks the folder, reads system.ini for the system facts and Windows folder, loads
 * registry.reg into the RegistryTree and only then connects its store callback, so each later
 * registry change is written back atomically. Paths are mapped with ResolvePathNoCase and refused
 * when they resolve outside the real root; programs run through posix_spawn and are waited on
 * through a pidfd, dialogs go to the console, and service calls reload services.ini each time.
 */
#include "root_host.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "reg_text.h"
#include "service_table.h"
#include "text.h"
#include "win_command_line.h"

// The process environment, passed on unchanged to spawned programs.
extern char** environ;

namespace nexinst {

namespace fs = std::filesystem;

namespace {

// Writes beside the target and renames, so readers never see half a file. The
// temporary file is a new one of a unique name (mkstemp neither follows a link
// nor opens a file that exists) and is removed again when anything fails.
// Returns an empty text, or why the file could not be written.
std::string WriteFileAtomically(const std::string& path, const std::string& text) {
  // mkstemp replaces the six X's in place; keeping the temporary beside the target keeps both on
  // one file system, which rename needs to replace the target in one step.
  std::string temp = path + ".tmp.XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return std::string("cannot create a temporary file: ") + std::strerror(errno);
  // The file keeps the mode of the one it replaces, else the usual 0644.
  struct stat old {};
  fchmod(fd, stat(path.c_str(), &old) == 0 ? old.st_mode & 07777 : 0644);
  size_t written = 0;
  // Loops over partial writes and retries on EINTR; a zero or failed write stops the loop and the
  // size mismatch reports the failure.
  while (written < text.size()) {
    ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  std::string failure = written == text.size() ? "" : std::strerror(errno);
  if (close(fd) != 0 && failure.empty()) failure = std::strerror(errno);
  if (failure.empty() && rename(temp.c_str(), path.c_str()) != 0) failure = std::strerror(errno);
  // After a successful rename the temporary name is gone, so unlink runs only on failure.
  if (!failure.empty()) unlink(temp.c_str());
  return failure;
}

// Reads the System section; absent keys leave facts as they were, an empty Family means NT, and
// error is filled only on failure.
bool ParseSystem(const std::string& text, SystemFacts& facts, std::string& windows_dir,
                 std::string* error) {
  ProfileFile system = ProfileFile::Parse(text);
  std::string family = system.Get("System", "Family");
  if (EqualsNoCase(family, "9x")) {
    facts.family = WindowsFamily::k9x;
  } else if (family.empty() || EqualsNoCase(family, "NT")) {
    facts.family = WindowsFamily::kNT;
  } else {
    *error = "system.ini: Family must be 9x or NT, not \"" + family + "\"";
    return false;
  }
  std::string version = system.Get("System", "Version");
  if (!version.empty()) {
    int major = 0, minor = 0;
    // At least the major number must read: 5.1 gives 5 and 1, a bare 5 gives 5 and 0, and text
    // after the numbers is ignored.
    if (std::sscanf(version.c_str(), "%d.%d", &major, &minor) < 1) {
      *error = "system.ini: Version must read like 5.1, not \"" + version + "\"";
      return false;
    }
    facts.major = major;
    facts.minor = minor;
  }
  std::string lang = system.Get("System", "DefaultLangID");
  if (!lang.empty()) {
    char* end = nullptr;
    // Base 0 takes 0x for hex, a leading 0 for octal and otherwise decimal, so 0x0409 gives 1033;
    // any leftover character or a value above 0xFFFF fails.
    unsigned long id = std::strtoul(lang.c_str(), &end, 0);
    if (*end != '\0' || id > 0xFFFF) {
      *error =
          "system.ini: DefaultLangID must be a 16-bit number like 0x0409, not \"" + lang + "\"";
      return false;
    }
    facts.default_lang_id = static_cast<uint16_t>(id);
  }
  windows_dir = system.Get("System", "WindowsDirectory");
  return true;
}

std::string NativePath(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

}  // namespace

std::string ResolvePathNoCase(std::string_view path) {
  std::string native = NativePath(path);
  fs::path resolved = native.starts_with('/') ? fs::path("/") : fs::path();
  for (const fs::path& part : fs::path(native).relative_path()) {
    if (part.empty()) continue;
    fs::path exact = resolved / part;
    std::error_code error;
    if (fs::exists(exact, error) || part == "." || part == "..") {
      resolved = exact;
      continue;
    }
    fs::path match = exact;
    for (const auto& entry : fs::directory_iterator(resolved.empty() ? "." : resolved, error)) {
      if (EqualsNoCase(entry.path().filename().string(), part.string())) {
        match = resolved / entry.path().filename();
        break;
      }
    }
    resolved = match;
  }
  return resolved.string();
}

RootHost::RootHost(const Options& options) : m_options(options) {}

std::unique_ptr<RootHost> RootHost::Open(const Options& options, std::string* error) {
  std::unique_ptr<RootHost> host(new RootHost(options));
  const std::string& root = options.root;
  std::error_code fs_error;
  // The root must be a directory that can be listed and entered; its canonical form is what
  // InsideRoot compares against.
  if (!fs::is_directory(root, fs_error) || access(root.c_str(), R_OK | X_OK) != 0) {
    *error = "the root folder " + root + " is missing or cannot be read";
    return nullptr;
  }
  host->m_real_root = fs::canonical(root, fs_error).string();

  std::string windows_dir;
  std::optional<std::string> system = host->ReadMachineFile("system.ini", error);
  // ReadMachineFile clears error and fills it only on failure, so an absent file gives nullopt
  // with an empty error and the defaults stay.
  if (!error->empty()) return nullptr;
  if (system && !ParseSystem(*system, host->m_system, windows_dir, error)) return nullptr;
  if (windows_dir.empty()) windows_dir = "Windows";
  // A relative WindowsDirectory, like the default Windows, lies under the root; trailing
  // separators are cut, but a lone / is kept.
  if (!NativePath(windows_dir).starts_with('/')) windows_dir = root + "/" + windows_dir;
  while (windows_dir.size() > 1 && (windows_dir.back() == '/' || windows_dir.back() == '\\')) {
    windows_dir.pop_back();
  }
  // Checked after case resolution, so the folder later calls will actually touch is the one
  // tested.
  if (!host->InsideRoot(ResolvePathNoCase(windows_dir))) {
    *error =
        "system.ini: WindowsDirectory " + windows_dir + " lies outside the root folder " + root;
    return nullptr;
  }
  host->m_windows_dir = windows_dir;

  std::optional<std::string> registry = host->ReadMachineFile("registry.reg", error);
  if (!error->empty()) return nullptr;
  if (registry) {
    RegTextError parse_error;
    std::unique_ptr<RegKey> top = ParseRegText(*registry, &parse_error);
    if (!top) {
      *error =
          root + "/registry.reg:" + std::to_string(parse_error.line) + ": " + parse_error.reason;
      return nullptr;
    }
    // Without registry.reg the tree built with the host stays.
    host->m_registry = RegistryTree(std::move(top));
  }
  // The service table is read again at each use; it is checked once here.
  if (!host->CheckMachineFile("services.ini", error)) return nullptr;
  RootHost* self = host.get();
  // Connected only after loading, so reading the file never writes it back; self stays valid while
  // the host lives, because the host is on the heap and moving the unique_ptr does not move it.
  host->m_registry.SetStore([self](const RegKey& top) { return self->StoreRegistry(top); });
  return host;
}

bool RootHost::StoreRegistry(const RegKey& top) {
  const std::string path = m_options.root + "/registry.reg";
  std::string failure = WriteFileAtomically(path, WriteRegText(top));
  if (failure.empty()) return true;
  // The flag stays set after a failed write, while the tree keeps the change in memory.
  m_registry_write_failed = true;
  Trace("nexinst: cannot write " + path + ": " + failure + "\n");
  return false;
}

bool RootHost::CheckMachineFile(const std::string& name, std::string* error) const {
  const std::string path = m_options.root + "/" + name;
  std::error_code fs_error;
  // symlink_status looks at a link itself, so a dangling link counts as present and still passes
  // the root check; only a name with nothing behind it counts as missing.
  if (!fs::exists(fs::symlink_status(path, fs_error))) return true;
  if (!InsideRoot(path)) {
    *error = path + " leads outside the root folder " + m_options.root;
    return false;
  }
  struct stat info {};
  // A failed stat, as for a dangling link, passes here; ReadMachineFile then meets ENOENT and
  // treats the file as missing.
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    *error = path + " is not a regular file";
    return false;
  }
  return true;
}

std::optional<std::string> RootHost::ReadMachineFile(const std::string& name,
                                                     std::string* error) const {
  error->clear();
  if (!CheckMachineFile(name, error)) return std::nullopt;
  const std::string path = m_options.root + "/" + name;
  // Opened without waiting, so that a FIFO swapped in after the check cannot block.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;  // a link to a missing file inside the root
    *error = path + ": cannot be read: " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  std::string text;
  // The type is checked again on the open descriptor, so a file swapped in after CheckMachineFile
  // is still refused unless it is regular.
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  char buffer[65536];
  while (ok) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  if (!ok) {
    *error = path + ": cannot be read";
    return std::nullopt;
  }
  return text;
}

bool RootHost::InsideRoot(const std::string& path) const {
  std::error_code error;
  std::string real = fs::weakly_canonical(fs::absolute(path, error), error).string();
  // Links and .. are resolved before the comparison; the appended slash keeps a sibling such as
  // /data/root2 from passing for /data/root.
  return !error && (real == m_real_root || real.starts_with(m_real_root + "/"));
}

std::optional<std::string> RootHost::MachinePath(std::string_view path) {
  std::string resolved = ResolvePathNoCase(path);
  if (InsideRoot(resolved)) return resolved;
  Trace("nexinst: refused " + std::string(path) + ": it lies outside the root folder " +
        m_options.root + "\n");
  return std::nullopt;
}

std::string RootHost::ReadProfileString(std::string_view file, std::string_view section,
                                        std::string_view key) {
  std::optional<std::string> path = MachinePath(file);
  if (!path) return {};
  auto it = m_profiles.find(*path);
  // Each file is parsed once and cached by resolved path, so later changes to it on disk are not
  // seen.
  if (it == m_profiles.end()) it = m_profiles.emplace(*path, ProfileFile::Load(*path)).first;
  return it->second.Get(section, key);
}

void RootHost::Trace(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void RootHost::Pause(int ms) {
  if (ms <= 0) return;
  // Sleeps ms scaled by wait_scale and adds the time not slept to m_skipped_ms, so TickMs still
  // advances by the full ms: 1000 ms at scale 0.1 sleeps 100 ms and skips 900.
  auto real = std::chrono::microseconds(static_cast<int64_t>(ms * 1000.0 * m_options.wait_scale));
  std::this_thread::sleep_for(real);
  m_skipped_ms += ms - std::chrono::duration_cast<std::chrono::milliseconds>(real).count();
}

int64_t RootHost::TickMs() {
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count() + m_skipped_ms;
}

std::optional<ProcessId> RootHost::Start(std::string_view command_line, bool hidden) {
  std::vector<std::string> arguments = SplitCommandLine(command_line);
  if (arguments.empty() || arguments[0].empty()) return std::nullopt;
  std::string program = arguments[0];
  // A name with a separator is resolved ignoring case and run by path; a bare name is searched on
  // PATH by posix_spawnp.
  bool has_separator = program.find_first_of("/\\") != std::string::npos;
  if (has_separator) program = ResolvePathNoCase(program);

  std::vector<char*> argv;
  // argv points into arguments, which must outlive the spawn call; argv[0] keeps the text as given
  // even when program was resolved.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (hidden) {
    // No console: the program neither reads from nor writes to ours.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  int status = has_separator
                   ? posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                   : posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (status != 0) return std::nullopt;
  return pid;
}

bool RootHost::WaitForExit(ProcessId process, int ms) {
  // A reaped process cannot be waited on again, so its status is kept and later calls answer from
  // it.
  if (m_exit_status.contains(process)) return true;
  // The pidfd becomes readable when the process ends, letting poll wait up to ms; waitpid with
  // WNOHANG then reaps it if it has ended.
  int fd = static_cast<int>(syscall(SYS_pidfd_open, process, 0));
  if (fd >= 0) {
    pollfd ready{fd, POLLIN, 0};
    poll(&ready, 1, ms);
    close(fd);
  }
  int status = 0;
  if (waitpid(process, &status, WNOHANG) == process) {
    m_exit_status[process] = status;
    return true;
  }
  // Without a pidfd the call sleeps the full time after a single check, so an exit is seen on the
  // next call.
  if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return false;
}

std::optional<uint32_t> RootHost::ExitCode(ProcessId process) {
  // Gives kStillActive while running, the exit status after a normal exit, and 128 plus the signal
  // when killed, so SIGKILL gives 137.
  if (!WaitForExit(process, 0)) return kStillActive;
  int status = m_exit_status[process];
  if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return static_cast<uint32_t>(128 + WTERMSIG(status));
  return std::nullopt;
}

void RootHost::MessageBox(std::string_view caption, std::string_view text) {
  Trace(std::string(caption) + ": " + std::string(text) + "\n");
}

void RootHost::ShowTextWindow(std::string_view caption, const std::vector<std::string>& lines) {
  std::cout << caption << "\n\n";
  for (const std::string& line : lines) std::cout << line << "\n";
  std::cout << "\n[OK]\n" << std::flush;
}

bool RootHost::AskYesNo(std::string_view caption, const std::vector<std::string>& lines) {
  std::cout << caption << "\n\n";
  for (const std::string& line : lines) std::cout << line << "\n";
  std::cout << "\n[Yes] [No] (default Yes; no answer means No): " << std::flush;
  std::string answer;
  // End of input counts as No; after trailing spaces and carriage returns are trimmed, an empty
  // line counts as Yes and any answer other than y or yes as No.
  if (!std::getline(std::cin, answer)) {
    std::cout << "\n" << std::flush;
    return false;
  }
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
  return answer.empty() || EqualsNoCase(answer, "y") || EqualsNoCase(answer, "yes");
}

bool RootHost::BroadcastMessage(std::string_view message_name) {
  // No top-level windows here: nothing receives the message.
  Trace("(broadcast of the window message \"" + std::string(message_name) + "\")\n");
  return true;
}

bool RootHost::FileExists(std::string_view path) {
  std::optional<std::string> resolved = MachinePath(path);
  std::error_code error;
  return resolved && fs::exists(*resolved, error);
}

std::vector<std::string> RootHost::ListFiles(std::string_view dir, std::string_view extension) {
  std::vector<std::string> names;
  std::optional<std::string> resolved = MachinePath(dir);
  if (!resolved) return names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(*resolved, error)) {
    std::string name = entry.path().filename().string();
    std::string ext = entry.path().extension().string();
    // The extension is compared without its dot and ignoring case, so SETUP.INF matches inf; names
    // without an extension are skipped, and results are sorted bytewise.
    if (entry.is_regular_file(error) && ext.size() > 1 && EqualsNoCase(ext.substr(1), extension)) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<uint64_t> RootHost::FileSize(std::string_view path) {
  std::optional<std::string> resolved = MachinePath(path);
  if (!resolved) return std::nullopt;
  std::ifstream in(*resolved, std::ios::binary);
  std::error_code error;
  uint64_t size = fs::file_size(*resolved, error);
  // The open stream confirms the file can be read, and file_size fails for directories.
  if (!in || error) return std::nullopt;
  return size;
}

std::optional<std::vector<uint8_t>> RootHost::ReadFileStart(std::string_view path,
                                                            size_t max_bytes) {
  std::optional<std::string> resolved = MachinePath(path);
  if (!resolved) return std::nullopt;
  std::ifstream in(*resolved, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> data(max_bytes);
  // Reading past the end sets only failbit, so a short file is not an error; bad() catches real
  // read failures and gcount trims the buffer.
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(max_bytes));
  if (in.bad()) return std::nullopt;
  data.resize(static_cast<size_t>(in.gcount()));
  return data;
}

bool RootHost::DeleteFile(std::string_view path) {
  std::optional<std::string> resolved = MachinePath(path);
  std::error_code error;
  // fs::remove also removes an empty directory and returns false when nothing existed.
  return resolved && fs::remove(*resolved, error);
}

bool RootHost::ServiceManagerAvailable() { return ServiceTable::Load(ServicesPath()).has_value(); }

// Only reports whether the table loads and is not marked locked; no lock is taken, so
// UnlockServiceDatabase has nothing to release.
bool RootHost::LockServiceDatabase() {
  std::optional<ServiceTable> table = ServiceTable::Load(ServicesPath());
  return table && !table->locked();
}

void RootHost::UnlockServiceDatabase() {}

std::optional<uint32_t> RootHost::ServiceState(std::string_view service) {
  std::optional<ServiceTable> table = ServiceTable::Load(ServicesPath());
  if (!table) return std::nullopt;
  ServiceTable::Service* entry = table->Find(service);
  if (!entry) return std::nullopt;
  return entry->state;
}

bool RootHost::SetServiceStartType(std::string_view service, uint32_t start_type) {
  std::optional<ServiceTable> table = ServiceTable::Load(ServicesPath());
  if (!table) return false;
  ServiceTable::Service* entry = table->Find(service);
  if (!entry) return false;
  entry->start_type = start_type;
  // Each change reloads the table and rewrites the whole file atomically, so no parsed state is
  // held between calls.
  std::string failure = WriteFileAtomically(ServicesPath(), table->Write());
  if (failure.empty()) return true;
  Trace("nexinst: cannot write " + ServicesPath() + ": " + failure + "\n");
  return false;
}

}  // namespace nexinst
