#pragma once
// Stored frames for the decoder tests, packed from known values.
#include <fmt/format.h>

#include <cstdint>
#include <vector>

#include "commanderdecoder/frame.h"
#include "common/hex.h"
#include "sim/tesla/frame_pack.h"

namespace twk::commanderdecoder::testing {

using sim::FramePacker;

inline Frame stored(int64_t tms, uint32_t id, const FramePacker& p, int bus = 0) {
  const FrameData d = p.data();
  return Frame{tms, bus, fmt::format("0x{:03X}", id), static_cast<int>(d.size()), hexBytes(d.span(), '\0')};
}

// A 0x401 cell-group frame: byte 1 is 2, 10 or 42 for one, two or three voltages.
inline Frame groups401(int64_t tms, int mux, std::vector<double> volts, int countByte = 42, int bus = 0) {
  FramePacker p;
  p.byte(0, static_cast<uint8_t>(mux)).byte(1, static_cast<uint8_t>(countByte));
  for (std::size_t j = 0; j < volts.size(); ++j) {
    p.u16(2 + 2 * static_cast<int>(j), static_cast<uint16_t>(volts[j] * 10000 + 0.5));
  }
  return stored(tms, 0x401, p, bus);
}

// A 0x6F2 frame: four 14-bit values at bits 8, 22, 36 and 50, 0.000305 V each.
inline Frame groups6F2(int64_t tms, int mux, double volts, int bus = 0) {
  FramePacker p;
  p.byte(0, static_cast<uint8_t>(mux));
  for (int k = 0; k < 4; ++k) p.bits(8 + 14 * k, 14, static_cast<int64_t>(volts / 0.000305 + 0.5));
  return stored(tms, 0x6F2, p, bus);
}

// One VIN in three parts of seven, seven and three characters.
inline std::vector<Frame> vinParts(uint32_t id, const std::string& vin, const std::vector<int>& partBytes,
                                   int64_t tms = 5, int bus = 0) {
  std::vector<Frame> out;
  for (std::size_t i = 0; i < partBytes.size(); ++i) {
    FramePacker p;
    p.byte(0, static_cast<uint8_t>(partBytes[i]));
    for (std::size_t k = 0; k < 7; ++k) {
      const std::size_t at = 7 * i + k;
      p.byte(1 + static_cast<int>(k), at < vin.size() ? static_cast<uint8_t>(vin[at]) : 0);
    }
    out.push_back(stored(tms, id, p, bus));
  }
  return out;
}

}  // namespace twk::commanderdecoder::testing
