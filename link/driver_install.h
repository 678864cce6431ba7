#pragma once
// Preparing the interface maker's driver when the interface is on USB and no
// pass-thru driver is registered.
#include "common/error.h"

namespace twk {

// Downloads, checks and runs the driver installer on the calling task; no
// error when the installer ran and ended with status 0.
Error installOfficialDriver();

}  // namespace twk
