#pragma once
// A fresh folder for one test, removed afterwards. Its name is unique across
// processes, since test programs (and other builds of the tree) run side by side.
#include <filesystem>
#include <string>

namespace twk::testing {

class TempDir {
 public:
  explicit TempDir(const std::string& label = "test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder or a path inside it as UTF-8 text.
  std::string text(const std::filesystem::path& inside = {}) const;

 private:
  std::filesystem::path path_;
};

}  // namespace twk::testing
