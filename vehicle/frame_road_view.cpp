#include "vehicle/frame_road_view.h"

#include <atomic>

namespace twk {
namespace {
std::atomic<FrameRoadView*> installed{nullptr};
}  // namespace

void setFrameRoadView(FrameRoadView* view) { installed.store(view); }
FrameRoadView* frameRoadView() { return installed.load(); }

}  // namespace twk
