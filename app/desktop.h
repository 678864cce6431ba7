#pragma once
#include <string>
#include <vector>

namespace twk {

// The desktop role: start-up in its fixed order, the main window and its
// message loop. Returns the process exit status (2 when the window cannot be made).
int runDesktop(const std::vector<std::string>& args);

}  // namespace twk
