// The report file of a bench: its lock for the run, its replacement, the files it must
// not be.

#include "fleet/report_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "testsupport/temp_folder.h"

namespace mivo::fleet {
namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;

TEST(ReportFileTest, ASecondBenchIsRefusedWhileTheFirstHoldsTheReport) {
  TempFolder folder;
  const std::string path = folder.Write("report.csv", "MAC,Run\r\n");
  ::chmod(path.c_str(), 0640);
  std::string text;
  std::string error;
  const std::unique_ptr<ReportFile> first = ReportFile::Open(path, text, error);
  ASSERT_TRUE(first) << error;
  EXPECT_EQ(text, "MAC,Run\r\n");
  EXPECT_FALSE(ReportFile::Open(path, text, error));
  EXPECT_EQ(error.find(path + " is being written by another bench (pid "), 0u) << error;

  // Each write puts a new file in its place: still locked, its mode kept, nothing left
  // beside it but the lock.
  for (int write = 0; write < 3; ++write) {
    ASSERT_TRUE(first->Replace("MAC,Run\r\nx," + std::to_string(write) + "\r\n", error)) << error;
    error.clear();
    EXPECT_FALSE(ReportFile::Open(path, text, error));
    EXPECT_NE(error.find("is being written by another bench"), std::string::npos) << error;
  }
  EXPECT_EQ(ReadFile(path), "MAC,Run\r\nx,2\r\n");
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            2);
  EXPECT_TRUE(std::filesystem::exists(path + ".lock"));
}

TEST(ReportFileTest, NoRegularFileIsRefusedAtOnceAndInputsAreFoundThroughAnyName) {
  TempFolder folder;
  const std::string fifo = folder.Path("report.csv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string text;
  std::string error;
  EXPECT_FALSE(ReportFile::Open(fifo, text, error));  // returns: never waits for a writer
  EXPECT_EQ(error, "it is a FIFO, not a report file");
  EXPECT_FALSE(ReportFile::Open(folder.path().string(), text, error));
  EXPECT_EQ(error, "it is a folder, not a report file");

  const std::string made = folder.Path("new.json");
  const std::unique_ptr<ReportFile> report = ReportFile::Open(made, text, error);
  ASSERT_TRUE(report) << error;
  EXPECT_EQ(text, "");
  ASSERT_TRUE(report->Replace("{}\n", error)) << error;
  EXPECT_EQ(ReadFile(made), "{}\n");

  const std::string inventory = folder.Write("inv.csv", "MAC\r\n");
  const std::string base = folder.Write("base.txt", "");
  std::filesystem::create_hard_link(inventory, folder.path() / "linked.csv");
  std::filesystem::create_symlink(base, folder.path() / "base-link.txt");
  EXPECT_EQ(SameFileAs(folder.Path("linked.csv"), {base, inventory}), inventory);
  EXPECT_EQ(SameFileAs(folder.Path("base-link.txt"), {inventory, base}), base);
  EXPECT_EQ(SameFileAs(folder.Path("missing.csv"), {inventory, base}), std::nullopt);
  EXPECT_EQ(SameFileAs(made, {inventory, base, ""}), std::nullopt);
}

}  // namespace
}  // namespace mivo::fleet
