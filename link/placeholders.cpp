// Vehicle-link services whose real versions are not built yet. Each does
// nothing; each goes away when its real version lands.
#include "link/connection_flow.h"
#include "link/frame_queue.h"
#include "link/usb_monitor.h"

namespace twk {

void monitorUSBLoop(StopSignal) {}
void applyUSBState() {}
void evaluateConnectionLamp() {}
void closeActiveConnection() {}
void drainPendingFrames() {}
void stopReader() {}

}  // namespace twk
