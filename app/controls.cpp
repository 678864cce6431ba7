#include "app/controls.h"

#include "app/theme.h"
#include "app/ui_ops.h"
#include "platform/win_messages.h"

namespace twk {

platform::Handle statusLine = 0;
platform::Handle vitalsList = 0;
platform::Handle batteryPlatformBadge = 0;

void createControls(platform::Handle window) {
  defaultGUIFont = platform::windowSystem().stockObject(win::DEFAULT_GUI_FONT);
  // Only the status line exists so far; the rest of the tree is built with the pages.
  statusLine = createControl("STATIC", "", win::WS_CHILD | win::WS_VISIBLE, 0, 0, window, 225, 45, 1000, 22);
}

}  // namespace twk

namespace twk {

platform::Handle vinBadge = 0;
platform::Handle dashStatusLine = 0;
platform::Handle connectionStateText = 0;
platform::Handle canFrameList = 0;
platform::Handle canFrameCountLabel = 0;
platform::Handle canFilterEdit = 0;
platform::Handle liveList = 0;
platform::Handle alertsList = 0;
platform::Handle cellLabels[kCellTileCount] = {};
int cellStates[kCellTileCount] = {};

}  // namespace twk
