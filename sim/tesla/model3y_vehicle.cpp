/*
 * Broadcasts a car's state as periodic CAN frames and answers one request from the tester. The
 * timetable built at construction encodes from the live truth when polled, and two of its entries
 * are gated by time. receive() recognises a changed copy of the car's own 0x333 frame and stamps
 * the time, which lets the 0x401 cell frames run for a while when they are not broadcast anyway.
 * Encoders refer to this object's members, so it has to stay where it was built.
 */
#include "sim/tesla/model3y_vehicle.h"

#include <algorithm>
#include <numeric>

#include "sim/tesla/frame_pack.h"
#include "sim/tesla/tesla_encoding.h"

namespace twk::sim {
namespace {

using std::chrono::milliseconds;


// The multiplexer values 0..n-1.
std::vector<int> upTo(int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  std::iota(v.begin(), v.end(), 0);
  return v;
}

FrameData model3YCellFrame(const Model3YTruth& t, int m) {
  const int groups = static_cast<int>(t.groupVolts.size());
  // Three groups to a page, fewer on the last: with 8 groups, page 2 gets 8 - 6 = 2. The page must
  // hold at least one group.
  const int k = std::min(3, groups - 3 * m);
  FramePacker p;
  // Byte 1 depends on how many groups are present: 2, 10 and 42 are binary 10, 1010 and 101010,
  // one more pair of bits for each group.
  p.byte(0, static_cast<uint8_t>(m)).byte(1, static_cast<uint8_t>(k == 1 ? 2 : k == 2 ? 10 : 42));
  for (int i = 0; i < k; ++i) p.u16(2 + 2 * i, static_cast<uint16_t>(counts(t.groupVolts[static_cast<std::size_t>(3 * m + i)], 0.0001)));
  return p.data();
}

// The lowest and highest group with their 0-based indexes.
struct Extremes {
  double min, max;
  int minIndex, maxIndex;
};
// The list must not be empty, since both iterators are dereferenced. Among equal values the lowest
// is the first one and the highest the last, so four identical groups give the indexes 0 and 3.
Extremes extremes(const std::vector<double>& v) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return {*lo, *hi, static_cast<int>(lo - v.begin()), static_cast<int>(hi - v.begin())};
}

FrameData model3YEnergyFrame(const Model3YTruth& t, int mux) {
  const TeslaEnergyTruth& e = t.energy;
  FramePacker p;
  // This layout has no multiplexer and ignores mux. Five fields of 11 bits, 8 bits of buffer and
  // one flag fill the 64 bits exactly.
  if (t.energyLayout == EnergyLayout352::Older) {
    p.bits(0, 11, counts(e.nominalFull, 0.1))
        .bits(11, 11, counts(e.nominalRemain, 0.1))
        .bits(22, 11, counts(e.expectedRemain, 0.1))
        .bits(33, 11, counts(e.idealRemain, 0.1))
        .bits(44, 11, counts(e.energyToCharge, 0.1))
        .bits(55, 8, counts(e.energyBuffer, 0.1))
        .bits(63, 1, e.fullChargeComplete ? 1 : 0);
  } else if (mux == 0) {
    // The newer layout spreads the set over two pages with 16-bit fields in steps of 0.02, so 75
    // is sent as 3750. The buffer on the other page uses 0.01.
    p.byte(0, 0)
        .u16(2, static_cast<uint16_t>(counts(e.nominalFull, 0.02)))
        .u16(4, static_cast<uint16_t>(counts(e.nominalRemain, 0.02)))
        .u16(6, static_cast<uint16_t>(counts(e.idealRemain, 0.02)));
  } else {
    p.byte(0, 1)
        .u16(2, static_cast<uint16_t>(counts(e.energyBuffer, 0.01)))
        .u16(4, static_cast<uint16_t>(counts(e.expectedRemain, 0.02)))
        .u16(6, static_cast<uint16_t>(counts(e.energyToCharge, 0.02)));
  }
  return p.data();
}

}  // namespace

TimePoint Model3YVehicle::defaultBase() { return TimePoint(std::chrono::seconds(1'709'287'200)); }

Model3YVehicle::Model3YVehicle(Model3YTruth truth, TimePoint base) : truth_(std::move(truth)), base_(base) { build(); }

bool Model3YVehicle::cellFramesActive(SimTime now) const {
  if (truth_.cellFrames == CellFrames::Broadcast) return true;
  // Both ends of the window count: a request at 2000 ms keeps the cell frames active up to and
  // including 3500 ms. Before the first request there is no window.
  return lastRequest_ && now >= *lastRequest_ && now - *lastRequest_ <= ms(1500);
}

// The car's own frame as it stands at the given time. While the car itself is requesting, bit 0 of
// the first byte is set; a limit of zero or less means it never requests. Bytes missing from
// own333 are sent as zero.
FrameData Model3YVehicle::own333At(SimTime now) const {
  const bool requesting = truth_.own333RequestUntilMs > 0 && now < ms(truth_.own333RequestUntilMs);
  FramePacker p(5);
  for (std::size_t i = 0; i < 5 && i < truth_.own333.size(); ++i) {
    p.byte(static_cast<int>(i), static_cast<uint8_t>(truth_.own333[i] | (i == 0 && requesting ? 0x01 : 0x00)));
  }
  return p.data();
}

void Model3YVehicle::receive(const CANFrame& frame, SimTime now) {
  if (frame.ID != 0x333 || frame.Extended || frame.Data.size() != 5) return;
  // The comparison uses the frame as it is at this moment, so a tester must copy the current one,
  // including the request bit, which changes when own333RequestUntilMs passes.
  const FrameData own = own333At(now);
  for (std::size_t i = 0; i < 5; ++i) {
    // Only bit 0x08 of the first byte may be added: if the car sends 0x04 there, 0x0C is accepted.
    // A frame that differs anywhere else is ignored and does not extend the window.
    if (frame.Data[i] != (i == 0 ? own[i] | 0x08 : own[i])) return;
  }
  lastRequest_ = now;
}

void Model3YVehicle::poll(SimTime now, std::vector<CANFrame>& out) {
  // Must come before the timetable runs: the 0x333 encoder is handed only a multiplexer value and
  // takes the time from here.
  lastPoll_ = now;
  frames_.poll(now, base_, out);
}

void Model3YVehicle::build() {
  // The encoders outlive this call, but t names the member truth_, so their references stay valid
  // as long as the vehicle does.
  const Model3YTruth& t = truth_;
  auto add = [this](uint32_t id, int periodMs, int phaseMs, std::vector<int> muxes, PeriodicFrames::Encode enc,
                    PeriodicFrames::Active active = {}) {
    frames_.add(id, ms(periodMs), ms(phaseMs), std::move(muxes), std::move(enc), std::move(active));
  };

  // Battery management.
  add(0x132, 10, 0, {}, [&t](int) {
    // The current is sent with its sign reversed: 50 becomes -500 steps of 0.1, which the cast
    // stores as the two's complement 0xFE0C.
    return FramePacker(8).u16(0, static_cast<uint16_t>(counts(t.packVolts, 0.01)))
        .u16(2, static_cast<uint16_t>(counts(-t.packAmps, 0.1)))
        .data();
  });
  add(0x212, 100, 1, {}, [&t](int) {
    return FramePacker(8)
        .bits(1, 1, t.notEnoughPowerForDrive).bits(2, 1, t.notEnoughPowerForSupport)
        .bits(8, 3, t.contactorState).bits(16, 3, t.hvState)
        .bits(19, 10, counts(t.isolationKOhm, 10)).bits(32, 4, t.mainState)
        .bits(40, 11, counts(t.chargePowerKW, 0.125))
        .data();
  });
  add(0x20A, 100, 2, {}, [&t](int) {
    return FramePacker(8).bits(19, 4, t.fcContactorState).bits(40, 4, t.hvilStatus).data();
  });
  add(0x224, 100, 3, {}, [&t](int) {
    return FramePacker(8).bits(2, 2, t.dcdc12VSupportStatus).bits(15, 1, t.dcdcFaulted)
        .bits(16, 12, counts(t.dcdcLVOutputCurrent, 0.1))
        .data();
  });
  add(0x232, 100, 4, {}, [&t](int) {
    return FramePacker(8).u16(2, static_cast<uint16_t>(counts(t.hvilInVoltage, 0.001))).data();
  });
  add(0x252, 100, 5, {}, [&t](int) {
    return FramePacker(8).u16(0, static_cast<uint16_t>(counts(t.maxRegenKW, 0.01)))
        .u16(2, static_cast<uint16_t>(counts(t.maxDischargeKW, 0.013)))
        .data();
  });
  add(0x292, 100, 6, {}, [&t](int) {
    return FramePacker(8).bits(0, 10, counts(t.socMin, 0.1)).bits(10, 10, counts(t.socUI, 0.1))
        .bits(20, 10, counts(t.socMax, 0.1)).bits(30, 10, counts(t.socAverage, 0.1))
        .data();
  });
  add(0x2B4, 10, 7, {}, [&t](int) {
    return FramePacker(8).bits(0, 10, counts(t.dcdcLVBusVoltage, 0.0390625))
        .bits(24, 12, counts(t.dcdcLVOutputCurrent, 0.1))
        .data();
  });
  add(0x2D2, 100, 8, {}, [&t](int) {
    return FramePacker(8).u16(0, static_cast<uint16_t>(counts(t.minPackLimit, 0.01)))
        .u16(2, static_cast<uint16_t>(counts(t.maxPackLimit, 0.01)))
        .bits(32, 14, counts(t.maxChargeA, 0.1)).bits(48, 14, counts(t.maxDischargeA, 0.128))
        .data();
  });
  // Temperatures are shifted by 25 so that -25 is sent as zero: 20 gives 45 / 0.25 = 180. Frame
  // 0x332 carries the same two values shifted by 40 in steps of 0.5, where 20 gives 120.
  add(0x312, 100, 9, {}, [&t](int) {
    return FramePacker(8).bits(44, 9, counts(t.tempMin + 25, 0.25)).bits(53, 9, counts(t.tempMax + 25, 0.25)).data();
  });
  add(0x332, 100, 11, {1, 0}, [&t](int mux) {
    FramePacker p(8);
    if (mux == 1) {
      // This page needs at least one cell group. The indexes are 0-based and have 7 bits, so 127
      // is the highest that fits.
      const Extremes x = extremes(t.groupVolts);
      p.bits(2, 12, counts(x.max, 0.002)).bits(16, 12, counts(x.min, 0.002))
          .bits(32, 7, x.maxIndex).bits(40, 7, x.minIndex);
    } else {
      p.bits(16, 8, counts(t.tempMax + 40, 0.5)).bits(24, 8, counts(t.tempMin + 40, 0.5));
    }
    // The page number takes the two lowest bits only; the fields above start at bit 2 or later and
    // are not disturbed.
    p.bits(0, 2, mux);
    return p.data();
  });
  // Captures this rather than t because the content depends on the time of the last poll. A stop
  // time of zero or less keeps the frame going for good.
  add(0x333, 500, 12, {}, [this](int) { return own333At(lastPoll_); },
      [&t](SimTime now) { return t.own333StopsAfterMs <= 0 || now < ms(t.own333StopsAfterMs); });
  // The period is chosen once, here, while the encoder looks at the layout each time. Changing the
  // layout later changes the content but not the period.
  add(0x352, t.energyLayout == EnergyLayout352::Older ? 1000 : 500, 13, {0, 1},
      [&t](int mux) { return model3YEnergyFrame(t, mux); });
  add(0x392, 500, 14, {0, 1}, [&t](int mux) {
    FramePacker p(8);
    p.byte(0, static_cast<uint8_t>(mux));
    // The mass is sent less 300 in a single byte, so 480 becomes 180 and values from 300 to 555
    // fit.
    if (mux == 0) p.bits(8, 5, t.reservedConfig0);
    else p.byte(2, static_cast<uint8_t>(counts(t.packMassKg - 300, 1))).u16(5, static_cast<uint16_t>(counts(t.beginningOfLifeKWh, 0.1)));
    return p.data();
  });
  // Rounds up: 106 groups give 108 / 3 = 36 pages, the last with one group. The count is fixed
  // here, so the number of groups must not change after construction.
  const int cellMuxes = (static_cast<int>(t.groupVolts.size()) + 2) / 3;
  add(0x401, 10, 15, upTo(cellMuxes), [&t](int m) { return model3YCellFrame(t, m); },
      [this](SimTime now) { return cellFramesActive(now); });

  // Vehicle.
  add(0x118, 20, 16, {}, [&t](int) { return FramePacker(8).bits(21, 3, teslaGearCode(t.gear)).data(); });
  // Shifted by 40 before scaling, so standing still is sent as 500 and 100 as 140 / 0.08 = 1750.
  // Frame 0x3D9 has the same speed unshifted in steps of 1/256.
  add(0x257, 20, 17, {}, [&t](int) { return FramePacker(8).bits(12, 12, counts(t.speedKph + 40, 0.08)).data(); });
  // The two pages of 0x261 are separate entries, which gives each its own phase, 18 and 23 ms, at
  // the same period.
  add(0x261, 100, 18, {0}, [&t](int) {
    return FramePacker(8).byte(0, 0).u16(2, static_cast<uint16_t>(counts(t.lvAmps, 0.005))).data();
  });
  add(0x261, 100, 23, {1}, [&t](int) {
    return FramePacker(8).byte(0, 1).bits(32, 12, counts(t.lvVolts, 0.00544368)).data();
  });
  add(0x273, 100, 19, {}, [&t](int) { return FramePacker(8).bits(0, 1, t.accRail).data(); });
  add(0x2F3, 500, 20, {}, [&t](int) { return FramePacker(8).bits(26, 3, t.hvacRail ? 2 : 0).data(); });
  add(0x33A, 1000, 21, {}, [&t](int) { return FramePacker(8).bits(0, 10, counts(t.rangeMiles, 1)).data(); });
  add(0x353, 500, 22, {}, [&t](int) {
    return FramePacker(8).bits(4, 1, t.displayReady).bits(5, 1, t.displayOn).data();
  });
  // The odometer goes out twice: 12345.6 km is 12345600 here and 123456 in 0x3F3, whose 24 bits in
  // steps of 0.1 end near 1.67 million km.
  add(0x3B6, 1000, 24, {}, [&t](int) { return FramePacker(8).u32(0, static_cast<uint32_t>(counts(t.odometerKm, 0.001))).data(); });
  add(0x3D9, 1000, 25, {}, [&t](int) { return FramePacker(8).bits(24, 16, counts(t.speedKph, 1.0 / 256)).data(); });
  add(0x3F3, 1000, 26, {}, [&t](int) { return FramePacker(8).bits(0, 24, counts(t.odometerKm, 0.1)).data(); });
  add(0x405, 100, 27, {0, 1, 2}, [&t](int part) { return teslaVINPart(t.vin, part, 0x10); });
  // Only pages 3 and 4 carry values; the others hold nothing but their page number.
  add(0x7FF, 100, 28, {0, 1, 2, 3, 4}, [&t](int mux) {
    FramePacker p(8);
    p.byte(0, static_cast<uint8_t>(mux));
    if (mux == 3) p.byte(4, static_cast<uint8_t>(t.packEnergyClass));
    if (mux == 4) p.bits(8, 32, t.birthdaySeconds);
    return p.data();
  });

  // Service alert matrices.
  int phase = 29;
  // The pages are fixed at construction, but their bits come from activeAlerts at encoding time,
  // so alerts can be raised and cleared during a run. The id is captured by value because the loop
  // variable is gone by then.
  for (uint32_t id : {0x320u, 0x31Eu, 0x3A4u, 0x340u, 0x3C0u}) {
    add(id, 100, phase++, teslaAlertMatrixPages(id),
        [&t, id](int page) { return teslaAlertMatrixPage(id, page, t.activeAlerts); });
  }

  // Traffic of other controllers that the Tesla decoders pass over.
  int n = 0;
  for (uint32_t id : {0x108u, 0x129u, 0x145u, 0x155u, 0x186u, 0x1D8u, 0x201u, 0x2E5u, 0x3E2u, 0x241u}) {
    // The first six identifiers get 10 ms, the next two 20 ms and the last two 100 ms.
    const int period = n < 6 ? 10 : n < 8 ? 20 : 100;
    // The counter lives in the encoder itself, hence mutable, and is separate for each identifier.
    // The first frame carries 1 in byte 7, and the value wraps from 255 to 0.
    add(id, period, 40 + n, {}, [id, counter = 0](int) mutable {
      ++counter;
      return FramePacker(8).byte(0, static_cast<uint8_t>(id)).byte(7, static_cast<uint8_t>(counter)).data();
    });
    ++n;
  }
}

}  // namespace twk::sim
