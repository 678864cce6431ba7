/*
 * Writes go to a numbered sibling of the target, and a rename then puts it in place, so the old
 * content stays until the new bytes are complete. Failures come back as error values, and a failed
 * write or rename removes the sibling.
 */
#include "common/file_write.h"

#include <atomic>
#include <fstream>
#include <system_error>

#include "common/errorf.h"
#include "common/path_text.h"

namespace twk {
namespace fs = std::filesystem;

const Error errFileNotCreated("nie można utworzyć pliku");

Result<fs::path> writeTemporaryBeside(const fs::path& path, std::string_view bytes, fs::perms mode,
                                      std::string_view suffix) {
  // Shared by all calls in the process, so simultaneous writes to one path get different names:
  // "a.json" gives "a.json.tmp0", then "a.json.tmp1".
  static std::atomic<unsigned> counter{0};
  fs::path tmp = path;
  tmp += std::string(suffix) + std::to_string(counter.fetch_add(1));
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return {{}, Error(fmt::format("nie można utworzyć pliku {}", utf8FromPath(tmp)), errFileNotCreated)};
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Pushes out buffered bytes now, so that a full disk shows in the check below; the destructor
    // would swallow the error.
    out.flush();
    if (!out) {
      // Windows can refuse to delete a file that is still open.
      out.close();
      std::error_code ignored;
      fs::remove(tmp, ignored);
      return {{}, errorf("błąd zapisu pliku {}", utf8FromPath(tmp))};
    }
  }
  std::error_code ec;
  fs::permissions(tmp, mode, fs::perm_options::replace, ec);  // best effort where modes exist
  return {tmp, {}};
}

Error writeFileAtomic(const fs::path& path, std::string_view bytes, fs::perms mode) {
  auto [tmp, err] = writeTemporaryBeside(path, bytes, mode, ".tmp");
  if (err) return err;
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return errorf("nie można zapisać pliku {}: {}", utf8FromPath(path), ec.message());
  }
  return {};
}

Result<std::string> readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {{}, errorf("nie można otworzyć pliku {}", utf8FromPath(path))};
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end sets eof and fail, so only bad tells a read error.
  if (in.bad()) return {{}, errorf("błąd odczytu pliku {}", utf8FromPath(path))};
  return {std::move(data), {}};
}

}  // namespace twk
