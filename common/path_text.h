#pragma once
// Paths are UTF-8 text in the program; these convert at the file-system calls.
#include <filesystem>
#include <string>
#include <string_view>

namespace twk {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8FromPath(const std::filesystem::path& p) {
  const std::u8string u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

}  // namespace twk
