// Vehicle-runtime services whose real versions are not built yet. Each does
// nothing; each goes away when its real version lands.
#include "vehicle/brand_detection.h"
#include "vehicle/runtime.h"

namespace twk {

Error initVehicleRuntime() { return {}; }
void applyBrandAutoProgress() {}
void applyBrandAutoResult() {}

}  // namespace twk
