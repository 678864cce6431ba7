#pragma once
// Message boxes and shell-open requests, for model and view code alike.
#include <cstdint>
#include <string_view>

namespace twk {

// Message boxes owned by the main window; kinds 16 error, 48 warning, 64 information.
void showMessage(std::string_view title, std::string_view text, uint32_t kind);
bool askYesNo(std::string_view title, std::string_view text, uint32_t kind);

void openFile(std::string_view path);
// Makes the folder with its parents when missing, then opens it.
void openFolder(std::string_view path);

}  // namespace twk
