#pragma once
// Nissan Leaf lithium-ion battery controller (LBC): replies to the read-only
// service 0x21, one group per request. The reply lengths tell the generation.
#include <cstdint>
#include <span>

#include "multibrand/brand_decoder.h"
#include "multibrand/decode_support.h"

namespace twk::multibrand {

inline constexpr const char* NissanPlatformZE1 = "ZE1 (40/62 kWh)";
inline constexpr const char* NissanPlatformZE0 = "ZE0 / AZE0 (24/30 kWh)";

class NissanLeafDecoder : public BrandDecoder {
 public:
  NissanLeafDecoder();

  // reply: the whole message, 61 group data...
  bool ApplyLBC(uint8_t group, std::span<const uint8_t> reply, TimePoint time);

 private:
  bool stateOfChargeLocked(const ByteView& b, const std::string& source, TimePoint t);
  bool cellVoltagesLocked(const ByteView& b, const std::string& source, TimePoint t);
  bool temperaturesLocked(const ByteView& b, const std::string& source, TimePoint t);
  bool balancingLocked(const ByteView& b, const std::string& source, TimePoint t);
  bool stateOfHealthLocked(const ByteView& b, const std::string& source, TimePoint t);
};

}  // namespace twk::multibrand
