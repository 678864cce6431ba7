#pragma once
// Throw-away folders: made with a random name that no one else holds, and
// removed with their contents without ever following a link out of them.
#include <filesystem>
#include <string_view>

#include "common/error.h"

namespace twk::platform {

// A new folder named prefix + random characters under parent (the system's
// temporary folder when parent is empty).
Result<std::filesystem::path> createThrowAwayFolder(std::string_view prefix, const std::filesystem::path& parent = {});

// Removes the folder and everything in it; links and junctions inside are
// removed themselves, never what they point to. Errors are ignored.
void removeTreeNoFollow(const std::filesystem::path& folder);

// The same, going on past a failure but returning the first one; a path that
// does not exist is no error.
Error deleteTreeNoFollow(const std::filesystem::path& folder);

}  // namespace twk::platform
