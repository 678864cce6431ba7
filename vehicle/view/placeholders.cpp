// Vehicle pages and shell controls whose real versions are not built yet.
// Each does nothing; each goes away when its real version lands.
#include "vehicle/view/brand_detection_view.h"

namespace twk {

void applyBrandAutoProgress() {}
void applyBrandAutoResult() {}
void beginBrandAutoDetection() {}

}  // namespace twk
