// The Model 3/Y ("Palladium" family) decoder.
#include <array>
#include <optional>

#include "commanderdecoder/decoders.h"
#include "commanderdecoder/frame_fields.h"
#include "commanderdecoder/group_snapshot.h"

namespace twk::commanderdecoder {
namespace {

// What one pass over the frames gathers. Handlers write plain values straight to r, so the last
// accepted frame wins and a refused one leaves earlier values standing. VIN parts, energy flags
// and voltage observations wait here, because they mean something only when several frames are put
// together.
struct Walk3Y {
  DecodeResult r;
  std::array<std::string, 3> vinParts;  // 0x405 parts 0x10, 0x11, 0x12
  bool energyMux0 = false, energyMux1 = false;
  std::vector<brickMuxObservation> obs;
};

void frame132(Walk3Y& w, const std::vector<uint8_t>& d) {
  if (d.size() < 4) return;
  const double v = le16(d, 0) / 100.0;
  // The raw value is signed and its sign is turned round: 0xFF9C is -100 and gives a current of
  // +10.0.
  const double i = -static_cast<int16_t>(le16(d, 2)) / 10.0;
  // One value out of range drops both, so power is never worked out from a mixed pair.
  if (!(v > 20 && v < 600) || !(i > -3000 && i < 3000)) return;
  w.r.PackVoltage = v;
  w.r.PackCurrent = i;
  w.r.PackPowerKW = v * i / 1000;
  w.r.HavePack = true;
}

void frame212(Walk3Y& w, const std::vector<uint8_t>& d) {
  if (d.size() < 5) return;
  w.r.ContactorState = static_cast<int>(sig(d, 8, 3));
  w.r.HaveContactor = true;
  const uint64_t raw = sig(d, 19, 10);
  // A frame without a measurement does not clear an earlier one. A raw 250 gives 2.5.
  if (raw != 0 && raw != 1023) {  // 0 and all ones: no measurement
    w.r.Isolation = static_cast<double>(raw) / 100.0;
    w.r.HaveIsolation = true;
  }
}

void frame292(Walk3Y& w, const std::vector<uint8_t>& d) {
  if (d.size() < 5) return;
  // Four ten-bit fields lie side by side in bits 0 to 39, hence the five bytes asked for above. A
  // raw 805 is 80.5.
  w.r.SOCMin = static_cast<double>(sig(d, 0, 10)) / 10.0;
  w.r.SOC = static_cast<double>(sig(d, 10, 10)) / 10.0;
  w.r.SOCMax = static_cast<double>(sig(d, 20, 10)) / 10.0;
  w.r.SOCAverage = static_cast<double>(sig(d, 30, 10)) / 10.0;
  w.r.HaveSOC = true;
}

void frame2D2(Walk3Y& w, const std::vector<uint8_t>& d) {
  if (d.size() < 8) return;
  w.r.MaxChargeA = static_cast<double>(sig(d, 32, 14)) / 10.0;
  // The discharge limit counts in steps of 0.128, the charge limit in steps of 0.1: a raw 5000 is
  // 640 here but would be 500 above.
  w.r.MaxDischargeA = static_cast<double>(sig(d, 48, 14) * 128) / 1000.0;
  w.r.HaveLimits = true;
}

void frame332(Walk3Y& w, const std::vector<uint8_t>& d) {
  if (d.size() < 6 || (d[0] & 3) != 0) return;
  // Half-degree steps from -40: a byte of 130 is 25 degrees. Byte 2 is the highest and byte 3 the
  // lowest, and a pair the wrong way round is refused.
  const double high = d[2] * 0.5 - 40, low = d[3] * 0.5 - 40;
  if (!(high < 120 && high >= low)) return;
  w.r.MinTemperature = low;
  w.r.MaxTemperature = high;
  w.r.HaveTemps = true;
}

// Byte 0 tells which group of three values the frame carries; 2 and 3 are accepted but store
// nothing. All three are checked before any is written, so a group never mixes two frames. In
// group 0 a raw 3750 is 75.
void frame352(Walk3Y& w, const std::vector<uint8_t>& d) {
  if (d.size() < 8 || d[0] > 3) return;
  const uint32_t v1 = le16(d, 2), v2 = le16(d, 4), v3 = le16(d, 6);
  if (d[0] == 0) {
    const double full = v1 / 50.0, remain = v2 / 50.0, ideal = v3 / 50.0;
    if (!within(full, 20, 200) || !within(remain, 0, full + 10) || !within(ideal, 0, full + 20)) return;
    w.r.NominalFull = full;
    w.r.NominalRemain = remain;
    w.r.IdealRemain = ideal;
    w.energyMux0 = true;
  } else if (d[0] == 1) {
    const double buffer = v1 / 100.0, expected = v2 / 50.0, toCharge = v3 / 50.0;
    if (!within(buffer, 0, 30) || !within(expected, 0, 200) || !within(toCharge, 0, 200)) return;
    w.r.EnergyBuffer = buffer;
    w.r.ExpectedRemain = expected;
    w.r.EnergyToCharge = toCharge;
    w.energyMux1 = true;
  }
}

void frame392(Walk3Y& w, const std::vector<uint8_t>& d) {
  if (d.size() < 7 || d[0] != 1) return;
  // Mass and beginning-of-life value are judged separately, so one can be kept when the other is
  // refused. A byte of 180 gives a mass of 480; one under 42 falls below 342 and is dropped.
  const int mass = d[2] + 300;
  if (mass >= 342 && mass <= 555) {
    w.r.PackMass = mass;
    w.r.HavePackMass = true;
  }
  const double bol = le16(d, 5) / 10.0;
  if (within(bol, 20, 150)) {
    w.r.BeginningOfLife = bol;
    w.r.HaveBeginningOfLife = true;
  }
}

void frame3B6(Walk3Y& w, const std::vector<uint8_t>& d) {
  if (d.size() < 4) return;
  const double km = le32(d, 0) / 1000.0;
  // A raw count of 3,000,000,000 or more is refused, which takes in a field of all ones.
  if (!(km >= 0 && km < 3'000'000)) return;
  w.r.OdometerKM = km;
  w.r.HaveOdometer = true;
}

void frame401(Walk3Y& w, const std::vector<uint8_t>& d, int64_t tms) {
  if (d.size() < 8 || d[0] > 36) return;
  // Byte 1 tells how many voltages follow: 2, 10 and 42 stand for one, two and three. Any other
  // value drops the frame.
  const int n = d[1] == 2 ? 1 : d[1] == 10 ? 2 : d[1] == 42 ? 3 : 0;
  if (n == 0) return;
  brickMuxObservation o{tms, d[0], {}, d[1] == 42 ? 0 : n};
  for (int j = 0; j < n; ++j) {
    const double v = le16(d, 2 + 2 * j) / 10000.0;
    if (!within(v, 1.5, 5)) return;
    // Keys count from 1 across the muxes: mux 4 fills 13, 14 and 15, and mux 36 ends at 111. One
    // voltage outside 1.5 to 5 returns before the push, so the whole frame is lost.
    o.vals[3 * o.mux + j + 1] = v;
  }
  w.obs.push_back(std::move(o));
}

void frame405(Walk3Y& w, const std::vector<uint8_t>& d) {
  if (d.size() < 8 || d[0] < 0x10 || d[0] > 0x12) return;
  // Byte 0 is the part number, so the text starts at byte 1. Parts may come in any order, and a
  // repeated one replaces the earlier.
  w.vinParts[static_cast<std::size_t>(d[0] - 0x10)] = asciiClean(d, 1);
}

}  // namespace

// One pass feeds the handlers, then the results that need several frames are worked out. That
// order matters: the VIN decides whether the beginning-of-life value stays, that value and
// HaveEnergy decide the health figure, and Missing is filled last.
DecodeResult decode3YFrames(const std::vector<Frame>& frames) {
  Walk3Y w;
  w.r.Family = "3Y/Palladium";
  w.r.Frames = static_cast<int>(frames.size());
  for (const Frame& f : frames) {
    const std::optional<uint32_t> id = parseFrameID(f.ID);
    const auto data = decodeHexBytes(f.Data);
    // A frame with an unreadable ID or data is skipped, though r.Frames has counted it.
    if (!id || !data) continue;
    const std::vector<uint8_t>& d = *data;
    switch (*id) {
      case 0x132: frame132(w, d); break;
      case 0x212: frame212(w, d); break;
      case 0x292: frame292(w, d); break;
      case 0x2D2: frame2D2(w, d); break;
      case 0x332: frame332(w, d); break;
      case 0x352: frame352(w, d); break;
      case 0x392: frame392(w, d); break;
      case 0x3B6: frame3B6(w, d); break;
      case 0x401: frame401(w, d, f.TMS); break;
      case 0x405: frame405(w, d); break;
      default: break;
    }
  }
  DecodeResult& r = w.r;
  r.VIN = w.vinParts[0] + w.vinParts[1] + w.vinParts[2];
  // A missing part leaves fewer than 17 characters, and a partial VIN is not reported.
  if (r.VIN.size() != 17) r.VIN.clear();
  const std::string type = teslaCarTypeFromVIN(r.VIN);
  if (type == "S" || type == "X") {
    r.BeginningOfLife = 0;
    r.HaveBeginningOfLife = false;
  }
  // The two groups arrive in separate frames, so whether their values agree can be checked only
  // here.
  r.HaveEnergy = w.energyMux0 && w.energyMux1 && r.NominalFull >= 20 && r.NominalRemain <= r.NominalFull + 5 &&
                 r.ExpectedRemain <= r.NominalFull + 20 && r.IdealRemain <= r.NominalFull + 20;
  if (r.HaveBeginningOfLife && r.HaveEnergy && r.BeginningOfLife > 1 && r.NominalFull > 1) {
    const double soh = r.NominalFull / r.BeginningOfLife * 100;
    // A full value of 72 against 78 at the beginning of life gives 92.3; a result outside 40 to
    // 110 is left out.
    if (within(soh, 40, 110)) {
      r.EnergySOH = soh;
      r.HaveEnergySOH = true;
    }
  }
  const GroupSnapshot cycle = findCompleteGroupSnapshot(w.obs, kGroupWindowMS);
  if (cycle.found) setGroupStats(r, cycle.voltages, cycle.muxCount, cycle.spanMS);
  else r.GroupMuxCount = maxMuxCoverage(w.obs, kGroupWindowMS);

  if (r.VIN.empty()) r.Missing.push_back("VIN / 0x405");
  if (!r.HavePack) r.Missing.push_back("pack voltage/current / 0x132");
  if (!r.HaveSOC) r.Missing.push_back("SOC / 0x292");
  if (!r.HaveGroups) r.Missing.push_back("complete voltage-group cycle / 0x401");
  if (!r.HaveEnergy) r.Missing.push_back("energy mux 0+1 / 0x352");
  // Isolation, limits, temperatures and odometer do not hold this back; a missing isolation value
  // just adds a note.
  r.Ready = r.Missing.empty();
  if (!r.HaveIsolation) {
    r.Notes.push_back("0x212 isolation value is SNA/zero in this capture; do not infer an isolation measurement.");
  }
  return r;
}

}  // namespace twk::commanderdecoder
