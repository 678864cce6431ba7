/*
 * Holds the one installed view as an atomic, non-owning pointer, null until a view is set.
 */
#include "vehicle/frame_road_view.h"

#include <atomic>

namespace twk {
namespace {
std::atomic<FrameRoadView*> installedFrameRoadView{nullptr};
}  // namespace

void setFrameRoadView(FrameRoadView* view) { installedFrameRoadView.store(view); }
FrameRoadView* frameRoadView() { return installedFrameRoadView.load(); }

}  // namespace twk
