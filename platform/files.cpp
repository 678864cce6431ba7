#include "platform/files.h"

#include <atomic>
#include <fstream>
#include <system_error>

#include "common/errorf.h"
#include "common/path_text.h"

namespace twk::platform {
namespace fs = std::filesystem;

Error createNewFile(const fs::path& path, std::string_view bytes, fs::perms mode) {
  static std::atomic<unsigned> counter{0};
  fs::path tmp = path;
  tmp += ".new" + std::to_string(counter.fetch_add(1));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return errorf("nie można utworzyć pliku {}", utf8FromPath(tmp));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      fs::remove(tmp, ignored);
      return errorf("błąd zapisu pliku {}", utf8FromPath(tmp));
    }
  }
  std::error_code ec;
  fs::permissions(tmp, mode, fs::perm_options::replace, ec);  // best effort where modes exist
  Error err = renameNoReplace(tmp, path);
  if (err) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
  }
  return err;
}

}  // namespace twk::platform
