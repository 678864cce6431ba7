// The legacy Model S/X decoder.
#include <array>
#include <optional>

#include "commanderdecoder/decoders.h"
#include "commanderdecoder/frame_fields.h"
#include "commanderdecoder/group_snapshot.h"

namespace twk::commanderdecoder {
namespace {

// Kilowatt-hours in the order full, remaining, expected, ideal, to charge, buffer, as frame382
// assigns them.
struct Energy {
  double e[6] = {};
};

// Six values at bits 0, w, 2w, 3w, 4w (w bits each) and 5w (8 bits), 0.1 kWh each.
std::optional<Energy> readEnergy(const std::vector<uint8_t>& d, int w) {
  Energy out;
  for (int k = 0; k < 5; ++k) out.e[k] = static_cast<double>(sig(d, k * w, w)) / 10.0;
  out.e[5] = static_cast<double>(sig(d, 5 * w, 8)) / 10.0;
  const double* e = out.e;
  // These bounds also decide whether width w was the right layout, so they relate the fields to
  // the full energy e[0] with some slack. One value outside refuses the whole reading.
  const bool ok = within(e[0], 20, 200) && within(e[1], 0, e[0] + 10) && within(e[2], 0, e[0] + 20) &&
                  within(e[3], 0, e[0] + 20) && within(e[4], 0, 200) && within(e[5], 0, 30);
  if (!ok) return std::nullopt;
  return out;
}

// What one walk over the frames gathers. Good frames overwrite earlier values and rejected ones
// change nothing; the VIN, the groups and the health need the whole list, so they are worked out
// after the walk.
struct WalkSX {
  DecodeResult r;
  std::array<std::string, 3> vinParts;  // 0x538 parts 0, 1, 2
  int packCode = 0;
  std::vector<brickMuxObservation> obs;
};

// An implausible voltage drops the current with it, so voltage, current and power come from the
// same frame.
void frame102(WalkSX& w, const std::vector<uint8_t>& d) {
  if (d.size() < 4) return;
  const double v = le16(d, 0) / 100.0;
  if (!(v > 150 && v < 500)) return;
  int64_t raw = static_cast<int64_t>(sig(d, 16, 15));
  // Sign extension of a 15-bit two's complement value: 32568 has bit 14 set and becomes -200,
  // which gives -20 - 100 = -120 A.
  if (raw & (1 << 14)) raw -= 1 << 15;
  const double current = raw / 10.0 - 100;
  w.r.PackVoltage = v;
  w.r.PackCurrent = current;
  w.r.PackPowerKW = current * v / 1000;
  w.r.HavePack = true;
}

void frame302(WalkSX& w, const std::vector<uint8_t>& d) {
  if (d.size() < 3) return;
  const double a = static_cast<double>(sig(d, 0, 10)) / 10.0, b = static_cast<double>(sig(d, 10, 10)) / 10.0;
  if (!within(a, 0, 100.5) || !within(b, 0, 100.5)) return;
  w.r.SOCMin = a;
  w.r.SOC = b;
  w.r.HaveSOC = true;
}

void frame382(WalkSX& w, const std::vector<uint8_t>& d) {
  if (d.size() < 8) return;
  std::optional<Energy> e = readEnergy(d, 11);
  // The frame does not tell its field width. The 10-bit layout is tried only after the 11-bit one
  // fails its bounds, so bytes plausible in both are read as 11-bit.
  if (!e) e = readEnergy(d, 10);
  if (!e) return;
  w.r.NominalFull = e->e[0];
  w.r.NominalRemain = e->e[1];
  w.r.ExpectedRemain = e->e[2];
  w.r.IdealRemain = e->e[3];
  w.r.EnergyToCharge = e->e[4];
  w.r.EnergyBuffer = e->e[5];
  w.r.HaveEnergy = true;
}

void frame538(WalkSX& w, const std::vector<uint8_t>& d) {
  // The part number indexes vinParts, so anything above 2 must stop here.
  if (d.size() < 8 || d[0] > 2) return;
  w.vinParts[d[0]] = asciiClean(d, 1);
}

void frame562(WalkSX& w, const std::vector<uint8_t>& d) {
  if (d.size() < 4) return;
  // The counter is miles plus one mile.
  const double km = (le32(d, 0) / 1000.0 + 1) * 1.609344;
  // The upper bound can bite: a full 32-bit counter would come to about 6.9 million km.
  if (!(km >= 0 && km < 3'000'000)) return;
  w.r.OdometerKM = km;
  w.r.HaveOdometer = true;
}

void frame5D2(WalkSX& w, const std::vector<uint8_t>& d) {
  if (d.size() < 8 || d[0] != 0x10) return;
  const uint32_t code = le16(d, 2);
  // Code 0 is refused because a packCode of 0 means that none was heard.
  if (code >= 1 && code <= 999) w.packCode = static_cast<int>(code);
}

void frame6F2(WalkSX& w, const std::vector<uint8_t>& d, int64_t tms) {
  if (d.size() < 8 || d[0] > 23) return;
  brickMuxObservation o{tms, d[0], {}, 0};
  for (int k = 0; k < 4; ++k) {
    // The product is made in integers: raw 12787 gives 3900035, so 3.900035 V. A 14-bit field ends
    // at 4.997 V, so in practice the lower bound rejects.
    const double v = static_cast<double>(sig(d, 8 + 14 * k, 14) * 305) / 1e6;
    // One bad value discards the frame, leaving its multiplexer missing from the cycle.
    if (!within(v, 1.5, 5)) return;
    // Group numbers start at 1: multiplexer 10 fills groups 41 to 44.
    o.vals[4 * o.mux + k + 1] = v;
  }
  w.obs.push_back(std::move(o));
}

// The pack class of a pack code: 74, 80 or 86 (kWh of the parallel layout), 0 for none.
int legacyParallel(int code) {
  switch (code) {
    case 86: case 88: return 74;
    case 87: return 80;
    case 89: case 90: case 91: case 93: return 86;
    default: return 0;
  }
}

}  // namespace

DecodeResult decodeSXFrames(const std::vector<Frame>& frames) {
  WalkSX w;
  w.r.Family = "S/X Legacy";
  w.r.Frames = static_cast<int>(frames.size());
  for (const Frame& f : frames) {
    const std::optional<uint32_t> id = parseFrameID(f.ID);
    const auto data = decodeHexBytes(f.Data);
    if (!id || !data) continue;
    const std::vector<uint8_t>& d = *data;
    switch (*id) {
      case 0x102: frame102(w, d); break;
      case 0x302: frame302(w, d); break;
      case 0x382: frame382(w, d); break;
      case 0x538: frame538(w, d); break;
      case 0x562: frame562(w, d); break;
      case 0x5D2: frame5D2(w, d); break;
      case 0x6F2: frame6F2(w, d, f.TMS); break;
      default: break;
    }
  }
  DecodeResult& r = w.r;
  r.VIN = w.vinParts[0] + w.vinParts[1] + w.vinParts[2];
  // Parts may be missing or short; a VIN of another length is dropped rather than reported in
  // pieces.
  if (r.VIN.size() != 17) r.VIN.clear();
  const GroupSnapshot cycle = findCompleteSXSnapshot(w.obs, kGroupWindowMS);
  // Must come before the energy reference below, which reads ValidGroups for pack code 93.
  if (cycle.found) setGroupStats(r, cycle.voltages, cycle.muxCount, cycle.spanMS);
  else r.GroupMuxCount = maxMuxCoverage(w.obs, kGroupWindowMS);

  if (r.HaveEnergy && w.packCode != 0) {
    double reference = 0;
    // Class 80 has no reference, so pack code 87 gets no beginning-of-life energy.
    switch (legacyParallel(w.packCode)) {
      case 86:
        if ((w.packCode == 93 && r.ValidGroups >= 96) || r.NominalFull >= 86) reference = 98.4;
        break;
      case 74:
        if (r.NominalFull >= 78.5) reference = 81.8;
        break;
      default: break;
    }
    // A full energy far above the reference means the reference does not fit: 1.12 x 81.8 is 91.6,
    // so 92.0 kWh is refused.
    if (reference > 0 && r.NominalFull <= 1.12 * reference) {
      r.BeginningOfLife = reference;
      r.HaveBeginningOfLife = true;
      r.EnergySOH = r.NominalFull / reference * 100;
      r.HaveEnergySOH = within(r.EnergySOH, 40, 110);
    }
  }
  if (r.VIN.empty()) r.Missing.push_back("VIN / 0x538");
  if (!r.HavePack) r.Missing.push_back("pack voltage/current / 0x102");
  if (!r.HaveSOC) r.Missing.push_back("SOC / 0x302");
  if (!r.HaveGroups) r.Missing.push_back("complete 96-group cycle / 0x6F2");
  if (!r.HaveEnergy) r.Missing.push_back("energy / 0x382");
  // Ready depends on the five items above; the odometer and the beginning-of-life energy are not
  // among them.
  r.Ready = r.Missing.empty();
  return r;
}

}  // namespace twk::commanderdecoder
