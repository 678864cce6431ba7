// The non-Windows side of the shared files: used by the native build.
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/errorf.h"
#include "platform/file_append.h"

namespace twk::platform {
namespace {

// Reads errno, so it has to run right after the failing call, before another call can change it.
Error systemError(const char* what) { return errorf("{}: {}", what, std::strerror(errno)); }

// The system may take fewer bytes than asked, so the rest is sent again: 10 bytes at offset 0 of
// which 4 were taken continue with 6 bytes at offset 4. The offset counts only when positioned is
// set. Empty bytes succeed without a system call.
Error writeAllAt(int fd, std::string_view bytes, off_t offset, bool positioned) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = positioned ? ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done))
                                 : ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // A signal came before anything was written, so the same range is tried again.
      if (errno == EINTR) continue;
      return systemError("write");
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

class PosixRewritableFile : public RewritableFile {
 public:
  explicit PosixRewritableFile(int fd) : fd_(fd) {}
  ~PosixRewritableFile() override { ::close(fd_); }

  Error rewrite(std::string_view bytes) override {
    // Written first and cut afterwards, so the file is not empty in between: 3 bytes over an old
    // 10 leave 7 old ones until the cut. A failed write skips the cut.
    if (Error err = writeAtStart(bytes)) return err;
    if (::ftruncate(fd_, static_cast<off_t>(bytes.size())) != 0) return systemError("ftruncate");
    return {};
  }
  Error writeAtStart(std::string_view bytes) override { return writeAllAt(fd_, bytes, 0, true); }

 private:
  int fd_;
};

}  // namespace

Error appendToFile(const std::filesystem::path& path, std::string_view bytes, std::filesystem::perms mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return systemError("open");
  // One write call: with O_APPEND the kernel places it at the end as a whole.
  const ssize_t n = ::write(fd, bytes.data(), bytes.size());
  // The error text is built before the close, which may change errno.
  const Error err = n < 0 ? systemError("write") : Error();
  ::close(fd);
  // A short write is reported and not continued, because a second write could land behind another
  // process's line. The bytes already taken stay in the file.
  if (!err && static_cast<std::size_t>(n) != bytes.size()) return Error("write: short append");
  return err;
}

Result<std::unique_ptr<RewritableFile>> openRewritableFile(const std::filesystem::path& path,
                                                           std::filesystem::perms mode) {
  // Without O_TRUNC an existing file keeps its content until the first rewrite.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return {nullptr, systemError("open")};
  return {std::make_unique<PosixRewritableFile>(fd), {}};
}

}  // namespace twk::platform
#endif
