/*
 * Checks on a real temporary directory that an atomic write replaces the old content, and that a
 * failed one returns an error and creates no file.
 */
#include "common/file_write.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testsupport/temp_dir.h"

namespace twk {
namespace {
namespace fs = std::filesystem;

TEST(FileWrite, ReplacesAnExistingFileAndLeavesNoTemporary) {
  testing::TempDir tmp("file_write");
  const fs::path dir = tmp.path();
  const fs::path file = dir / "settings.json";
  // An Error is true on failure, so this demands success.
  ASSERT_FALSE(writeFileAtomic(file, "first"));
  ASSERT_FALSE(writeFileAtomic(file, "second"));
  EXPECT_EQ(readWholeFile(file).value, "second");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  // A temporary left beside settings.json would make this two.
  EXPECT_EQ(entries, 1);
}

TEST(FileWrite, FailureIsReportedAndKeepsNothing) {
  testing::TempDir tmp("file_write_missing");
  const fs::path missing = tmp.path() / "no_such_dir" / "x" / "file.txt";
  const Error e = writeFileAtomic(missing, "data");
  EXPECT_TRUE(e);
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(readWholeFile(missing).error);
}

}  // namespace
}  // namespace twk
