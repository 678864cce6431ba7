#include "testsupport/temp_dir.h"

#include <atomic>
#include <random>

#include "common/path_text.h"

namespace twk::testing {

TempDir::TempDir(const std::string& label) {
  static const unsigned processTag = std::random_device{}();
  static std::atomic<unsigned> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("twk_" + label + "_" + std::to_string(processTag) + "_" + std::to_string(counter++));
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  std::filesystem::create_directories(path_, ec);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::text(const std::filesystem::path& inside) const {
  return utf8FromPath(inside.empty() ? path_ : path_ / inside);
}

}  // namespace twk::testing
