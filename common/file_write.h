#pragma once
#include <filesystem>
#include <string_view>

#include "common/error.h"

namespace twk {

// What a write that could not even create its file wraps (err.is(...)):
// callers that tell a file they could not make from one they could not fill.
extern const Error errFileNotCreated;

// Writes a whole file so that a failure never leaves it half written: the bytes
// go to a temporary file beside it, which then replaces the old file. Mode is
// the permission bits for systems that have them (0644, 0600).
Error writeFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                      std::filesystem::perms mode = static_cast<std::filesystem::perms>(0644));

// The first half of such a write: the bytes in a fresh temporary file beside
// path (its name ends in suffix and a number), flushed, with the mode set; on a
// failure nothing is left behind. The caller gives it its final name.
Result<std::filesystem::path> writeTemporaryBeside(const std::filesystem::path& path, std::string_view bytes,
                                                   std::filesystem::perms mode, std::string_view suffix);

// Reads a whole file.
Result<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace twk
