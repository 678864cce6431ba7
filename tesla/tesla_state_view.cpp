#include "tesla/tesla_state_view.h"

#include <atomic>

namespace twk {
namespace {
std::atomic<TeslaStateView*> installed{nullptr};
}  // namespace

void setTeslaStateView(TeslaStateView* view) { installed.store(view); }
TeslaStateView* teslaStateView() { return installed.load(); }

}  // namespace twk
