#include "platform/temp_folder.h"

#include <random>
#include <system_error>

#include "common/errorf.h"
#include "common/path_text.h"

namespace twk::platform {
namespace fs = std::filesystem;

Result<fs::path> createThrowAwayFolder(std::string_view prefix, const fs::path& parent) {
  std::error_code ec;
  const fs::path base = parent.empty() ? fs::temp_directory_path(ec) : parent;
  if (ec) return {{}, errorf("brak folderu tymczasowego: {}", ec.message())};
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<int> pick(0, 35);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name(prefix);
    for (int i = 0; i < 16; ++i) name += kAlphabet[pick(random)];
    const fs::path folder = base / pathFromUtf8(name);
    // create_directory fails on an existing name, so the folder is ours alone.
    if (fs::create_directory(folder, ec)) {
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
      return {folder, {}};
    }
    if (ec && ec != std::errc::file_exists) {
      return {{}, errorf("nie można utworzyć folderu {}: {}", utf8FromPath(folder), ec.message())};
    }
  }
  return {{}, errorf("nie można utworzyć folderu tymczasowego w {}", utf8FromPath(base))};
}

}  // namespace twk::platform
