#include "vehicle/vehicle_profile.h"

#include "app/services/workspace.h"

namespace twk {

bool allowTeslaDecoders() { return workspaceAllowsTesla() && !isNonTeslaBatteryProfile(); }

}  // namespace twk
