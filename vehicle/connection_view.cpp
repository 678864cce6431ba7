#include "vehicle/connection_view.h"

#include <atomic>

namespace twk {
namespace {
std::atomic<ConnectionView*> installed{nullptr};
}  // namespace

void setConnectionView(ConnectionView* view) { installed.store(view); }
ConnectionView* connectionView() { return installed.load(); }

}  // namespace twk
