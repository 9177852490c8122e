/*
 * Pins OpenRegularFile and IsReadableRegularFile. A path opens only when it names a regular file,
 * either directly or through a symbolic link. An opened file reports its size and serves bounded
 * reads without changing the file.
 */
#include "settings/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "settings/testing/hang_guard.h"
#include "testsupport/temp_folder.h"

namespace mivo {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;

// Every kind of thing a path may name; only regular files open, and nothing waits.
TEST(RegularFile, OpensRegularFilesOnlyAndNeverWaits) {
  TempFolder dir;
  dir.Write("text.txt", "VDPTTL=5\r\n");
  dir.Write("empty.txt", "");
  ASSERT_EQ(::mkfifo(dir.Path("fifo.txt").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.Path("folder.txt"));
  std::filesystem::create_symlink(dir.Path("fifo.txt"), dir.Path("to-fifo.txt"));
  std::filesystem::create_symlink(dir.Path("text.txt"), dir.Path("to-text.txt"));
  // "VDPTTL=5\r\n" is 10 bytes, and the link to it reports the target's size of 10.
  const struct {
    std::string path;
    bool opens;
    std::uint64_t size;
  } cases[] = {
      {dir.Path("text.txt"), true, 10},    {dir.Path("empty.txt"), true, 0},
      {dir.Path("to-text.txt"), true, 10}, {dir.Path("missing.txt"), false, 0},
      {dir.Path("folder.txt"), false, 0},  {dir.Path("fifo.txt"), false, 0},
      {dir.Path("to-fifo.txt"), false, 0}, {"/dev/null", false, 0},
  };
  // The guard stays alive across every open, FIFOs included, and each open must return rather than
  // block.
  const testing::HangGuard guard;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<RegularFile> file = OpenRegularFile(c.path);
    ASSERT_EQ(file.has_value(), c.opens);
    EXPECT_EQ(IsReadableRegularFile(c.path), c.opens);
    if (file) {
      EXPECT_EQ(file->Size(), c.size);
    }
  }
}

TEST(RegularFile, ReadsUpToTheLimitAndCreatesOnlyWhatIsMissing) {
  TempFolder dir;
  const std::string path = dir.Write("book.csv", "0123456789");
  // true allows a missing file to be created. An existing file opens as it is.
  std::optional<RegularFile> file = OpenRegularFile(path, true);
  ASSERT_TRUE(file);
  std::string bytes = "old";
  // ReadAtMost reads from the start and replaces the string's contents, so "old" is gone and 4
  // bytes give "0123".
  ASSERT_TRUE(file->ReadAtMost(4, bytes));
  EXPECT_EQ(bytes, "0123");
  ASSERT_TRUE(file->ReadAtMost(100, bytes));
  EXPECT_EQ(bytes, "0123456789");
  char piece[4];
  // ReadAt fills at most the 4-byte buffer from offset 8 and returns the count read. That count is
  // 2, because the file ends at 10.
  EXPECT_EQ(file->ReadAt(8, piece), 2);
  EXPECT_EQ(ReadFile(path), "0123456789");  // never truncated

  const std::string missing = dir.Path("new.csv");
  // Without the create flag, a missing path fails and is not created.
  EXPECT_FALSE(OpenRegularFile(missing));
  EXPECT_FALSE(std::filesystem::exists(missing));
  file = OpenRegularFile(missing, true);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), 0u);
  EXPECT_TRUE(std::filesystem::is_regular_file(missing));
}

}  // namespace
}  // namespace mivo
