#pragma once
// File operations that need the system's help.
#include <filesystem>
#include <string_view>

#include "common/error.h"

namespace twk::platform {

// Creates path with bytes only where no file has that name: the bytes go to a
// temporary file first, which then takes the name without replacing anything,
// so an existing file is never truncated or overwritten and a failed write
// leaves no half-written file behind.
Error createNewFile(const std::filesystem::path& path, std::string_view bytes, std::filesystem::perms mode);

// Gives from the name to, failing when to exists.
Error renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace twk::platform
