/*
 * Creates a folder under a random name and lets the creation itself show that the name was free. A
 * taken name leads to a new draw, up to 16 in all, while any other failure is returned at once.
 */
#include "platform/temp_folder.h"

#include <array>
#include <system_error>

#include "common/errorf.h"
#include "common/path_text.h"
#include "platform/secure_random.h"

namespace twk::platform {
namespace fs = std::filesystem;

Result<fs::path> createThrowAwayFolder(std::string_view prefix, const fs::path& parent) {
  std::error_code ec;
  const fs::path base = parent.empty() ? fs::temp_directory_path(ec) : parent;
  if (ec) return {{}, errorf("brak folderu tymczasowego: {}", ec.message())};
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::array<uint8_t, 16> random{};
    if (Error err = secureRandom(random)) return {{}, err};
    std::string name(prefix);
    // Each byte picks one of the 36 characters: 40 % 36 is 4, which gives e.
    for (uint8_t b : random) name += kAlphabet[b % 36];
    const fs::path folder = base / pathFromUtf8(name);
    // create_directory fails on an existing name, so the folder is ours alone.
    if (fs::create_directory(folder, ec)) {
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
      return {folder, {}};
    }
    // An existing folder makes create_directory return false with no error, and file_exists means
    // the name is taken as well; both go on to the next draw.
    if (ec && ec != std::errc::file_exists) {
      return {{}, errorf("nie można utworzyć folderu {}: {}", utf8FromPath(folder), ec.message())};
    }
  }
  return {{}, errorf("nie można utworzyć folderu tymczasowego w {}", utf8FromPath(base))};
}

}  // namespace twk::platform
