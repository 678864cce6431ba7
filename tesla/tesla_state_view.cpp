/*
 * Holds the installed view as one atomic pointer that it never deletes; the installer must keep
 * the object alive.
 */
#include "tesla/tesla_state_view.h"

#include <atomic>

namespace twk {
namespace {
std::atomic<TeslaStateView*> installedTeslaStateView{nullptr};
}  // namespace

void setTeslaStateView(TeslaStateView* view) { installedTeslaStateView.store(view); }
TeslaStateView* teslaStateView() { return installedTeslaStateView.load(); }

}  // namespace twk
