// Tesla services whose real versions are not built yet. Each does nothing;
// each goes away when its real version lands.
#include "tesla/bms_request.h"
#include "tesla/platform_availability.h"

namespace twk {

std::string currentTeslaModelLabel(std::string_view) { return ""; }

}  // namespace twk
