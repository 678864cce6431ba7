// Vehicle-link services whose real versions are not built yet. Each does
// nothing; each goes away when its real version lands.
#include "link/usb_monitor.h"

namespace twk {

void monitorUSBLoop(StopSignal) {}

}  // namespace twk
