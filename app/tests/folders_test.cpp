#include "app/services/folders.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>

#include "common/path_text.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

// Tasks that ask for the folders while the first call still runs see them
// fully set, and a later call changes nothing.
TEST(Folders, AreSetOnceWhateverThreadAsks) {
  testing::TempDir home("folders");
  testing::ScopedEnvironmentVariable posixHome("HOME", home.text());
  testing::ScopedEnvironmentVariable windowsHome("USERPROFILE", home.text());
  std::array<std::string, 8> seen;
  std::array<std::thread, 8> threads;
  for (std::size_t i = 0; i < threads.size(); ++i) {
    threads[i] = std::thread([&seen, i] {
      initFolders();
      seen[i] = appDir + "|" + sessionsDir;
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_FALSE(appDir.empty());
  // Set by this program's first call, which in its own process is this test's.
  EXPECT_EQ(pathFromUtf8(sessionsDir), home.path() / "Documents" / "Tarnwick Diagnostics" / "Sessions");
  for (const std::string& s : seen) EXPECT_EQ(s, appDir + "|" + sessionsDir);
  const std::string before = appDir;
  initFolders();
  EXPECT_EQ(appDir, before);
}

}  // namespace
}  // namespace twk
