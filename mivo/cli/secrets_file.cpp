#include "cli/secrets_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "changes/security_sources.h"
#include "cli/output.h"
#include "settings/settings_buffer.h"

namespace mivo::cli {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return m_fd; }

 private:
  int m_fd;
};

std::nullopt_t Refuse(const std::string& path, const std::string& why) {
  std::cerr << "mivo-cli: secrets file " << EscapeControlCharacters(path) << ": " << why
            << "; nothing sent\n";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ReadSecretsFile(const std::string& path) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return Refuse(path, std::strerror(errno));
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return Refuse(path, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return Refuse(path, "not a regular file");
  if (info.st_uid != ::geteuid()) return Refuse(path, "not owned by the user running mivo-cli");
  if ((info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return Refuse(path, std::string("others than its owner may read or write it (mode ") + mode +
                            "); make it mode 0600");
  }
  if (info.st_size >= static_cast<off_t>(kSettingsBufferSize)) {
    return Refuse(path, "30720 bytes or more");
  }
  std::string text(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = ::read(file.get(), text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return Refuse(path, got < 0 ? std::strerror(errno) : "shorter than its size");
    done += static_cast<size_t>(got);
  }
  if (text.find('\0') != std::string::npos) return Refuse(path, "it holds a zero byte");
  if (const std::optional<std::string> problem = changes::SecretsProblem(text)) {
    return Refuse(path, *problem);
  }
  return text;
}

}  // namespace mivo::cli
