#include "app/command_tasks.h"

#include <memory>
#include <set>

#include "services/shell_window.h"
#include "common/sync.h"

namespace twk {
namespace {

std::set<int> runningTasks;  // window thread only

}  // namespace

bool runCommandTask(int id, platform::Handle button, std::function<void()> work, std::function<void()> done) {
  if (!runningTasks.insert(id).second) return false;
  if (button) platform::windowSystem().enableWindow(button, false);
  startTask([id, button, work = std::move(work), done = std::move(done)] {
    work();
    // Once the window is gone nothing is left to enable or tell.
    runOnWindowThread([&] {
      runningTasks.erase(id);
      if (button) platform::windowSystem().enableWindow(button, true);
      if (done) done();
    });
  });
  return true;
}

bool commandTaskRunning(int id) { return runningTasks.count(id) != 0; }

}  // namespace twk
