/*
 * Broadcasts a car's state as periodic CAN frames: the constructor fills a timetable with
 * encoders, and poll() lets the timetable append frames to the caller's list. The encoders refer
 * to the stored truth rather than copying it, so a value changed through truth() shows in frames
 * encoded afterwards without a rebuild.
 */
#include "sim/tesla/legacy_sx_vehicle.h"

#include "sim/tesla/frame_pack.h"
#include "sim/tesla/tesla_encoding.h"

namespace twk::sim {
namespace {

constexpr double kMile = 1.609344;  // km

// Five fields of w bits, then 8 bits of buffer. The width may be 11 at most: 5 * 11 + 8 = 63 bits
// fit, while 12 would need 68 and bits() does not check its bounds.
FrameData sxEnergyFrame(const LegacySXTruth& t) {
  const TeslaEnergyTruth& e = t.energy;
  const int w = t.energyWidth;
  return FramePacker(8)
      .bits(0, w, counts(e.nominalFull, 0.1))
      .bits(w, w, counts(e.nominalRemain, 0.1))
      .bits(2 * w, w, counts(e.expectedRemain, 0.1))
      .bits(3 * w, w, counts(e.idealRemain, 0.1))
      .bits(4 * w, w, counts(e.energyToCharge, 0.1))
      .bits(5 * w, 8, counts(e.energyBuffer, 0.1))
      .data();
}

FrameData sxCellFrame(const LegacySXTruth& t, int m) {
  FramePacker p(8);
  p.byte(0, static_cast<uint8_t>(m));
  for (int j = 0; j < 4; ++j) {
    // Page m carries groups 4m to 4m + 3, so page 23 has 92 to 95. Four fields of 14 bits after
    // the page byte fill the 64 bits exactly; groups beyond the end of the list stay zero.
    const auto n = static_cast<std::size_t>(4 * m + j);
    if (n < t.groupVolts.size()) p.bits(8 + 14 * j, 14, counts(t.groupVolts[n], 0.000305));
  }
  return p.data();
}

}  // namespace

TimePoint LegacySXVehicle::defaultBase() { return TimePoint(std::chrono::seconds(1'709'287'200)); }

LegacySXVehicle::LegacySXVehicle(LegacySXTruth truth, TimePoint base) : truth_(std::move(truth)), base_(base) {
  build();
}

void LegacySXVehicle::poll(SimTime now, std::vector<CANFrame>& out) { frames_.poll(now, base_, out); }

void LegacySXVehicle::build() {
  const LegacySXTruth& t = truth_;
  auto add = [this](uint32_t id, int periodMs, int phaseMs, std::vector<int> muxes, PeriodicFrames::Encode enc) {
    frames_.add(id, ms(periodMs), ms(phaseMs), std::move(muxes), std::move(enc));
  };
  // The current is shifted by 1000 steps of 0.1 to keep negative values representable: -50 is sent
  // as -500 + 1000 = 500.
  add(0x102, 10, 0, {}, [&t](int) {
    return FramePacker(8).u16(0, static_cast<uint16_t>(counts(t.packVolts, 0.01)))
        .bits(16, 15, counts(t.packAmps, 0.1) + 1000)
        .bits(48, 11, counts(t.hvMinusTempC, 0.1))
        .data();
  });
  add(0x302, 100, 1, {}, [&t](int) {
    return FramePacker(8).bits(0, 10, counts(t.socMin, 0.1)).bits(10, 10, counts(t.socUI, 0.1)).data();
  });
  add(0x382, 1000, 2, {}, [&t](int) { return sxEnergyFrame(t); });
  add(0x3D2, 1000, 3, {}, [&t](int) {
    return FramePacker(8).u32(0, static_cast<uint32_t>(counts(t.dischargedTotalKWh, 0.001)))
        .u32(4, static_cast<uint32_t>(counts(t.chargedTotalKWh, 0.001)))
        .data();
  });
  // Byte 0 selects the page, and the two pages keep their value at different places, bytes 4-5 or
  // 2-3.
  add(0x5D2, 500, 4, {0x0A, 0x10}, [&t](int mux) {
    FramePacker p(8);
    p.byte(0, static_cast<uint8_t>(mux));
    if (mux == 0x0A) p.u16(4, static_cast<uint16_t>(t.bmsHWID));
    else p.u16(2, static_cast<uint16_t>(t.packConfig));
    return p.data();
  });
  add(0x6F2, 10, 5, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                     12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23},
      [&t](int m) { return sxCellFrame(t, m); });
  // Speed goes out in miles per hour with 25 added: 100 mph gives 125 / 0.05 = 2500. Frame 0x356
  // carries the same speed without the shift, in steps of 0.1.
  add(0x116, 10, 6, {}, [&t](int) {
    return FramePacker(8).bits(12, 3, teslaGearCode(t.gear)).bits(16, 12, counts(t.speedKph / kMile + 25, 0.05)).data();
  });
  add(0x356, 100, 7, {}, [&t](int) { return FramePacker(8).bits(16, 12, counts(t.speedKph / kMile, 0.1)).data(); });
  // One mile is taken off before scaling: 10000 miles are sent as 9999 / 0.001 = 9999000.
  add(0x562, 1000, 8, {}, [&t](int) {
    return FramePacker(8).u32(0, static_cast<uint32_t>(counts(t.odometerKm / kMile - 1, 0.001))).data();
  });
  add(0x538, 200, 9, {0, 1, 2}, [&t](int part) { return teslaVINPart(t.vin, part, 0); });
  int n = 0;
  // Filler frames whose first byte is the low byte of their identifier, 0x0C for 0x20C. The first
  // three get a period of 10 ms, the other two 100 ms.
  for (uint32_t id : {0x0C6u, 0x106u, 0x115u, 0x20Cu, 0x256u}) {
    add(id, n < 3 ? 10 : 100, 20 + n, {}, [id](int) { return FramePacker(8).byte(0, static_cast<uint8_t>(id)).data(); });
    ++n;
  }
}

}  // namespace twk::sim
