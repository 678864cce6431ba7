/*
 * Keeps the installed view as an atomic pointer it does not own, null until one is set.
 */
#include "vehicle/connection_view.h"

#include <atomic>

namespace twk {
namespace {
std::atomic<ConnectionView*> installedConnectionView{nullptr};
}  // namespace

void setConnectionView(ConnectionView* view) { installedConnectionView.store(view); }
ConnectionView* connectionView() { return installedConnectionView.load(); }

}  // namespace twk
