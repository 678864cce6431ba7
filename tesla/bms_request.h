#pragma once
#include <string_view>

namespace twk {

// Stops the 0x333 BMS request task and waits for it; a non-empty status text is shown.
void stopBMSLoggingRequest(std::string_view statusText);

}  // namespace twk
