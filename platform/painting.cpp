#include "platform/painting.h"

#include <atomic>

namespace twk::platform {

Painting& systemPainting();  // per platform

namespace {
std::atomic<Painting*> installed{nullptr};
}  // namespace

Painting& painting() {
  Painting* p = installed.load();
  return p ? *p : systemPainting();
}

void installPainting(Painting* p) { installed.store(p); }

}  // namespace twk::platform
