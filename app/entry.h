#pragma once
#include <string>
#include <vector>

namespace twk {

// Role dispatch: an online role when its switch is given (the probe worker
// winning over the worker over the agent), else the desktop program.
// Returns the process exit status.
int runProcess(const std::vector<std::string>& args);

}  // namespace twk
