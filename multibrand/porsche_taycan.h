#pragma once
// Porsche Taycan (J1) battery controller: UDS ReadDataByIdentifier replies of
// a fixed set of identifiers and of 33 module temperature and 33 module cell
// identifiers, merged into the lists by index.
#include <cstdint>
#include <span>
#include <string>

#include "multibrand/brand_decoder.h"
#include "multibrand/decode_support.h"

namespace twk::multibrand {

class PorscheTaycanDecoder : public BrandDecoder {
 public:
  PorscheTaycanDecoder();

  // reply: the whole message, 62 hi lo data...
  bool ApplyDID(uint16_t identifier, std::span<const uint8_t> reply, TimePoint time);

 private:
  bool decodeLocked(uint16_t identifier, const ByteView& b, const std::string& source, TimePoint t);
};

// The statistics steps run after every successful call (write lock held).
void recomputePorscheCellStats(BatterySnapshot& snapshot, const std::string& source, TimePoint t);
void recomputePorscheTemperatureStats(BatterySnapshot& snapshot, const std::string& source, TimePoint t);

}  // namespace twk::multibrand
