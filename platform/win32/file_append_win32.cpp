/*
 * Appends to files and rewrites them in place through Win32 handles. An append opens the file,
 * writes once and closes it. A rewritable file keeps its handle open from openRewritableFile until
 * its object is destroyed, so repeated rewrites go to the same file. Both create the file when it
 * is missing and keep existing content on opening.
 */
#include <windows.h>

#include <algorithm>

#include "platform/file_append.h"
#include "platform/win32/wide.h"

namespace twk::platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Error writeAll(HANDLE h, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr)) return lastError("WriteFile");
    // A success that wrote nothing would make this loop spin forever, so it counts as an error.
    if (written == 0) return Error("WriteFile: nothing written");
    done += written;
  }
  return {};
}

class Win32RewritableFile : public RewritableFile {
 public:
  explicit Win32RewritableFile(HANDLE h) : h_(h) {}
  ~Win32RewritableFile() override { CloseHandle(h_); }

  Error rewrite(std::string_view bytes) override {
    // Writing leaves the file pointer just past the new bytes, and SetEndOfFile cuts there: 60
    // bytes over a 100-byte file leave 60. writeAtStart alone would keep the last 40 old bytes.
    if (Error err = writeAtStart(bytes)) return err;
    if (!SetEndOfFile(h_)) return lastError("SetEndOfFile");
    return {};
  }
  Error writeAtStart(std::string_view bytes) override {
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h_, zero, nullptr, FILE_BEGIN)) return lastError("SetFilePointerEx");
    return writeAll(h_, bytes);
  }

 private:
  HANDLE h_;
};

}  // namespace

// The modes have no meaning here: the files live in the user's own profile.
Error appendToFile(const std::filesystem::path& path, std::string_view bytes, std::filesystem::perms) {
  // FILE_APPEND_DATA alone: the system puts every write at the current end.
  HANDLE h = CreateFileW(path.wstring().c_str(), FILE_APPEND_DATA, kShareAll, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastError("CreateFileW");
  DWORD written = 0;
  Error err;
  // One write for the whole text: finishing a short one with a second call could put the rest
  // after another writer's bytes.
  if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) err = lastError("WriteFile");
  else if (written != bytes.size()) err = Error("WriteFile: short append");
  CloseHandle(h);
  return err;
}

Result<std::unique_ptr<RewritableFile>> openRewritableFile(const std::filesystem::path& path, std::filesystem::perms) {
  HANDLE h = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return {nullptr, lastError("CreateFileW")};
  return {std::make_unique<Win32RewritableFile>(h), {}};
}

}  // namespace twk::platform
