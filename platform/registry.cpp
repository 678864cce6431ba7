#include "platform/registry.h"

#include <atomic>

namespace twk::platform {

Registry& systemRegistry();  // per platform

namespace {
std::atomic<Registry*> installed{nullptr};
}  // namespace

Registry& registry() {
  Registry* r = installed.load();
  return r ? *r : systemRegistry();
}

void installRegistry(Registry* r) { installed.store(r); }

}  // namespace twk::platform
