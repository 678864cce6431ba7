#include "services/status.h"

#include <mutex>

#include "services/language.h"
#include "services/shell_window.h"
#include "platform/win_messages.h"

namespace twk {
namespace {
std::mutex pendingStatusMu;
std::string pendingStatus;          // guarded by pendingStatusMu
std::string pendingStatusOriginal;  // the same as handed over, before translation; guarded by pendingStatusMu
}  // namespace

void setStatus(std::string_view text) {
  std::string localized = localizeRuntimeStatus(text);
  {
    std::lock_guard lock(pendingStatusMu);
    pendingStatus = std::move(localized);
    pendingStatusOriginal = std::string(text);
  }
  // With no main window (the online roles) the text is only stored.
  if (const platform::Handle w = mainWindow.load()) platform::windowSystem().postMessage(w, win::WM_APP_STATUS, 0, 0);
}

std::string pendingStatusText() {
  std::lock_guard lock(pendingStatusMu);
  return pendingStatus;
}

std::string takePendingStatus(std::string* original) {
  std::string text;
  std::lock_guard lock(pendingStatusMu);
  text.swap(pendingStatus);
  if (original) original->swap(pendingStatusOriginal);
  pendingStatusOriginal.clear();
  return text;
}

}  // namespace twk
