#include "app/entry.h"

#include "app/desktop.h"
#include "online/roles.h"

namespace twk {

int runProcess(const std::vector<std::string>& args) {
  if (onlineProbeWorkerRequested(args)) {
    runOnlineProbeWorker();
    return 0;
  }
  if (onlineWorkerRequested(args)) {
    runOnlineWorker();
    return 0;
  }
  if (onlineAgentRequested(args)) {
    runOnlineAgent();
    return 0;
  }
  return runDesktop(args);
}

}  // namespace twk
