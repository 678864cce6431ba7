/*
 * Checks the two ways a dialog gets an answer without a person: a hook set by code and, in builds
 * with TWK_TEST_HOOKS, the environment. An empty result means that neither answered. A hook stays
 * set after the call that installed it, so both tests clear it.
 */
#include "platform/dialog_hook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"

namespace twk::platform {
namespace {

using twk::testing::ScopedEnvironmentVariable;
using twk::testing::TempDir;

TEST(DialogHook, AnInstalledHookAnswersAndCanBeRemoved) {
  DialogRequest seen;
  // The lambda writes to seen by reference, so it must be removed before seen goes out of scope.
  setDialogHook([&](const DialogRequest& r) {
    seen = r;
    return 7;
  });
  EXPECT_EQ(answerByHook({"message", "Pytanie", "Wysłać?", 0x24}), 7);
  EXPECT_EQ(seen.title, "Pytanie");
  setDialogHook(nullptr);
  EXPECT_FALSE(answerByHook({"message", "Pytanie", "Wysłać?", 0x24}));
}

// Only the x86_64 test build lets the environment answer; every other build,
// the product among them, shows the real box.
TEST(DialogHook, TheEnvironmentAnswersOnlyInTheTestBuild) {
  TempDir dir("dialog-hook");
  const std::string log = dir.text("dialogs.log");
  ScopedEnvironmentVariable logVar("TWK_TEST_DIALOG_LOG", log);
  ScopedEnvironmentVariable answerVar("TWK_TEST_DIALOG_ANSWER", "yes");
  // With no hook set, only the environment is left to answer.
  setDialogHook(nullptr);
  const auto answer = answerByHook({"message", "Pytanie", "Wysłać\tteraz?", 0x24});
#ifdef TWK_TEST_HOOKS
  // The word yes from the variable comes back as the number 6.
  EXPECT_EQ(answer, 6);
  std::ifstream in(dir.path() / "dialogs.log", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Tabs part the fields, so the tab inside the text is logged as a backslash and a t; 0x24
  // appears as decimal 36.
  EXPECT_EQ(text, "message\t36\tPytanie\tWysłać\\tteraz?\n");
#else
  EXPECT_FALSE(answer);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "dialogs.log"));
#endif
}

}  // namespace
}  // namespace twk::platform
