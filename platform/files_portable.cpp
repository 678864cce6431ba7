#ifndef _WIN32
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/errorf.h"
#include "common/path_text.h"
#include "platform/files.h"

namespace twk::platform {

Error renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A hard link never replaces its target; the temporary name then goes.
  if (::link(from.c_str(), to.c_str()) != 0) {
    return errorf("nie można utworzyć pliku {}: {}", utf8FromPath(to), std::strerror(errno));
  }
  ::unlink(from.c_str());
  return {};
}

}  // namespace twk::platform
#endif
