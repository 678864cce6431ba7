#include "tesla/bms_request.h"

namespace twk {

std::atomic<uint64_t> bmsRequestSentCount{0};
std::atomic<int32_t> bmsRequestActive{0};

}  // namespace twk
