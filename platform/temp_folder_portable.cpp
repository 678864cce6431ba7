// Removal of throw-away folders where links are plain symbolic links.
#ifndef _WIN32
#include <system_error>

#include "common/errorf.h"
#include "common/path_text.h"
#include "platform/temp_folder.h"

namespace twk::platform {
namespace fs = std::filesystem;

// Works depth first, because a directory can only be removed once it is empty. A failure does not
// stop the removal of the siblings.
Error deleteTreeNoFollow(const fs::path& folder) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a link to a folder is no directory here and is
  // never entered.
  const fs::file_status st = fs::symlink_status(folder, ec);
  if (ec || st.type() == fs::file_type::not_found) {
    // A path that is already gone counts as removed, also when it vanished between the listing and
    // this call.
    if (ec == std::errc::no_such_file_or_directory || st.type() == fs::file_type::not_found) return {};
    return errorf("nie można usunąć {}: {}", utf8FromPath(folder), ec.message());
  }
  Error first;
  if (fs::is_directory(st)) {
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      Error err = deleteTreeNoFollow(it->path());
      // The first error is kept because later ones may only follow from it: a file that stays
      // makes the removal of its parent fail too.
      if (err && !first) first = err;
    }
    if (ec && !first) first = errorf("nie można usunąć {}: {}", utf8FromPath(folder), ec.message());
  }
  fs::remove(folder, ec);  // a link is removed itself
  if (ec && !first) first = errorf("nie można usunąć {}: {}", utf8FromPath(folder), ec.message());
  return first;
}

void removeTreeNoFollow(const fs::path& folder) { (void)deleteTreeNoFollow(folder); }

}  // namespace twk::platform
#endif
