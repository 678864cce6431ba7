/*
 * Writes the bytes under a temporary name and then gives that file the wanted name.
 */
#include "platform/files.h"

#include <system_error>

#include "common/file_write.h"

namespace twk::platform {
namespace fs = std::filesystem;

Error createNewFile(const fs::path& path, std::string_view bytes, fs::perms mode) {
  auto [tmp, err] = writeTemporaryBeside(path, bytes, mode, ".new");
  if (err) return err;
  if (Error renamed = renameNoReplace(tmp, path)) {
    // The removal's own error is dropped so that the caller learns why the rename failed.
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return renamed;
  }
  return {};
}

}  // namespace twk::platform
