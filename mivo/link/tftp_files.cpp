/*
 * Maps TFTP request names to files on disk. Offer records name and path pairs with every backslash
 * turned into a slash. Find looks up a request name after the same replacement. OpenForReading
 * opens the offered path, or the name itself when nothing matches, and wraps the RegularFile in a
 * DiskFile that forwards Size and ReadAt.
 */
#include "link/tftp_files.h"

#include <algorithm>
#include <utility>

#include "settings/regular_file.h"

namespace mivo::link {
namespace {

class DiskFile final : public TftpReadFile {
 public:
  explicit DiskFile(RegularFile file) : m_file(std::move(file)) {}

  std::uint64_t Size() const override { return m_file.Size(); }
  std::int64_t ReadAt(std::uint64_t offset, std::span<char> out) override {
    return m_file.ReadAt(offset, out);
  }

 private:
  RegularFile m_file;
};

// Both stored and looked-up names pass through here, so "a\b" and "a/b" match each other.
std::string WithSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

}  // namespace

void DiskFilePort::Offer(const std::string& name, const std::string& path) {
  m_offered.push_back({WithSlashes(name), WithSlashes(path)});
}

// A linear search, so when a name is offered twice the earlier entry wins.
const DiskFilePort::Offered* DiskFilePort::Find(const std::string& name) const {
  const std::string wanted = WithSlashes(name);
  const auto it =
      std::find_if(m_offered.begin(), m_offered.end(),
                   [&wanted](const Offered& offered) { return offered.name == wanted; });
  // The pointer points into m_offered, so a later Offer or WithdrawAll can invalidate it.
  return it == m_offered.end() ? nullptr : &*it;
}

bool DiskFilePort::IsOffered(const std::string& name) const { return Find(name) != nullptr; }

std::unique_ptr<TftpReadFile> DiskFilePort::OpenForReading(const std::string& name) {
  const Offered* offered = Find(name);
  const std::string path = offered != nullptr ? offered->path : WithSlashes(name);
  // A path that does not open gives an empty optional, and the caller gets nullptr.
  std::optional<RegularFile> file = OpenRegularFile(path);
  if (!file) return nullptr;
  return std::make_unique<DiskFile>(std::move(*file));
}

}  // namespace mivo::link
