#pragma once
#include "common/error.h"

namespace twk {

// Builds the vehicle runtime: the brand decoders, the Renault profile and the
// start profile of the workspace brand. Needs appDir and workspaceBrand.
Error initVehicleRuntime();

}  // namespace twk
