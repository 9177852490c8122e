#include "operations/admin_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "settings/testing/file_size_limit.h"
#include "settings/testing/hang_guard.h"

namespace mivo::operations {
namespace {

class AdminStoreTest : public ::testing::Test {
 protected:
  AdminStoreTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_dir = std::filesystem::temp_directory_path() /
            ("mivo-admin-" + std::to_string(getpid()) + "-" + info->name());
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }
  ~AdminStoreTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  std::string Path(const std::string& name) const { return (m_dir / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  std::filesystem::path m_dir;
};

TEST(AdminDigestTest, IsTheMd5OfTheCharactersInLowercaseHex) {
  EXPECT_EQ(AdminDigest(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(AdminDigest("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // Leading zero digits are kept: every digest is 32 digits.
  EXPECT_EQ(AdminDigest("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  EXPECT_EQ(AdminDigest(" 16 characters! ").size(), 32u);
}

// A first start makes the folder and the file; the file holds only the digest and is
// readable by everyone, whatever the umask of the process.
TEST_F(AdminStoreTest, FirstWriteCreatesFolderAndFileWithOnlyTheDigestMode0644) {
  const std::string path = Path("var/lib/mivo/admin-password");
  AdminStore store(path);
  EXPECT_EQ(store.Exists(), AdminStoreStatus::kNotFound);
  std::string digest;
  EXPECT_EQ(store.ReadDigest(digest), AdminStoreStatus::kNotFound);

  const mode_t old = ::umask(077);
  const AdminStoreStatus status = store.WriteDigestOf(kDefaultAdminPassword);
  ::umask(old);
  ASSERT_EQ(status, AdminStoreStatus::kOk);

  EXPECT_EQ(Read(path), AdminDigest("tarbu"));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  ASSERT_EQ(::stat(Path("var/lib/mivo").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  EXPECT_EQ(store.Exists(), AdminStoreStatus::kOk);
  ASSERT_EQ(store.ReadDigest(digest), AdminStoreStatus::kOk);
  EXPECT_EQ(digest, AdminDigest("tarbu"));
  // Nothing is left behind but the store itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("var/lib/mivo")), {}), 1);
}

TEST_F(AdminStoreTest, RewriteReplacesTheDigestWhole) {
  AdminStore store(Path("admin-password"));
  ASSERT_EQ(store.WriteDigestOf("tarbu"), AdminStoreStatus::kOk);
  const auto before = std::filesystem::status(Path("admin-password"));
  ASSERT_EQ(store.WriteDigestOf("0123456789abcdef"), AdminStoreStatus::kOk);
  EXPECT_EQ(Read(Path("admin-password")), AdminDigest("0123456789abcdef"));
  EXPECT_EQ(std::filesystem::status(Path("admin-password")).permissions(), before.permissions());
}

// Whatever stood at the path (a private file, a FIFO that nobody reads) is replaced by a
// regular file of mode 0644, whatever the umask. A write that fails part-way (here a file
// size limit below the digest's 32 bytes) keeps the earlier digest whole and leaves
// nothing beside it.
TEST_F(AdminStoreTest, ReplacementHasMode0644AndAFailedWriteKeepsTheEarlierDigest) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  };
  const std::vector<Case> cases = {
      {"private file",
       [](const std::string& path) {
         std::ofstream(path) << AdminDigest("old");
         ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
       }},
      {"fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    c.make(path);
    AdminStore store(path);
    {
      const mivo::testing::HangGuard guard;  // a FIFO written in place would wait forever
      const mode_t old = ::umask(077);
      const AdminStoreStatus status = store.WriteDigestOf("first");
      ::umask(old);
      ASSERT_EQ(status, AdminStoreStatus::kOk);
    }
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    {
      const mivo::testing::FileSizeLimit limit(16);
      EXPECT_EQ(store.WriteDigestOf("second"), AdminStoreStatus::kWriteFailed);
    }
    EXPECT_EQ(Read(path), AdminDigest("first"));
    std::filesystem::remove(path);
    EXPECT_TRUE(std::filesystem::is_empty(m_dir)) << "a temporary file was left behind";
  }
}

TEST_F(AdminStoreTest, ReadingStopsAtLineBreakAndRefusesAnEmptyFile) {
  AdminStore store(Path("admin-password"));
  std::ofstream(Path("admin-password")) << AdminDigest("x") << "\n";
  std::string digest;
  ASSERT_EQ(store.ReadDigest(digest), AdminStoreStatus::kOk);
  EXPECT_EQ(digest, AdminDigest("x"));
  std::ofstream(Path("admin-password"), std::ios::trunc).close();
  EXPECT_EQ(store.ReadDigest(digest), AdminStoreStatus::kQueryFailed);
}

// Only a regular file holds a digest. A FIFO is opened without waiting for a writer, a
// device is never read; each is an open error, never a digest that fails to match.
TEST_F(AdminStoreTest, AStoreThatIsNoRegularFileIsAnOpenError) {
  std::filesystem::create_directories(Path("folder"));
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
  std::ofstream(Path("locked")) << AdminDigest("tarbu");
  ASSERT_EQ(::chmod(Path("locked").c_str(), 0), 0);
  std::vector<std::string> paths = {Path("folder"), Path("fifo"), "/dev/null", "/dev/zero"};
  if (::geteuid() != 0) paths.push_back(Path("locked"));  // root reads it anyway
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    std::string digest = "unchanged";
    EXPECT_EQ(AdminStore(path).ReadDigest(digest), AdminStoreStatus::kOpenFailed);
    EXPECT_EQ(digest, "unchanged");
  }
}

TEST_F(AdminStoreTest, AFolderThatCannotBeMadeFailsAndWritesNothing) {
  std::ofstream(Path("plain-file")) << "x";
  AdminStore store(Path("plain-file/mivo/admin-password"));
  EXPECT_EQ(store.WriteDigestOf("tarbu"), AdminStoreStatus::kCreateFailed);
  EXPECT_EQ(store.Exists(), AdminStoreStatus::kNotFound);
}

TEST(AdminStorePathTest, EnvironmentOverridesTheMachineWidePath) {
  ::unsetenv("MIVO_ADMIN_STORE");
  EXPECT_EQ(AdminStore::PathFromEnvironment(), "/var/lib/mivo/admin-password");
  ::setenv("MIVO_ADMIN_STORE", "", 1);
  EXPECT_EQ(AdminStore::PathFromEnvironment(), "/var/lib/mivo/admin-password");
  ::setenv("MIVO_ADMIN_STORE", "/tmp/x/admin", 1);
  EXPECT_EQ(AdminStore::PathFromEnvironment(), "/tmp/x/admin");
  ::unsetenv("MIVO_ADMIN_STORE");
}

}  // namespace
}  // namespace mivo::operations
