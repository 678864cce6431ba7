// The energy set: 0x352 of a Model 3/Y in its older or newer layout, and 0x382
// of a legacy S/X in one of two field widths.
#include <cmath>

#include "tesla/bms_decoder.h"
#include "tesla/bms_values.h"
#include "tesla/frame_fields.h"

namespace twk {
namespace {

using namespace tesla;
using V = TeslaBMSValue;

// Energies arrive in steps of 0.1, 0.02 or 0.01 kWh; the gate compares them in
// hundredths exactly.
int64_t centi(double kWh) { return std::llround(kWh * 100); }

void storeOlderLayout352(const FrameData& d, TeslaBMSState& s) {
  s.nominalFull = scaled(static_cast<int64_t>(bits(d, 0, 11)), 1, 10);
  s.nominalRemain = scaled(static_cast<int64_t>(bits(d, 11, 11)), 1, 10);
  s.expectedRemain = scaled(static_cast<int64_t>(bits(d, 22, 11)), 1, 10);
  s.idealRemain = scaled(static_cast<int64_t>(bits(d, 33, 11)), 1, 10);
  s.energyToCharge = scaled(static_cast<int64_t>(bits(d, 44, 11)), 1, 10);
  s.energyBuffer = scaled(static_cast<int64_t>(bits(d, 55, 8)), 1, 10);
  s.fullChargeComplete = bits(d, 63, 1) != 0;
}

void storeNewerLayout352(int mux, const std::array<uint16_t, 3>& w, TeslaBMSState& s) {
  if (mux == 0) {
    s.nominalFull = scaled(w[0], 1, 50);
    s.nominalRemain = scaled(w[1], 1, 50);
    s.idealRemain = scaled(w[2], 1, 50);
    s.energyMux0Seen = true;
  } else if (mux == 1) {
    s.energyBuffer = scaled(w[0], 1, 100);
    s.expectedRemain = scaled(w[1], 1, 50);
    s.energyToCharge = scaled(w[2], 1, 50);
    s.energyMux1Seen = true;
  }
}

// Whether a frame reads plausibly in the newer layout (words in raw units).
bool plausibleNewerLayout(uint8_t b0, const std::array<uint16_t, 3>& w) {
  if (b0 >= 4) return false;
  switch (b0 & 0x03) {
    case 0:  // 20..200 kWh full, remaining at most full + 10, ideal at most full + 20 (0.02 kWh per bit)
      return w[0] >= 1000 && w[0] <= 10000 && w[1] <= w[0] + 500 && w[2] <= w[0] + 1000;
    case 1:  // buffer 0..30 kWh (0.01 per bit), expected and to-charge 0..200 kWh
      return w[0] <= 3000 && w[1] <= 10000 && w[2] <= 10000;
    default:
      return true;
  }
}

void store382(const FrameData& d, int width, TeslaBMSState& s) {
  const int w = width;
  s.nominalFull = scaled(static_cast<int64_t>(bits(d, 0, w)), 1, 10);
  s.nominalRemain = scaled(static_cast<int64_t>(bits(d, w, w)), 1, 10);
  s.expectedRemain = scaled(static_cast<int64_t>(bits(d, 2 * w, w)), 1, 10);
  s.idealRemain = scaled(static_cast<int64_t>(bits(d, 3 * w, w)), 1, 10);
  s.energyToCharge = scaled(static_cast<int64_t>(bits(d, 4 * w, w)), 1, 10);
  s.energyBuffer = scaled(static_cast<int64_t>(bits(d, 5 * w, 8)), 1, 10);
}

}  // namespace

void publishTeslaEnergyLocked(TimePoint time, const TeslaDecodeContext& ctx) {
  TeslaBMSState& s = ctx.bms;
  const int64_t full = centi(s.nominalFull), remain = centi(s.nominalRemain), ideal = centi(s.idealRemain),
                expected = centi(s.expectedRemain), buffer = centi(s.energyBuffer),
                toCharge = centi(s.energyToCharge);
  s.haveEnergy = full >= 2000 && full < 20500 && remain >= 0 && remain <= full + 500 && ideal >= 0 &&
                 ideal <= full + 2000 && expected >= 0 && expected <= full + 2000 && buffer >= 0 && buffer <= 3000;
  if (!s.haveEnergy) return;
  TeslaBMSPublisher pub(ctx.values, time);
  pub(V::NominalFull, s.nominalFull);
  pub(V::NominalRemain, s.nominalRemain);
  pub(V::IdealRemain, s.idealRemain);
  pub(V::ExpectedRemain, s.expectedRemain);
  pub(V::EnergyBuffer, s.energyBuffer);
  if (toCharge >= 0 && toCharge < 20500) pub(V::EnergyToCharge, s.energyToCharge);
}

void decodeTeslaEnergyFrame352Locked(const CANFrame& frame, const TeslaDecodeContext& ctx) {
  const FrameData& d = frame.Data;
  if (d.size() < 8) return;
  TeslaBMSState& s = ctx.bms;
  const uint8_t b0 = d[0];
  const int mux = b0 & 0x03;
  const std::array<uint16_t, 3> w{static_cast<uint16_t>(u16(d, 2)), static_cast<uint16_t>(u16(d, 4)),
                                  static_cast<uint16_t>(u16(d, 6))};
  if (s.energyFormatNew) {
    storeNewerLayout352(mux, w, s);
    if (s.energyMux0Seen && s.energyMux1Seen) publishTeslaEnergyLocked(frame.Time, ctx);
    return;
  }
  // One frame never switches the session: an older-layout frame may read
  // plausibly in the newer layout by chance, never as both of its multiplexers.
  if ((mux == 0 || mux == 1) && plausibleNewerLayout(b0, w)) {
    if (mux == 0) {
      s.energyNewMux0Candidate = true;
      s.energyNewMux0Words = w;
    } else {
      s.energyNewMux1Candidate = true;
      s.energyNewMux1Words = w;
    }
    if (s.energyNewMux0Candidate && s.energyNewMux1Candidate) {
      s.energyFormatNew = true;
      s.fullChargeComplete = false;  // the newer layout has no such bit
      storeNewerLayout352(0, s.energyNewMux0Words, s);
      storeNewerLayout352(1, s.energyNewMux1Words, s);
      publishTeslaEnergyLocked(frame.Time, ctx);
      return;
    }
  }
  storeOlderLayout352(d, s);
  publishTeslaEnergyLocked(frame.Time, ctx);
}

void decodeTeslaEnergyFrame382Locked(const CANFrame& frame, const TeslaDecodeContext& ctx) {
  const FrameData& d = frame.Data;
  if (d.size() < 8) return;
  store382(d, 11, ctx.bms);
  publishTeslaEnergyLocked(frame.Time, ctx);
  if (ctx.bms.haveEnergy) return;
  store382(d, 10, ctx.bms);
  publishTeslaEnergyLocked(frame.Time, ctx);
}

}  // namespace twk
