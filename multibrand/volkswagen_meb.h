#pragma once
// Volkswagen ID (MEB) battery controller: single-frame UDS ReadDataByIdentifier
// replies, handed over without the 62 hi lo header.
#include <cstdint>
#include <span>

#include "multibrand/brand_decoder.h"

namespace twk::multibrand {

class VolkswagenMEBDecoder : public BrandDecoder {
 public:
  VolkswagenMEBDecoder();

  // data: the bytes after 62 hi lo (may be empty).
  bool ApplyDID(uint16_t identifier, std::span<const uint8_t> data, TimePoint time);
};

}  // namespace twk::multibrand
