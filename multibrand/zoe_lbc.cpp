// The Zoe battery controller's replies: Phase 1 service 0x21 groups and
// Phase 2 UDS 0x22 identifiers.
#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <optional>

#include "multibrand/decode_support.h"
#include "multibrand/renault_zoe.h"

namespace twk::multibrand {
namespace {

struct PhaseTexts {
  const char* platform;
  const char* dataSource;
  const char* methodology;
};

const PhaseTexts kPhase1{
    "Renault Zoe Phase 1 — ZE20/ZE40",
    "Renault LBC via J2534 / ISO-TP",
    "Windows J2534 implementation derived from CanZE public LBC field definitions; read-only diagnostic requests only.",
};
const PhaseTexts kPhase2{
    "Renault Zoe Phase 2 — ZE50",
    "Renault LBC via J2534 / ISO-TP / UDS",
    "Windows J2534 implementation derived from CanZE public ZOE_Ph2 LBC field definitions; UDS 0x22 read-only requests "
    "only.",
};

// A Phase 1 field: bits counted most significant first from the reply's first byte.
std::optional<uint64_t> field(std::span<const uint8_t> reply, int64_t bit, int64_t length) {
  return ExtractSignal(reply, bit, length, "big");
}

// Cell number of a Phase 2 cell identifier: 0x9021..0x9102 without those whose
// lowest five bits are zero; 0 for any other identifier.
int phase2Cell(uint16_t did) {
  // 0x903F gives 31, 0x9040 is refused and 0x9041 gives 33 - 33 / 32 = 32: the refused identifiers
  // are subtracted again, so cell numbers run on without a gap.
  if (did < 0x9021 || did > 0x9102 || (did & 0x1F) == 0) return 0;
  const int k = did - 0x9020;
  return k - k / 32;
}

}  // namespace

// Checks the 61 group header before taking the lock, so a reply to another group changes nothing.
// Values, texts and time are then written under one lock. Returns false as well when no field was
// both present and accepted; texts and time then stay as they were.
bool RenaultZoeDecoder::ApplyZoePhase1Payload(uint8_t group, std::span<const uint8_t> reply, TimePoint time) {
  if (reply.size() < 2 || reply[0] != 0x61 || reply[1] != group) return false;
  const TimePoint t = callTime(time);
  std::unique_lock lock(mu);
  const std::string source = fmt::format("CanZE LBC Phase1 / 0x21{:02X}", group);
  const bool stored = phase1FieldsLocked(group, reply, source, t);
  if (stored) succeedPhaseLocked(false, t);
  return stored;
}

// Needs mu held. Bit positions count from the start of the reply, so 16 is the first bit after 61
// and the group. Fields are judged one by one: a short reply or a refused value loses that field
// only, and one stored field is enough for true.
bool RenaultZoeDecoder::phase1FieldsLocked(uint8_t group, std::span<const uint8_t> reply, const std::string& source,
                                           TimePoint t) {
  BatterySnapshot& s = snapshot;
  bool stored = false;
  // Stores raw x scale + offset when the reply holds the field and the value is accepted.
  auto put = [&](int64_t bit, int64_t length, double scale, double offset, auto&& store, auto&& accepted) {
    const auto raw = field(reply, bit, length);
    if (!raw) return;
    const double v = static_cast<double>(*raw) * scale + offset;
    if (!accepted(v)) return;
    store(v);
    stored = true;
  };
  auto always = [](double) { return true; };
  auto percent = [](double v) { return inClosed(v, 0, 100); };
  auto sensor = [](double v) { return inOpen(v, -80, 150); };
  auto cell = [](double v) { return inClosed(v, 1, 5.5); };
  auto into = [&](NumberValue& target, const char* unit) {
    return [&target, unit, &source, t](double v) { target = numberValue(v, unit, source, t); };
  };
  auto manufacturer = [&](const char* name, const char* unit) {
    return [this, name, unit, &source, t](double v) { setManufacturerLocked(name, v, unit, source, t); };
  };
  switch (group) {
    case 0x01:
      // Raw 50000 is 0 A: 50000 x 0.1 - 5000. Smaller raw values come out negative.
      put(16, 16, 0.1, -5000, into(s.PackCurrent, "A"), always);
      put(176, 16, 0.01, 0, into(s.ChargeLimit, "kW"), always);
      put(192, 16, 0.01, 0, into(s.DischargeLimit, "kW"), always);
      put(288, 32, 0.0001, 0, into(s.SOC, "%"), percent);
      put(336, 16, 0.01, 0, into(s.ChargeLimit, "kW"), always);
      put(360, 16, 0.0001, 0, into(s.IsolationMOhm, "MΩ"), always);
      break;
    case 0x03:
      put(96, 16, 0.01, 0, manufacturer("Maximum cell voltage", "V"), always);
      put(112, 16, 0.01, 0, manufacturer("Minimum cell voltage", "V"), always);
      put(188, 2, 1, 0, [&](double v) { s.ContactorState = IntegerValue{static_cast<int32_t>(v), true, source, t}; },
          always);
      put(192, 16, 0.01, 0, into(s.SOC, "%"), percent);
      break;
    case 0x04: {
      // 24 slots of a thermistor reading (mV) and its temperature. A slot without
      // a sensor holds FF FF FF; a reading of 0 mV is a shorted or absent input.
      // Neither is a temperature, whatever its temperature byte says.
      std::optional<double> lowest, highest;
      // Slot k takes three bytes from bit 16 + 24k: slot 0 has its reading at bits 16 to 31 and
      // its temperature at 32 to 39. The last slot ends just before bit 592, where the first of
      // the controller's extremes starts.
      for (int k = 0; k < 24; ++k) {
        const auto reading = field(reply, 16 + 24 * k, 16);
        if (!reading || *reading == 0 || *reading == 0xFFFF) continue;
        // Raw 65 is 25 °C and raw 189 is 149 °C; raw 190 reaches the open end at 150 and is
        // refused.
        put(32 + 24 * k, 8, 1, -40,
            [&](double v) {
              s.Temperatures = upsertIndexed(std::move(s.Temperatures), indexedNumber(k + 1, v, "°C", source, t));
              lowest = std::min(lowest.value_or(v), v);
              highest = std::max(highest.value_or(v), v);
            },
            sensor);
      }
      // The controller's extremes summarise the sensors of the same reply: one
      // that none of them measured (an empty slot's FF, a 0) is no temperature.
      auto measured = [&](double v) { return lowest && v >= *lowest && v <= *highest; };
      // Must follow the loop, which fills lowest and highest. With sensors at 18 and 24 °C, 20
      // would pass and raw 255, which is 215 °C, would not; with no usable sensor both extremes
      // are refused and keep their previous values.
      put(592, 8, 1, -40, into(s.MinTemperature, "°C"), measured);
      put(608, 8, 1, -40, into(s.MaxTemperature, "°C"), measured);
      break;
    }
    case 0x41:
      // Runs while cell c is complete in the reply: 6 bytes are 48 bits, so c = 1 (32) and c = 2
      // (48) pass and c = 3 (64) ends the loop. A trailing odd byte is ignored.
      for (int c = 1; 16 + 16 * c <= static_cast<int64_t>(reply.size()) * 8; ++c) {
        // A refused cell still uses up its number, so later cells keep their position: raw 3700 is
        // stored as 3.7 V, raw 0 is skipped.
        put(16 + 16 * (c - 1), 16, 0.001, 0,
            [&](double v) { s.CellVoltages = upsertIndexed(std::move(s.CellVoltages), indexedNumber(c, v, "V", source, t)); },
            cell);
      }
      break;
    default:
      break;
  }
  return stored;
}

bool RenaultZoeDecoder::ApplyZoePhase2Payload(uint16_t did, std::span<const uint8_t> reply, TimePoint time) {
  if (!isPositiveDIDReply(ByteView(reply), did, 3)) return false;
  const TimePoint t = callTime(time);
  std::unique_lock lock(mu);
  const std::string source = fmt::format("CanZE LBC Phase2 / DID 0x{:04X}", did);
  // The three bytes 62 hi lo are cut off here, so phase2FieldLocked reads the value from offset 0.
  const bool stored = phase2FieldLocked(did, reply.subspan(3), source, t);
  if (stored) succeedPhaseLocked(true, t);
  return stored;
}

bool RenaultZoeDecoder::phase2FieldLocked(uint16_t did, std::span<const uint8_t> data, const std::string& source,
                                          TimePoint t) {
  const ByteView b(data);
  BatterySnapshot& s = snapshot;
  const bool wide = did == 0x900D;
  // Comes before the switch and covers each case, so they all use raw without a length check. Only
  // 0x900D needs four bytes.
  if (!b.has(0, wide ? 4 : 2)) return false;
  const double raw = wide ? static_cast<double>(b.be32(0)) : static_cast<double>(b.be16(0));
  auto number = [&](NumberValue& target, double v, const char* unit, bool accepted) {
    if (accepted) target = numberValue(v, unit, source, t);
    return accepted;
  };
  switch (did) {
    case 0x9001: {
      // Raw 35000 x 0.01 - 300 is 50 %; a raw of 0 would be -300 % and is refused.
      const double v = raw * 0.01 - 300;
      return number(s.SOC, v, "%", inClosed(v, 0, 100));
    }
    case 0x9002: {
      const double v = raw * 0.01;
      if (!inClosed(v, 0, 100)) return false;
      setManufacturerLocked("USOC", v, "%", source, t);
      return true;
    }
    case 0x9003: {
      const double v = raw * 0.01;
      return number(s.SOH, v, "%", inClosed(v, 0, 100));
    }
    case 0x9005: return number(s.PackVoltage, raw * 0.1, "V", true);
    // Raw 1920000 is 0 A and 1919600 is -10 A.
    case 0x900D: return number(s.PackCurrent, raw * 0.025 - 48000, "A", true);
    case 0x900E: return number(s.RegenLimit, raw * 0.01, "kW", true);
    case 0x900F: return number(s.DischargeLimit, raw * 0.01, "kW", true);
    case 0x9012: {
      const double v = raw * 0.0625 - 640;
      if (!inOpen(v, -80, 150)) return false;
      setManufacturerLocked("Average temperature", v, "°C", source, t);
      return true;
    }
    // The extremes take the window of a measured temperature: a reply of 0
    // (-640 °C) or FFFF is none.
    case 0x9013: {
      const double v = raw * 0.0625 - 640;
      return number(s.MinTemperature, v, "°C", inOpen(v, -80, 150));
    }
    case 0x9014: {
      const double v = raw * 0.0625 - 640;
      return number(s.MaxTemperature, v, "°C", inOpen(v, -80, 150));
    }
    case 0x9018: return number(s.ChargeLimit, raw * 0.01, "kW", true);
    default: break;
  }
  // Cell identifiers have no case of their own and arrive here through the default break; a 0 from
  // phase2Cell refuses what is left.
  const int cell = phase2Cell(did);
  if (cell == 0) return false;
  // Raw 3789 gives about 3.70 V.
  const double v = raw * 0.000976563;
  if (!inClosed(v, 1, 5.5)) return false;
  s.CellVoltages = upsertIndexed(std::move(s.CellVoltages), indexedNumber(cell, v, "V", source, t));
  return true;
}

// Call with mu held, after the values are stored. The texts follow the latest stored reply, so a
// Phase 2 reply replaces those of Phase 1. The two calls at the end come after texts and time, so
// both find the snapshot complete.
void RenaultZoeDecoder::succeedPhaseLocked(bool phase2, TimePoint t) {
  const PhaseTexts& texts = phase2 ? kPhase2 : kPhase1;
  snapshot.Platform = texts.platform;
  snapshot.DataSource = texts.dataSource;
  snapshot.Methodology = texts.methodology;
  snapshot.PassiveOnly = false;
  snapshot.CreatedAt = t;
  refreshDerivedValuesLocked(t);
  changedLocked();
}

}  // namespace twk::multibrand
