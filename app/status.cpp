#include "app/status.h"

#include <mutex>

#include "app/controls.h"
#include "app/language.h"
#include "app/main_window.h"
#include "app/ui_ops.h"
#include "app/win_messages.h"

namespace twk {
namespace {
std::mutex pendingStatusMu;
std::string pendingStatus;     // guarded by pendingStatusMu
std::string pendingStatusRaw;  // the same before translation; guarded by pendingStatusMu
std::string shownStatusRaw;    // window thread: the text behind the status line
}  // namespace

void setStatus(std::string_view text) {
  std::string localized = localizeRuntimeStatus(text);
  {
    std::lock_guard lock(pendingStatusMu);
    pendingStatus = std::move(localized);
    pendingStatusRaw = std::string(text);
  }
  // With no main window (the online roles) the text is only stored.
  if (const platform::Handle w = mainWindow.load()) platform::windowSystem().postMessage(w, win::WM_APP_STATUS, 0, 0);
}

void drainPendingStatus() {
  std::string text, raw;
  {
    std::lock_guard lock(pendingStatusMu);
    text.swap(pendingStatus);
    raw.swap(pendingStatusRaw);
  }
  if (text.empty()) return;
  shownStatusRaw = std::move(raw);
  setText(statusLine, text);
}

void reapplyLastStatus() {
  if (!shownStatusRaw.empty()) setText(statusLine, localizeRuntimeStatus(shownStatusRaw));
}

void forgetShownStatus() { shownStatusRaw.clear(); }

std::string pendingStatusText() {
  std::lock_guard lock(pendingStatusMu);
  return pendingStatus;
}

}  // namespace twk
