/*
 * Chooses between an installed object and the system's at each call.
 */
#include "platform/painting.h"

#include <atomic>

namespace twk::platform {

Painting& systemPainting();  // per platform

namespace {
std::atomic<Painting*> installedPainting{nullptr};
}  // namespace

Painting& painting() {
  // Read once, so that the null test and the dereference see the same pointer.
  Painting* p = installedPainting.load();
  return p ? *p : systemPainting();
}

void installPainting(Painting* p) { installedPainting.store(p); }

}  // namespace twk::platform
