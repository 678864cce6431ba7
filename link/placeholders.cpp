// Vehicle-link services whose real versions are not built yet. Each does
// nothing; each goes away when its real version lands.
#include "link/can_frame_page.h"
#include "link/connection_flow.h"
#include "link/decoded_lists.h"
#include "link/procedure_page.h"
#include "link/usb_monitor.h"

namespace twk {

void monitorUSBLoop(StopSignal) {}
void applyUSBState() {}
void evaluateConnectionLamp() {}
void setLamp(std::string_view, std::string_view) {}
std::optional<uint32_t> parseHexFilter(std::string_view) { return std::nullopt; }
std::string formatFrame(const CANFrame&) { return {}; }
void refreshDecodedLists(const std::vector<DecodedValue>&) {}
void clearLiveListCache() {}
void disconnectDevice() {}
void updateConnectionUI() {}
void refreshSessionList() {}
void updateProcedureAvailabilityUI() {}

}  // namespace twk
