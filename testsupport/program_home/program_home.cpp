// The test programs' own home folder (testsupport/program_home.h), as a
// GoogleTest environment registered when the program starts.
#include "testsupport/program_home.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/known_folders.h"
#include "platform/process.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"

namespace twk::testing {
namespace {

namespace fs = std::filesystem;

fs::path homeInUse;  // written before the first test and after the last only

class ProgramHome : public ::testing::Environment {
 public:
  // Made here rather than at start-up: a program that only lists its tests
  // runs no environment and must leave no folder behind.
  void SetUp() override {
    folder_ = std::make_unique<TempDir>("home");
    homeInUse = folder_->path();
#ifdef _WIN32
    // Windows names Documents itself; HOME stays, as wine hands it on to the
    // host programs a test starts.
    savedLookup_ = platform::installDocumentsFolderLookup([] { return homeInUse / "Documents"; });
#else
    savedHome_ = platform::environmentVariable("HOME");
    setEnvironmentVariable("HOME", folder_->text());
#endif
  }
  void TearDown() override {
#ifdef _WIN32
    platform::installDocumentsFolderLookup(savedLookup_);
#else
    setEnvironmentVariable("HOME", savedHome_);
#endif
    homeInUse.clear();
    folder_.reset();
  }

 private:
  std::unique_ptr<TempDir> folder_;
  std::optional<std::string> savedHome_;
  platform::FolderLookup savedLookup_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new ProgramHome);

}  // namespace

fs::path programHome() { return homeInUse; }

}  // namespace twk::testing
