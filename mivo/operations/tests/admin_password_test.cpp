#include "operations/admin_password.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ports/testing/fake_messages.h"

namespace mivo::operations {
namespace {

class AdminPasswordTest : public ::testing::Test {
 protected:
  AdminPasswordTest()
      : m_dir(std::filesystem::temp_directory_path() /
              ("mivo-adminpw-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        m_store((m_dir / "lib/admin-password").string()) {
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
  }
  ~AdminPasswordTest() override { std::filesystem::remove_all(m_dir); }

  std::filesystem::path m_dir;
  AdminStore m_store;
  mivo::testing::FakeMessages m_messages;
};

TEST_F(AdminPasswordTest, FirstStartCreatesTheDefaultThatTheNextLoginAccepts) {
  EXPECT_EQ(SetAdminPassword(m_store, "", m_messages), 1);
  EXPECT_EQ(CheckAdminPassword(m_store, "tarbu", m_messages), 1);
  // A later start changes nothing.
  ASSERT_EQ(SetAdminPassword(m_store, "0123456789abcdef", m_messages), 1);
  EXPECT_EQ(SetAdminPassword(m_store, "", m_messages), 1);
  EXPECT_EQ(CheckAdminPassword(m_store, "0123456789abcdef", m_messages), 1);
  EXPECT_TRUE(m_messages.shown.empty());
}

TEST_F(AdminPasswordTest, WrongPasswordShowsInvalidPasswordWithLoginSuffix) {
  ASSERT_EQ(SetAdminPassword(m_store, "", m_messages), 1);
  EXPECT_EQ(CheckAdminPassword(m_store, "Tarbu", m_messages), 0);
  EXPECT_EQ(CheckAdminPassword(m_store, "tarbu ", m_messages), 0);
  EXPECT_EQ(m_messages.TextsWithSuffixes(),
            (std::vector<std::string>{"ERR 901 Login", "ERR 901 Login"}));
}

TEST_F(AdminPasswordTest, StoreFailuresShowTheirMessages) {
  // No store yet: a new password cannot be set, nothing is checked.
  EXPECT_EQ(SetAdminPassword(m_store, "secret", m_messages), 0);
  EXPECT_EQ(m_store.Exists(), AdminStoreStatus::kNotFound);
  EXPECT_EQ(CheckAdminPassword(m_store, "tarbu", m_messages), 0);
  // A store that holds nothing.
  std::filesystem::create_directories(m_dir / "lib");
  std::ofstream(m_store.Path()).close();
  EXPECT_EQ(CheckAdminPassword(m_store, "tarbu", m_messages), 0);
  // A store whose folder cannot be made.
  std::ofstream(m_dir / "file") << "x";
  AdminStore blocked((m_dir / "file/admin-password").string());
  EXPECT_EQ(SetAdminPassword(blocked, "", m_messages), 0);
  EXPECT_EQ(m_messages.TextsWithSuffixes(),
            (std::vector<std::string>{"Open Admin data error!", "Open Admin data error!",
                                      "Query Admin data error!", "Create Admin data error!"}));
}

// mivo-cli never creates the store: a missing one holds the default password there. A
// store that cannot be read is its own error, never "Invalid password.".
TEST_F(AdminPasswordTest, CheckSaysWhichFailure) {
  EXPECT_EQ(CheckAdminPasswordOf(m_store, "tarbu", m_messages, true), AdminCheck::kMatch);
  EXPECT_EQ(CheckAdminPasswordOf(m_store, "other", m_messages, true), AdminCheck::kMismatch);
  EXPECT_EQ(CheckAdminPasswordOf(m_store, "tarbu", m_messages, false), AdminCheck::kStoreError);
  std::filesystem::create_directories(m_store.Path());  // a folder where the file should be
  EXPECT_EQ(CheckAdminPasswordOf(m_store, "tarbu", m_messages, true), AdminCheck::kStoreError);
  EXPECT_EQ(m_messages.TextsWithSuffixes(),
            (std::vector<std::string>{"ERR 901 Login", "Open Admin data error!",
                                      "Open Admin data error!"}));
}

}  // namespace
}  // namespace mivo::operations
