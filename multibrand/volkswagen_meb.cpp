/*
 * Turns one battery controller reply into snapshot values. ApplyDID picks the scale by identifier,
 * converts under the lock and stores the result only if the bytes are present and the value lies
 * in its window. An accepted value leads to succeedLocked; otherwise the snapshot stays unchanged
 * and the caller gets false.
 */
#include "multibrand/volkswagen_meb.h"

#include <cstdlib>
#include <mutex>

#include "multibrand/decode_support.h"

namespace twk::multibrand {
namespace {

const StartingTexts kMEBTexts{
    BrandVolkswagen,
    "Volkswagen ID",
    "MEB — wykrywanie BMS",
    "VW MEB BMS via J2534 / UDS 0x22",
    "Read-only UDS ReadDataByIdentifier; public Volkswagen MEB EV CAN parameter mapping.",
    "MEB / Volkswagen ID",
};

// Both ends are included: 0x1E40 is cell 1 and 0x1EAB is cell 108.
constexpr uint16_t kFirstCell = 0x1E40, kLastCell = 0x1EAB;

}  // namespace

VolkswagenMEBDecoder::VolkswagenMEBDecoder() : BrandDecoder(kMEBTexts) {}

bool VolkswagenMEBDecoder::ApplyDID(uint16_t identifier, std::span<const uint8_t> data, TimePoint time) {
  const TimePoint t = callTime(time);
  const ByteView b(data);
  std::unique_lock lock(mu);
  BatterySnapshot& s = snapshot;
  const std::string source = hexSource("VW MEB BMS UDS 0x", identifier, 4);
  bool ok = false;
  if (identifier == 0x028C) {
    if (b.has(0)) {
      const double soc = b.u8(0) / 2.5;
      // The comma keeps ok = true under the if. Byte 185 gives 74 %; bytes above 250 are refused.
      if (inClosed(soc, 0, 100)) s.SOC = numberValue(soc, "%", source, t), ok = true;
    }
  } else if (identifier == 0x1E3B) {
    if (b.has(0, 2)) {
      const double volts = 0.25 * b.be16(0);
      if (inOpen(volts, 100, 1000)) s.PackVoltage = numberValue(volts, "V", source, t), ok = true;
    }
  } else if (identifier == 0x1E3D) {
    if (b.has(0, 4)) {
      // Discharge is below the offset: the difference must be signed.
      const double amps = (static_cast<int64_t>(b.be32(0)) - 150000) / 100.0;
      // Raw 149000 gives -1000 / 100 = -10 A.
      if (std::abs(amps) < 2500) s.PackCurrent = numberValue(amps, "A", source, t), ok = true;
    }
  } else if (identifier == 0x2A0B) {
    if (b.has(0)) {
      const double celsius = 0.5 * b.u8(0) - 40;
      if (inOpen(celsius, -50, 120)) {
        // The one reading stands for the minimum, the maximum and the whole sensor list.
        s.MinTemperature = numberValue(celsius, "°C", source, t);
        s.MaxTemperature = numberValue(celsius, "°C", source, t);
        s.Temperatures = {indexedNumber(1, celsius, "°C", source, t)};
        ok = true;
      }
    }
  } else if (identifier >= kFirstCell && identifier <= kLastCell) {
    if (b.has(0, 2)) {
      const double volts = b.be16(0) / 1000.0 + 1;
      if (inOpen(volts, 1.5, 5)) {
        mergeByIndex(s.CellVoltages, indexedNumber(identifier - kFirstCell + 1, volts, "V", source, t));
        // Runs after the merge so that the extremes include the new cell: raw 2700 is 3.7 V.
        writeCellExtremesLocked(listExtremesFrom(s.CellVoltages, 10, 0), true, source, t);
        ok = true;
      }
    }
  }
  if (ok) succeedLocked(t, source);
  return ok;
}

}  // namespace twk::multibrand
