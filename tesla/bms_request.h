#pragma once
#include <atomic>
#include <cstdint>
#include <string_view>

namespace twk {

// 0x333 request frames sent; atomic only.
extern std::atomic<uint64_t> bmsRequestSentCount;

// 1 while the 0x333 request task runs; atomic only.
extern std::atomic<int32_t> bmsRequestActive;

// Stops the 0x333 BMS request task and waits for it; a non-empty status text is shown.
void stopBMSLoggingRequest(std::string_view statusText);

}  // namespace twk
