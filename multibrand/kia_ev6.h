#pragma once
// Kia/Hyundai E-GMP battery controller: UDS ReadDataByIdentifier replies to
// 0x0101 (pack status), 0x0102 (cell block) and 0x0105 (health and limits).
#include <cstdint>
#include <span>

#include "multibrand/brand_decoder.h"
#include "multibrand/decode_support.h"

namespace twk::multibrand {

class KiaEV6Decoder : public BrandDecoder {
 public:
  KiaEV6Decoder();

  // reply: the whole message, 62 hi lo data...
  bool ApplyDID(uint16_t identifier, std::span<const uint8_t> reply, TimePoint time);

 private:
  bool packStatusLocked(const ByteView& b, const std::string& source, TimePoint t);
  bool cellBlockLocked(const ByteView& b, const std::string& source, TimePoint t);
  bool healthLocked(const ByteView& b, const std::string& source, TimePoint t);
};

}  // namespace twk::multibrand
