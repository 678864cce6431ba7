#pragma once
// The pictures of the window: its icon and the sidebar logo, loaded from the
// program folder.
#include "platform/window_system.h"

namespace twk {

void loadWindowIcon(platform::Handle window);
void loadSidebarLogo();

}  // namespace twk
