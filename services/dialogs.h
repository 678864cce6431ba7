#pragma once
// Message boxes and shell-open requests, for model and view code alike.
#include <cstdint>
#include <string_view>

namespace twk {

// Message boxes owned by the main window, of one of these kinds.
inline constexpr uint32_t kErrorBox = 16;
inline constexpr uint32_t kWarningBox = 48;
inline constexpr uint32_t kInformationBox = 64;
void showMessage(std::string_view title, std::string_view text, uint32_t kind);
bool askYesNo(std::string_view title, std::string_view text, uint32_t kind);

void openFile(std::string_view path);
// Makes the folder with its parents when missing, then opens it.
void openFolder(std::string_view path);

}  // namespace twk
