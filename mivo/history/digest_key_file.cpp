/*
 * Keeps a history's digest key in a one-line text file beside it. NewDigestKey makes a tagged
 * random key, KeyLine turns a key into the file's line, and ParseKeyLine turns that line back into
 * the same bytes. ReadKeyFile checks the file with CheckOwnerOnlyFile before opening it, and
 * treats a missing file as no key. WriteKeyFileOnce reads first and writes a temporary file only
 * when no key file exists. It then links that file into place and returns whatever ReadKeyFile
 * finds afterwards, so every caller ends with the same key.
 */
#include "history/digest_key_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "changes/settings_digest.h"
#include "history/owner_only_files.h"

namespace mivo::history {
namespace {

constexpr std::string_view kMagic = "mivo-digest-key 1 ";
constexpr std::string_view kStretched = "stretched ";
constexpr std::string_view kPlain = "plain ";
// Length of the random secret: a stretched key is this many bytes after its one tag byte.
constexpr size_t kSecretSize = 32;
// Upper bound on what ReadKeyFile reads; a key line is far shorter, and a larger file is read only
// this far.
constexpr size_t kMaxFileSize = 256;

// A key is written as stretched only when it has the stretched size and starts with the tag; the
// tag is left out of the hex and ParseKeyLine restores it. Any other key is written whole as
// plain.
std::string KeyLine(std::span<const uint8_t> key) {
  const bool stretched =
      key.size() == changes::kStretchedKeySize && key[0] == changes::kStretchedKeyTag;
  std::string line(kMagic);
  line += stretched ? kStretched : kPlain;
  line += changes::Hex(stretched ? key.subspan(1) : key);
  line += '\n';
  return line;
}

// Reverses KeyLine: the magic, a scheme word and hex, ending in exactly one newline, else nullopt.
// For a stretched key the tag is pushed before the decoded secret, rebuilding the tagged form.
std::optional<std::vector<uint8_t>> ParseKeyLine(std::string_view text) {
  if (text.substr(0, kMagic.size()) != kMagic || text.empty() || text.back() != '\n') {
    return std::nullopt;
  }
  text.remove_prefix(kMagic.size());
  text.remove_suffix(1);
  std::vector<uint8_t> key;
  if (text.substr(0, kStretched.size()) == kStretched) {
    text.remove_prefix(kStretched.size());
    key.push_back(changes::kStretchedKeyTag);
  } else if (text.substr(0, kPlain.size()) == kPlain) {
    text.remove_prefix(kPlain.size());
  } else {
    return std::nullopt;
  }
  const std::optional<changes::Digest> secret = changes::DigestFromHex(text);
  if (!secret) return std::nullopt;
  key.insert(key.end(), secret->begin(), secret->end());
  return key;
}

// write() may store fewer bytes than asked, so it loops; EINTR retries, and any other failure or a
// zero-byte write returns false.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

// "history.sqlite" gives "history.key" and "store.db" gives "store.db.key"; a path that is only
// ".sqlite" is not cut to nothing but gets ".key" appended.
std::string KeyFilePath(const std::string& historyPath) {
  constexpr std::string_view kSuffix = ".sqlite";
  const std::string_view path = historyPath;
  if (path.size() > kSuffix.size() && path.substr(path.size() - kSuffix.size()) == kSuffix) {
    return std::string(path.substr(0, path.size() - kSuffix.size())) + ".key";
  }
  return historyPath + ".key";
}

Result<std::vector<uint8_t>> NewDigestKey() {
  std::vector<uint8_t> key(1 + kSecretSize);
  key[0] = changes::kStretchedKeyTag;
  // The tag goes in byte 0 and the secret fills the rest; a short result from getrandom counts as
  // failure rather than leaving zero bytes in the key.
  if (getrandom(key.data() + 1, kSecretSize, 0) != static_cast<ssize_t>(kSecretSize)) {
    return StoreError{"no random bytes for a digest key"};
  }
  return key;
}

Result<std::optional<std::vector<uint8_t>>> ReadKeyFile(const std::string& path) {
  const Result<bool> found = CheckOwnerOnlyFile(path);
  if (!found) return StoreError{found.error()};
  if (!*found) return std::optional<std::vector<uint8_t>>();
  // O_NOFOLLOW refuses a symlink at the key file's name.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return StoreError{"cannot read " + path + ": " + std::strerror(errno)};
  std::string text(kMaxFileSize, '\0');
  size_t size = 0;
  // Reads until kMaxFileSize bytes or end of file; a read error also ends the loop, and the parse
  // then judges whatever was read.
  while (size < text.size()) {
    const ssize_t got = read(fd, text.data() + size, text.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size += static_cast<size_t>(got);
  }
  close(fd);
  text.resize(size);
  std::optional<std::vector<uint8_t>> key = ParseKeyLine(text);
  if (!key) return StoreError{path + " holds no digest key: it is damaged"};
  return key;
}

Result<std::vector<uint8_t>> WriteKeyFileOnce(const std::string& path,
                                              std::span<const uint8_t> key) {
  // A key file already there wins: its key is returned and `key` is dropped.
  Result<std::optional<std::vector<uint8_t>>> existing = ReadKeyFile(path);
  if (!existing) return StoreError{existing.error()};
  if (*existing) return std::move(**existing);

  // Written whole under a name of its own, then linked to the key file's name: link()
  // never replaces a file, so the first of two processes wins and the other reads it.
  std::vector<uint8_t> suffix(8);
  if (getrandom(suffix.data(), suffix.size(), 0) != static_cast<ssize_t>(suffix.size())) {
    return StoreError{"no random bytes for a digest key"};
  }
  const std::string temporary = path + ".new-" + changes::Hex(suffix);
  // O_EXCL with the random suffix keeps two callers from ever sharing one temporary file.
  const int fd =
      open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return StoreError{"cannot create " + temporary + ": " + std::strerror(errno)};
  // fchmod sets 0600 exactly, whatever the umask left, because ReadKeyFile refuses other modes.
  // fsync puts the bytes on disk before the name can point at them, and errno is saved before
  // close can change it.
  const bool written = fchmod(fd, 0600) == 0 && WriteAll(fd, KeyLine(key)) && fsync(fd) == 0;
  const int writeError = errno;
  close(fd);
  // Linking only after a complete write means the key file's name never shows a partial line;
  // EEXIST means another process linked first.
  const bool linked = written && link(temporary.c_str(), path.c_str()) == 0;
  const int linkError = errno;
  // The temporary name is removed in every case; after a successful link the key file's name still
  // holds the data.
  unlink(temporary.c_str());
  if (!written) return StoreError{"cannot write " + temporary + ": " + std::strerror(writeError)};
  if (!linked && linkError != EEXIST) {
    return StoreError{"cannot create " + path + ": " + std::strerror(linkError)};
  }
  // The folder is synced so that the new name itself persists; a failure here is ignored.
  if (const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      folder >= 0) {
    fsync(folder);
    close(folder);
  }
  // Reading back returns the first process's key when this link lost, and confirms the line on
  // disk parses.
  existing = ReadKeyFile(path);
  if (!existing) return StoreError{existing.error()};
  if (!*existing) return StoreError{"cannot create " + path + ": it vanished"};
  return std::move(**existing);
}

}  // namespace mivo::history
