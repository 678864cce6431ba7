#pragma once
// The windowless online roles of the executable.
#include <string>
#include <vector>

namespace twk {

// True when any argument, trimmed and compared without regard to case, is the switch.
bool onlineProbeWorkerRequested(const std::vector<std::string>& args);  // "--online-probe-worker"
bool onlineWorkerRequested(const std::vector<std::string>& args);       // "--online-worker"
bool onlineAgentRequested(const std::vector<std::string>& args);        // "--online-agent"

void runOnlineProbeWorker();
void runOnlineWorker();
void runOnlineAgent();

}  // namespace twk
