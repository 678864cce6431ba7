#include "app/entry.h"

#include "app/desktop.h"
#include "services/folders.h"
#include "online/roles.h"

namespace twk {

int runProcess(const std::vector<std::string>& args) {
  const bool online =
      onlineProbeWorkerRequested(args) || onlineWorkerRequested(args) || onlineAgentRequested(args);
  // The folders are set once, before the role starts any task.
  if (online) initFolders();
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
