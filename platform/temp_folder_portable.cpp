// Removal of throw-away folders where links are plain symbolic links.
#ifndef _WIN32
#include <system_error>

#include "platform/temp_folder.h"

namespace twk::platform {
namespace fs = std::filesystem;

void removeTreeNoFollow(const fs::path& folder) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(folder, ec);
  if (ec) return;
  if (fs::is_directory(st)) {
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) removeTreeNoFollow(it->path());
  }
  fs::remove(folder, ec);  // a link is removed itself
}

}  // namespace twk::platform
#endif
