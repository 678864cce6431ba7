#include "testsupport/temp_dir.h"

#include <atomic>
#include <random>

#include "common/path_text.h"

namespace twk::testing {

namespace {

// Removes what it can below path and goes on: a file another handle still
// holds (under wine an icon loaded from it) stays where it is, where
// remove_all tried it again without end.
void removeTree(const std::filesystem::path& path) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code entry;
    if (!it->is_symlink(entry) && it->is_directory(entry)) removeTree(it->path());
    else std::filesystem::remove(it->path(), entry);
  }
  std::filesystem::remove(path, ec);
}

}  // namespace

TempDir::TempDir(const std::string& label) {
  static const unsigned processTag = std::random_device{}();
  static std::atomic<unsigned> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("twk_" + label + "_" + std::to_string(processTag) + "_" + std::to_string(counter++));
  removeTree(path_);
  std::error_code ec;
  std::filesystem::create_directories(path_, ec);
}

TempDir::~TempDir() { removeTree(path_); }

std::string TempDir::text(const std::filesystem::path& inside) const {
  return utf8FromPath(inside.empty() ? path_ : path_ / inside);
}

}  // namespace twk::testing
