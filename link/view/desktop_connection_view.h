#pragma once
// The desktop program's view of the connection flow.
#include "vehicle/connection_view.h"

namespace twk {

// Every call is carried out on the window thread; a task waits for it.
ConnectionView& desktopConnectionView();

}  // namespace twk
