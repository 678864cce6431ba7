#pragma once
#include <atomic>
#include <cstdint>
#include <string_view>

namespace twk {

// 0x333 request frames sent; atomic only.
extern std::atomic<uint64_t> bmsRequestSentCount;

// Stops the 0x333 BMS request task and waits for it; a non-empty status text is shown.
void stopBMSLoggingRequest(std::string_view statusText);

}  // namespace twk
