/*
 * Passes message boxes and open requests to the window system, with the main window as the owner
 * of the boxes. Before that window exists the owner handle is 0.
 */
#include "services/dialogs.h"

#include <filesystem>
#include <system_error>

#include "services/shell_window.h"
#include "common/path_text.h"
#include "platform/win_messages.h"

namespace twk {
namespace {
using platform::ws;
}  // namespace

void showMessage(std::string_view title, std::string_view text, uint32_t kind) {
  ws().messageBox(mainWindow.load(), text, title, kind);
}

bool askYesNo(std::string_view title, std::string_view text, uint32_t kind) {
  // Only the Yes button gives true; any other answer counts as no.
  return ws().messageBox(mainWindow.load(), text, title, kind | win::MB_YESNO) == win::IDYES;
}

void openFile(std::string_view path) { ws().shellOpen(path); }

void openFolder(std::string_view path) {
  // Failures stay in ec, so the open request goes out either way.
  std::error_code ec;
  const std::filesystem::path folder = pathFromUtf8(path);
  std::filesystem::create_directories(folder, ec);
  std::filesystem::permissions(folder, static_cast<std::filesystem::perms>(0755), std::filesystem::perm_options::replace,
                               ec);
  ws().shellOpen(path);
}

}  // namespace twk
