/*
 * Defines the shared window handle, 0 until a window is stored.
 */
#include "app/services/shell_window.h"

namespace twk {

std::atomic<platform::Handle> mainWindow{0};

}  // namespace twk
