// Vehicle-link pages whose real versions are not built yet. Each does
// nothing; each goes away when its real version lands.
#include "link/view/can_frame_page.h"
#include "link/view/connection_page.h"
#include "link/view/decoded_lists.h"

namespace twk {

void applyUSBState() {}
void evaluateConnectionLamp() {}
void setLamp(std::string_view, std::string_view) {}
std::optional<uint32_t> parseHexFilter(std::string_view) { return std::nullopt; }
std::string formatFrame(const CANFrame&) { return {}; }
void refreshDecodedLists(const std::vector<DecodedValue>&) {}
void clearLiveListCache() {}

}  // namespace twk
