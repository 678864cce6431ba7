/*
 * Turns received Tesla CAN frames into vehicle values in the state that the context points to. A
 * frame first passes the direction, 29-bit and platform filters, then goes to the service alert
 * matrices, and after a length check reaches the switch that decodes it by identifier. A published
 * value is stored together with a have flag and a time; a raw value that is rejected leaves the
 * previous value and its time untouched. The VIN and the 12 V current need several frames, so
 * their pieces are kept in the state between calls.
 */
#include "tesla/vehicle_decoder.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "common/errorf.h"
#include "common/time_format.h"
#include "common/time_difference.h"
#include "tesla/alert_matrices.h"
#include "tesla/frame_fields.h"

namespace twk {
namespace {

using namespace tesla;
using std::chrono::milliseconds;

// The lock ends with this return, because the VIN path takes the same lock later in the same
// frame.
DecodePlatform readPlatform(TeslaBMSState& bms) {
  std::lock_guard lock(bms.mu);
  return decodePlatformOf(bms.platform);
}

// Code 0 and codes above 4 return early, so the last gear keeps its old time. The empty first
// entry lets the code index the table directly: 4 is "D".
void setGear(uint64_t code, TimePoint t, VehicleVitalsState& v) {
  static constexpr std::array<const char*, 5> kGears{"", "P", "R", "N", "D"};
  if (code < 1 || code > 4) return;
  v.gear = kGears[code];
  v.haveGear = true;
  v.gearAt = t;
}

void setSpeed(double kph, TimePoint t, VehicleVitalsState& v) {
  v.speedKph = kph;
  v.haveSpeed = true;
  v.speedAt = t;
}

void setOdometer(double km, TimePoint t, VehicleVitalsState& v) {
  v.odometerKm = km;
  v.haveOdometer = true;
  v.odometerAt = t;
}

// Speeds and distances in exact decimal steps: 1 mile = 1.609344 km.
void decode116(const FrameData& d, TimePoint t, VehicleVitalsState& v) {
  setGear(bits(d, 12, 3), t, v);
  const int64_t raw = static_cast<int64_t>(bits(d, 16, 12));
  // (raw x 0.05 - 25) mph = (raw - 500) x 0.0804672 km/h, kept within -5..320.
  const int64_t x = (raw - 500) * 804672;
  // x counts 1e-7 km/h, which keeps the range check in whole numbers. Raw 438 gives -62 x 804672 =
  // -49889664, about -4.99 km/h, and passes; 437 gives about -5.07 and is dropped.
  if (x >= -50'000'000 && x <= 3'200'000'000) setSpeed(scaled(raw - 500, 804672, 10'000'000), t, v);
}

void decode257(const FrameData& d, TimePoint t, VehicleVitalsState& v) {
  const int64_t raw = static_cast<int64_t>(bits(d, 12, 12));
  // Must be dropped by name: scaled, it would be 3595 x 8 = 28760, a believable 287.60 km/h that
  // the range check below lets through.
  if (raw == 4095) return;
  const int64_t x = (raw - 500) * 8;  // raw x 0.08 - 40 km/h, in hundredths
  if (x >= -500 && x <= 32000) setSpeed(scaled(raw - 500, 8, 100), t, v);
}

// Current and voltage come in separate frames, told apart by the low two bits of byte 0. The
// current is parked as pending and is published only when a valid voltage follows it closely.
void decode261(const FrameData& d, TimePoint t, VehicleVitalsState& v) {
  const int mux = d[0] & 0x03;
  if (mux == 0) {
    // The cast to 16 bits gives the sign: 0xFF38 is -200, which scales to -1.0.
    v.lvPendingCurrent = scaled(static_cast<int16_t>(u16(d, 2)), 1, 200);
    v.lvPendingCurrentAt = t;
  } else if (mux == 1) {
    const int64_t raw = static_cast<int64_t>(bits(d, 32, 12));
    const int64_t x = raw * 544368;  // 0.00544368 V per bit, 9..19.5 V
    // Raw 1654 to 3582 pass. Leaving here also skips the current, so a bad voltage publishes
    // neither value.
    if (x < 900'000'000 || x > 1'950'000'000) return;
    v.lvVoltage = scaled(raw, 544368, 100'000'000);
    v.haveLVVoltage = true;
    v.lvVoltageAt = t;
    // A zero time means no current has come yet, and the order check rejects a current stamped
    // later than this voltage. The published current keeps its own frame's time, not the
    // voltage's.
    if (!isZeroTime(v.lvPendingCurrentAt) && t >= v.lvPendingCurrentAt &&
        timeBetween(v.lvPendingCurrentAt, t) <= milliseconds(50)) {
      v.lvCurrent = v.lvPendingCurrent;
      v.haveLVCurrent = true;
      v.lvCurrentAt = v.lvPendingCurrentAt;
    }
  }
}

void decode353(const FrameData& d, TimePoint t, VehicleVitalsState& v) {
  const bool on = (d[0] & 0x20) != 0, ready = (d[0] & 0x10) != 0;
  v.displayState = on && ready ? "ON / READY" : on ? "ON" : ready ? "READY" : "OFF";
  v.haveDisplayState = true;
  v.displayAt = t;
}

// Parts may arrive in any order, since they are joined by index. A part of -1 stores nothing, but
// a complete set is still applied again with this frame's time.
void decodeVINPart(const CANFrame& f, int part, const TeslaDecodeContext& ctx) {
  VehicleVitalsState& v = ctx.vitals;
  if (part >= 0) v.vinParts[static_cast<std::size_t>(part)] = asciiPayload(f.Data);
  const std::size_t n = v.vinParts[0].size() + v.vinParts[1].size() + v.vinParts[2].size();
  if (n != 17) return;
  std::array<char, 17> joined;  // every VIN frame comes here: no string is built
  auto at = joined.begin();
  for (const std::string& p : v.vinParts) at = std::copy(p.begin(), p.end(), at);
  // The view points into the local array, so it is valid only until this function returns.
  applyTeslaVINLocked(std::string_view(joined.data(), joined.size()), f.Time, ctx);
}

void decode7FF(const FrameData& d, TimePoint t, VehicleVitalsState& v) {
  if (d[0] == 3) {
    const int cls = d[4] & 0x1F;
    if (cls > 4) return;
    v.packEnergyClass = cls;
    v.havePackEnergyClass = true;
    v.packEnergyAt = t;
  } else if (d[0] == 4) {
    // Little-endian: bytes 00 E1 0B 5E give 1577836800 seconds. Widening before the shift keeps a
    // high top byte out of the sign bit of an int.
    const uint32_t seconds = static_cast<uint32_t>(d[1]) | (static_cast<uint32_t>(d[2]) << 8) |
                             (static_cast<uint32_t>(d[3]) << 16) | (static_cast<uint32_t>(d[4]) << 24);
    const TimePoint when{std::chrono::seconds(seconds)};
    const int year = localCivilTime(when).year;
    if (year < 2010 || year > 2040) return;
    v.birthday = when;
    v.haveBirthday = true;
    v.birthdayAt = t;
  }
}

// Each length covers the last byte the decoder reads: 0x261 uses bits 32 to 43, hence 6 bytes.
// Zero also means "not decoded", so a new case in the switch needs an entry here or it is not
// reached.
std::size_t minimumVehicleFrameLength(uint32_t id) {
  switch (id) {
    case 0x405: case 0x538: return 8;
    case 0x261: case 0x356: return 6;
    case 0x212: case 0x3D9: case 0x7FF: return 5;
    case 0x116: case 0x2F3: case 0x3B6: case 0x562: return 4;
    case 0x118: case 0x257: case 0x3F3: return 3;
    case 0x33A: return 2;
    case 0x273: case 0x353: return 1;
    default: return 0;
  }
}

}  // namespace

std::string bmsOperatingStateText(int code) {
  static constexpr std::array<const char*, 11> kNames{"STANDBY", "DRIVE", "SUPPORT",     "CHARGE", "FEIM", "CLEAR_FAULT",
                                                      "FAULT",   "WELD",  "TEST",        "SNA",    "VUZI"};
  if (code >= 0 && code <= 10) return kNames[static_cast<std::size_t>(code)];
  return fmt::format("STATE_{}", code);
}

bool isLegacySXVehicleID(uint32_t id) { return id == 0x116 || id == 0x356 || id == 0x562; }

bool isModel3YVehicleID(uint32_t id) {
  switch (id) {
    case 0x118: case 0x123: case 0x212: case 0x257: case 0x261: case 0x273: case 0x2F3: case 0x33A:
    case 0x353: case 0x3B6: case 0x3D9: case 0x3F3:
      return true;
    default:
      return false;
  }
}

// Byte 0 is skipped because it holds the part number. Unprintable bytes are dropped, not replaced:
// three 8-byte frames carry up to 21 characters, and padding must vanish for the total to be 17.
std::string asciiPayload(const FrameData& data) {
  std::string s;
  for (std::size_t i = 1; i < data.size(); ++i) {
    if (data[i] >= 32 && data[i] <= 126) s.push_back(static_cast<char>(data[i]));
  }
  return s;
}

void decodeTeslaVehicleVitalsFrameLocked(const CANFrame& frame, const TeslaDecodeContext& ctx) {
  if (frame.isTX() || frame.Extended) return;
  const uint32_t id = frame.ID;
  const DecodePlatform p = readPlatform(ctx.bms);
  // VIN frames pass on any platform. For the others, a platform that is neither of the two lets
  // both families through.
  if (id != 0x405 && id != 0x538) {
    if (p == DecodePlatform::Model3Y && isLegacySXVehicleID(id)) return;
    if (p == DecodePlatform::LegacySX && isModel3YVehicleID(id)) return;
  }
  // Runs before the length check, so the matrices also get short frames and identifiers that have
  // no case below.
  decodeTeslaServiceAlertMatrixLocked(frame, ctx.values);
  const std::size_t need = minimumVehicleFrameLength(id);
  if (need == 0 || frame.Data.size() < need) return;
  const FrameData& d = frame.Data;
  const TimePoint t = frame.Time;
  VehicleVitalsState& v = ctx.vitals;
  switch (id) {
    case 0x116: decode116(d, t, v); break;
    case 0x118: setGear(bits(d, 21, 3), t, v); break;
    case 0x212: {
      const int code = d[4] & 0x0F;
      v.bmsState = bmsOperatingStateText(code);
      v.haveBMSState = true;
      v.bmsStateAt = t;
      // Derived from the same nibble as the state text: code 1, "DRIVE", is the one state that
      // counts as the rail being on.
      v.driveRail = code == 1;
      v.haveDriveRail = true;
      v.driveRailAt = t;
      break;
    }
    case 0x257: decode257(d, t, v); break;
    case 0x261: decode261(d, t, v); break;
    case 0x273:
      v.accRail = (d[0] & 0x01) != 0;
      v.haveACCRail = true;
      v.accRailAt = t;
      break;
    case 0x2F3:
      v.hvacRail = bits(d, 26, 3) != 0;
      v.haveHVACRail = true;
      v.hvacRailAt = t;
      break;
    case 0x33A: {
      const uint64_t raw = bits(d, 0, 10);  // miles; 1023: no value
      if (raw <= 1022) {
        v.rangeMiles = static_cast<double>(raw);
        v.haveRange = true;
        v.rangeAt = t;
      }
      break;
    }
    case 0x353: decode353(d, t, v); break;
    case 0x356: {
      const int64_t raw = static_cast<int64_t>(bits(d, 16, 12));  // 0.1 mph
      // Same 1e-7 km/h unit as in 0x116: raw 1988 gives 319.94 km/h and passes, 1989 gives 320.10
      // and is dropped.
      if (raw * 1609344 <= 3'200'000'000) setSpeed(scaled(raw, 1609344, 10'000'000), t, v);
      break;
    }
    case 0x3B6: {
      const uint32_t raw = u32(d, 0);  // metres
      if (raw < 3'000'000'000u) setOdometer(scaled(raw, 1, 1000), t, v);
      break;
    }
    case 0x3D9: setSpeed(scaled(static_cast<int64_t>(bits(d, 24, 16)), 1, 256), t, v); break;  // at most 256 km/h
    case 0x3F3: {
      const uint32_t raw = static_cast<uint32_t>(bits(d, 0, 24));
      if (raw != 0xFFFFFF) setOdometer(scaled(raw, 1, 10), t, v);  // at most 1.68 million km
      break;
    }
    case 0x405: {
      const int part = d[0] == 0x10 ? 0 : d[0] == 0x11 ? 1 : d[0] == 0x12 ? 2 : -1;
      decodeVINPart(frame, part, ctx);
      break;
    }
    case 0x538: {
      const int part = d[0] <= 2 ? d[0] : -1;
      decodeVINPart(frame, part, ctx);
      break;
    }
    case 0x562: {
      const int64_t raw = u32(d, 0);  // miles x 1000, plus one mile
      // In units of 1e-9 km, so raw 0 is 1.609344 km and the limit below is 3 million km. The
      // product needs 64 bits; the largest raw value gives about 6.9e15.
      const int64_t x = (raw + 1000) * 1609344;
      if (x < 3'000'000'000'000'000) setOdometer(scaled(raw + 1000, 1609344, 1'000'000'000), t, v);
      break;
    }
    case 0x7FF: decode7FF(d, t, v); break;
    default: break;
  }
}

void decodeTeslaVehicleVitalsFrameLocked(const CANFrame& frame) {
  decodeTeslaVehicleVitalsFrameLocked(frame, processTeslaContext());
}

}  // namespace twk
