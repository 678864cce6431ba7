#pragma once
// Files that several processes write line by line or rewrite in place.
#include <filesystem>
#include <memory>
#include <string_view>

#include "common/error.h"

namespace twk::platform {

// Appends the bytes to the end of the file in one write, so that lines of
// different processes never interleave; a missing file is created with the mode.
Error appendToFile(const std::filesystem::path& path, std::string_view bytes, std::filesystem::perms mode);

// A file held open and rewritten whole in place: the bytes go to offset 0 and
// the file is then cut to their length. Other processes may read, write and
// remove it meanwhile.
class RewritableFile {
 public:
  virtual ~RewritableFile() = default;
  virtual Error rewrite(std::string_view bytes) = 0;
  // Writes at offset 0 without cutting what follows (a rewrite stopped half way).
  virtual Error writeAtStart(std::string_view bytes) = 0;
};

// Opens or creates the file (with the mode when created) without changing it.
Result<std::unique_ptr<RewritableFile>> openRewritableFile(const std::filesystem::path& path,
                                                           std::filesystem::perms mode);

}  // namespace twk::platform
