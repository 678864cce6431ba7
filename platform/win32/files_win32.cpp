#include <windows.h>

#include "common/errorf.h"
#include "common/path_text.h"
#include "platform/files.h"
#include "platform/win32/wide.h"

namespace twk::platform {

Error renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    return errorf("nie można utworzyć pliku {}: {}", utf8FromPath(to), systemErrorText(GetLastError()));
  }
  return {};
}

}  // namespace twk::platform
