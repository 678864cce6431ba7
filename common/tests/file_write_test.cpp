#include "common/file_write.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace twk {
namespace {
namespace fs = std::filesystem;

TEST(FileWrite, ReplacesAnExistingFileAndLeavesNoTemporary) {
  const fs::path dir = fs::temp_directory_path() / "twk_file_write_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "settings.json";
  ASSERT_FALSE(writeFileAtomic(file, "first"));
  ASSERT_FALSE(writeFileAtomic(file, "second"));
  EXPECT_EQ(readWholeFile(file).value, "second");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1);
  fs::remove_all(dir);
}

TEST(FileWrite, FailureIsReportedAndKeepsNothing) {
  const fs::path missing = fs::temp_directory_path() / "twk_no_such_dir" / "x" / "file.txt";
  const Error e = writeFileAtomic(missing, "data");
  EXPECT_TRUE(e);
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(readWholeFile(missing).error);
}

}  // namespace
}  // namespace twk
