#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace mivo::link {

// A file the TFTP server sends.
class TftpReadFile {
 public:
  virtual ~TftpReadFile() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads up to out.size() bytes at offset; the count read, or -1 on a read error.
  virtual std::int64_t ReadAt(std::uint64_t offset, std::span<char> out) = 0;
};

// The files the TFTP server may send besides the settings text: only those that the
// running operation has named to the phone.
class TftpFilePort {
 public:
  virtual ~TftpFilePort() = default;
  // Whether a read request for the name may be served at all.
  virtual bool IsOffered(const std::string& name) const = 0;
  // nullptr when the file cannot be opened for reading or is no regular file.
  virtual std::unique_ptr<TftpReadFile> OpenForReading(const std::string& name) = 0;
};

// Files on the local disk, names taken as given (absolute, or relative to the working
// folder); "\" in a name counts as "/". Serves only the names offered, compared after
// that replacement. Opening never blocks (a FIFO or device is refused, not waited on).
class DiskFilePort final : public TftpFilePort {
 public:
  void Offer(const std::string& path) { Offer(path, path); }
  // Serves the file at `path` to a request for `name` (the phone may be sent a name that
  // differs from the file's own, such as the lower-case path of a firmware image).
  void Offer(const std::string& name, const std::string& path);
  void WithdrawAll() { m_offered.clear(); }

  bool IsOffered(const std::string& name) const override;
  std::unique_ptr<TftpReadFile> OpenForReading(const std::string& name) override;

 private:
  struct Offered {
    std::string name;
    std::string path;
  };
  const Offered* Find(const std::string& name) const;

  std::vector<Offered> m_offered;
};

}  // namespace mivo::link
