/*
 * Opening a path first consults a table of procedures registered in this process, and only a path
 * absent from it goes on to the per-platform opener. A mutex guards the table, and the library
 * handed out holds its own copy of the entry. A registration therefore has to come before the
 * opening it is meant to affect.
 */
#include "platform/dynamic_library.h"

#include <mutex>

namespace twk::platform {

std::shared_ptr<DynamicLibrary> openSystemDynamicLibrary(const std::string& path);  // per platform

namespace {

std::mutex inProcessMu;
std::map<std::string, std::map<std::string, void*>> inProcessLibraries;  // guarded by inProcessMu

class InProcessLibrary final : public DynamicLibrary {
 public:
  explicit InProcessLibrary(std::map<std::string, void*> procs) : procs_(std::move(procs)) {}
  Result<void*> procedure(const std::string& name) override {
    const auto it = procs_.find(name);
    // A name registered with a null address fails like an absent one, so success means a non-null
    // address.
    if (it == procs_.end() || !it->second) return {nullptr, Error("The specified procedure could not be found.")};
    return {it->second, {}};
  }

 private:
  std::map<std::string, void*> procs_;
};

}  // namespace

void registerInProcessLibrary(const std::string& path, std::map<std::string, void*> procedures) {
  std::lock_guard lock(inProcessMu);
  if (procedures.empty()) {
    inProcessLibraries.erase(path);
  } else {
    inProcessLibraries[path] = std::move(procedures);
  }
}

std::shared_ptr<DynamicLibrary> openDynamicLibrary(const std::string& path) {
  {
    std::lock_guard lock(inProcessMu);
    const auto it = inProcessLibraries.find(path);
    // Copied under the lock: registering or erasing the path later does not change libraries
    // already handed out.
    if (it != inProcessLibraries.end()) return std::make_shared<InProcessLibrary>(it->second);
  }
  return openSystemDynamicLibrary(path);
}

}  // namespace twk::platform
