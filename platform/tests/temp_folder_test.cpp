/*
 * Exercises throw-away folders on the real file system, inside a temporary directory of each test.
 * It covers fresh names on creation, removal that spares a link's target, and the error when
 * something cannot be deleted. The Windows part provokes that error by keeping a file open.
 */
#include "platform/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <system_error>

#include "testsupport/temp_dir.h"

namespace twk::platform {
namespace {

namespace fs = std::filesystem;

TEST(ThrowAwayFolder, FreshNamesAndRemovalThatNeverFollowsALink) {
  testing::TempDir dir("throwaway");
  auto [a, errA] = createThrowAwayFolder("twk_x_", dir.path());
  auto [b, errB] = createThrowAwayFolder("twk_x_", dir.path());
  ASSERT_FALSE(errA);
  ASSERT_FALSE(errB);
  EXPECT_NE(a, b);
  // A search that may only start at position 0 tests for the prefix.
  EXPECT_EQ(a.filename().string().rfind("twk_x_", 0), 0u);

  // The target lies beside a, not in it, so keep.txt can only vanish if the removal follows the
  // link.
  const fs::path outside = dir.path() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "keep";
  fs::create_directories(a / "Default" / "Cache");
  std::ofstream(a / "Default" / "Cache" / "data") << "x";
  std::error_code ec;
  fs::create_directory_symlink(outside, a / "Default" / "link", ec);
  // A system or account may not allow links; the rest of the test would then prove nothing about
  // them.
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();

  removeTreeNoFollow(a);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  // The sibling with the same prefix must survive: removal goes by the exact path.
  EXPECT_TRUE(fs::exists(b));

  // Only the last folder of the path is created, so a missing parent is an error.
  EXPECT_TRUE(createThrowAwayFolder("twk_x_", dir.path() / "missing").error);
}

TEST(ThrowAwayFolder, AFailedRemovalIsAnErrorNamingWhatStayed) {
  testing::TempDir dir("throwaway_held");
  // A path that was never there counts as a successful removal.
  EXPECT_FALSE(deleteTreeNoFollow(dir.path() / "never-made"));
  fs::create_directories(dir.path() / "w" / "sub");
  std::ofstream(dir.path() / "w" / "loose.txt") << "x";
  ASSERT_FALSE(deleteTreeNoFollow(dir.path() / "w"));
  EXPECT_FALSE(fs::exists(dir.path() / "w"));
#ifdef _WIN32
  // An open file cannot be deleted on Windows: the removal says so.
  fs::create_directories(dir.path() / "w");
  // held must stay open over the next removal, which is what makes that call fail.
  std::ofstream held(dir.path() / "w" / "held.bin");
  held << "open";
  held.flush();
  const Error err = deleteTreeNoFollow(dir.path() / "w");
  EXPECT_NE(err.text().find("held.bin"), std::string::npos) << err.text();
  held.close();
  // Once the file is closed, the same call finishes what the failed one left.
  EXPECT_FALSE(deleteTreeNoFollow(dir.path() / "w"));
#endif
}

}  // namespace
}  // namespace twk::platform
