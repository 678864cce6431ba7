/*
 * Decodes received BMS frames into the shared battery state and publishes the readings to the
 * decoded values. decodeTeslaBMSFrameLocked filters by identifier, counts the frame, then applies
 * the platform and length checks before handing it to one decoder per identifier. The decoders
 * read raw bit fields, scale them and, where a range is known, check it before publishing. Some
 * quantities arrive in more than one frame type and share one state field, so the latest accepted
 * frame wins. The state's mutex is held from the counting to the end of the decoding.
 */
#include "tesla/bms_decoder.h"

#include <mutex>

#include "tesla/bms_values.h"
#include "tesla/frame_fields.h"

namespace twk {
namespace {

using namespace tesla;
using V = TeslaBMSValue;

// Voltage and current are accepted only together, and a rejected pair leaves the earlier values
// and flag in place. Raw 35000 and 1250 give 350.0 V and (1250 - 1000) / 10 = 25.0 A. The voltage
// must lie between 150 and 500 V.
void decode102(const FrameData& d, TeslaBMSState& s, TeslaBMSPublisher& pub) {
  const uint64_t rawV = bits(d, 0, 16);
  const int64_t rawI = signedBits(d, 16, 15);  // 0.1 A per bit, then 100 A subtracted
  if (rawV > 15000 && rawV < 50000 && rawI - 1000 > -20000 && rawI - 1000 < 20000) {
    s.packVoltage = scaled(static_cast<int64_t>(rawV), 1, 100);
    s.packCurrent = scaled(rawI - 1000, 1, 10);
    s.havePackVA = true;
    pub(V::PackVoltage, s.packVoltage);
    pub(V::PackCurrent, s.packCurrent);
  }
  // Judged on its own, so the temperature, between -50 and 120 °C, can be published from a frame
  // whose voltage was rejected.
  const int64_t rawT = signedBits(d, 48, 11);
  if (rawT > -500 && rawT < 1200) pub(V::HVMinusTerminalTemperature, scaled(rawT, 1, 10));
}

// Unlike 0x102, the state is written before the check, and a voltage outside 20 to 600 V clears
// havePackVA. Readers must test that flag before using the two values.
void decode132(const FrameData& d, TeslaBMSState& s, TeslaBMSPublisher& pub) {
  const uint32_t rawV = u16(d, 0);
  // The cast to 16 bits restores the sign before widening: 0xFFF6 becomes -10. The value is then
  // negated, giving +1.0 A.
  const int64_t rawI = static_cast<int16_t>(u16(d, 2));
  s.packVoltage = scaled(rawV, 1, 100);
  s.packCurrent = scaled(-rawI, 1, 10);
  s.havePackVA = rawV > 2000 && rawV < 60000;
  if (s.havePackVA) {
    pub(V::PackVoltage, s.packVoltage);
    pub(V::PackCurrent, s.packCurrent);
  }
}

// Codes 10 to 15 clear the matching flag and are not published, although the raw code still lands
// in the state.
void decode20A(const FrameData& d, TeslaBMSState& s, TeslaBMSPublisher& pub) {
  s.fcContactorState = static_cast<int>(bits(d, 19, 4));
  s.haveFCContactorState = s.fcContactorState <= 9;
  if (s.haveFCContactorState) pub(V::ContactorStateFC, s.fcContactorState);
  s.hvilStatus = static_cast<int>(bits(d, 40, 4));
  s.haveHVILStatus = s.hvilStatus <= 9;
  if (s.haveHVILStatus) pub(V::HVILStatus, s.hvilStatus);
}

void decode212(const FrameData& d, TeslaBMSState& s, TeslaBMSPublisher& pub) {
  s.mainState = static_cast<int>(bits(d, 32, 4));
  s.haveMainState = s.mainState <= 10;
  if (s.haveMainState) pub(V::BMSMainState, s.mainState);
  s.hvState = static_cast<int>(bits(d, 16, 3));
  s.haveHVState = s.hvState <= 6;
  if (s.haveHVState) pub(V::BMSHVState, s.hvState);
  s.notEnoughPowerForDrive = bits(d, 1, 1) != 0;
  s.notEnoughPowerForSupport = bits(d, 2, 1) != 0;
  s.havePowerFlags = true;
  pub(V::NotEnoughPowerForDrive, s.notEnoughPowerForDrive ? 1 : 0);
  pub(V::NotEnoughPowerForSupport, s.notEnoughPowerForSupport ? 1 : 0);
  // All eight codes of this field are accepted, so no range check guards it.
  s.contactorState = static_cast<int>(bits(d, 8, 3));
  s.haveStatus = true;
  pub(V::ContactorState, s.contactorState);
  const uint64_t iso = bits(d, 19, 10);  // 0 and 1023: no value
  // The state holds kilohms at 10 per bit while the published value is in megohms: raw 250 is
  // stored as 2500 and published as 2.5. The two reserved codes leave the last reading in place.
  if (iso != 0 && iso != 1023) {
    s.isolationKOhm = static_cast<double>(iso * 10);
    pub(V::IsolationResistance, scaled(static_cast<int64_t>(iso), 1, 100));
  }
  // Frames of five bytes are accepted here, but this field ends in the seventh byte, so shorter
  // frames skip it.
  if (d.size() >= 7) {
    const uint64_t cp = bits(d, 40, 11);
    s.haveChargePowerAvailable = true;
    // The code 2047 sets the invalid flag and keeps the last number. The have flag is set in both
    // cases, so readers need to look at chargePowerInvalid as well. Raw 400 gives 50.
    if (cp == 2047) {
      s.chargePowerInvalid = true;
    } else {
      s.chargePowerAvailable = scaled(static_cast<int64_t>(cp), 1, 8);
      s.chargePowerInvalid = false;
      pub(V::ChargePowerAvailable, s.chargePowerAvailable);
    }
  }
}

void decode224(const FrameData& d, TeslaBMSState& s, TeslaBMSPublisher& pub) {
  s.dcdc12VSupportStatus = static_cast<int>(bits(d, 2, 2));
  s.haveDCDC12VSupportStatus = true;
  pub(V::DCDC12VSupportStatus, s.dcdc12VSupportStatus);
  s.dcdcFaulted = bits(d, 15, 1) != 0;
  s.haveDCDCFaulted = true;
  pub(V::DCDCFaulted, s.dcdcFaulted ? 1 : 0);
  const uint64_t cur = bits(d, 16, 12);
  // Raw values above 4000, that is 400.0 A, are dropped and the earlier current stays. 0x2B4 fills
  // the same field.
  if (cur <= 4000) {
    s.dcdcLVOutputCurrent = scaled(static_cast<int64_t>(cur), 1, 10);
    s.haveDCDCLVOutputCurrent = true;
    pub(V::DCDCLVOutputCurrent, s.dcdcLVOutputCurrent);
  }
}

// The same identifier has two layouts. On Model 3/Y bits 16 to 31 are a voltage in thousandths, so
// raw 12000 is 12.0 V; on an unknown platform they are the discharge limit. Legacy cars do not get
// here, because the dispatcher rejects this identifier for them.
void decode232(const FrameData& d, DecodePlatform p, TeslaBMSState& s, TeslaBMSPublisher& pub) {
  if (p == DecodePlatform::Model3Y) {
    const uint64_t raw = bits(d, 16, 16);  // 0xFFFF: no value
    if (raw != 0xFFFF && raw < 20000) {
      s.hvilInVoltage = scaled(static_cast<int64_t>(raw), 1, 1000);
      s.haveHVILInVoltage = true;
      pub(V::HVILInVoltage, s.hvilInVoltage);
    }
  } else if (p == DecodePlatform::Unknown) {
    // The 100 added to the raw value is an offset of 1 after scaling: raw 5000 gives 51.0.
    pub(V::MaxRegenPower, scaled(static_cast<int64_t>(bits(d, 0, 16)) + 100, 1, 100));
    pub(V::MaxDischargePower, scaled(static_cast<int64_t>(bits(d, 16, 16)) + 100, 1, 100));
  }
}

// The two limits use different scales: raw 10000 means 100 for regeneration but 130 for discharge.
// The discharge limit is only published, not kept in the state.
void decode252(const FrameData& d, TeslaBMSState& s, TeslaBMSPublisher& pub) {
  s.maxRegenKW = scaled(static_cast<int64_t>(bits(d, 0, 16)), 1, 100);
  s.haveMaxRegenKW = true;
  pub(V::MaxRegenPower, s.maxRegenKW);
  pub(V::MaxDischargePower, scaled(static_cast<int64_t>(bits(d, 16, 16)), 13, 1000));
}

void decode292(const FrameData& d, TeslaBMSState& s, TeslaBMSPublisher& pub) {
  const uint64_t ui = bits(d, 10, 10);
  s.socMin = scaled(static_cast<int64_t>(bits(d, 0, 10)), 1, 10);
  s.socUI = scaled(static_cast<int64_t>(ui), 1, 10);
  s.socMax = scaled(static_cast<int64_t>(bits(d, 20, 10)), 1, 10);
  s.socAverage = scaled(static_cast<int64_t>(bits(d, 30, 10)), 1, 10);
  s.haveSOC = ui <= 1023;  // 0..102.3 %: every raw value of the field
  s.haveSOCMax = s.haveSOC;
  // Records which frame type supplied the charge level, since 0x302 writes the same fields.
  s.socFrame = 0x292;
  if (!s.haveSOC) return;
  pub(V::SOCUI, s.socUI);
  pub(V::SOCAverage, s.socAverage);
  pub(V::SOCMin, s.socMin);
  pub(V::SOCMax, s.socMax);
}

void decode2B4(const FrameData& d, TeslaBMSState& s, TeslaBMSPublisher& pub) {
  const uint64_t bus = bits(d, 0, 10);  // 0.0390625 V per bit: 5..25 V is raw 128..640
  if (bus >= 128 && bus <= 640) {
    s.dcdcLVBusVoltage = scaled(static_cast<int64_t>(bus), 5, 128);
    s.haveDCDCLVBusVoltage = true;
    pub(V::DCDCLVBusVoltage, s.dcdcLVBusVoltage);
  }
  const uint64_t cur = bits(d, 24, 12);
  // Shares its state field and published value with the current from 0x224.
  if (cur <= 4000) {
    s.dcdcLVOutputCurrent = scaled(static_cast<int64_t>(cur), 1, 10);
    s.haveDCDCLVOutputCurrent = true;
    pub(V::DCDCLVOutputCurrent, s.dcdcLVOutputCurrent);
  }
}

// The fields are taken without a range check. Only the two currents are published, while the pack
// voltage limits stay in the state. Raw 5000 is 500.0 A for charging but 640.0 A for discharging,
// as that field has 0.128 A per bit.
void decode2D2(const FrameData& d, TeslaBMSState& s, TeslaBMSPublisher& pub) {
  s.minPackLimit = scaled(static_cast<int64_t>(bits(d, 0, 16)), 1, 100);
  s.maxPackLimit = scaled(static_cast<int64_t>(bits(d, 16, 16)), 1, 100);
  s.maxChargeA = scaled(static_cast<int64_t>(bits(d, 32, 14)), 1, 10);
  s.maxDischargeA = scaled(static_cast<int64_t>(bits(d, 48, 14)), 128, 1000);
  s.haveLimits = true;
  pub(V::MaxChargeCurrent, s.maxChargeA);
  pub(V::MaxDischargeCurrent, s.maxDischargeA);
}

// Both levels must be in range or neither is taken. This frame carries no maximum or average, so
// those keep whatever 0x292 last stored.
void decode302(const FrameData& d, TeslaBMSState& s, TeslaBMSPublisher& pub) {
  const uint64_t mn = bits(d, 0, 10), ui = bits(d, 10, 10);
  if (mn <= 1005 && ui <= 1005) {  // 0..100.5 %
    s.socMin = scaled(static_cast<int64_t>(mn), 1, 10);
    s.socUI = scaled(static_cast<int64_t>(ui), 1, 10);
    s.haveSOC = true;
    s.socFrame = 0x302;
    pub(V::SOCMin, s.socMin);
    pub(V::SOCUI, s.socUI);
  }
}

void decode312(const FrameData& d, TeslaBMSState& s, TeslaBMSPublisher& pub) {
  // Converted to signed before the offset is subtracted, because raw values below 100 are negative
  // temperatures: 60 gives (60 - 100) / 4 = -10.0 °C, and 200 gives 25.0 °C.
  const int64_t mn = static_cast<int64_t>(bits(d, 44, 9)), mx = static_cast<int64_t>(bits(d, 53, 9));
  s.minTemperature = scaled(mn - 100, 1, 4);  // 0.25 per bit, minus 25
  s.maxTemperature = scaled(mx - 100, 1, 4);
  s.haveTemps = mn - 100 > -200 && mx - 100 < 480;  // above -50 and below 120
  if (!s.haveTemps) return;
  pub(V::PackTemperatureMin, s.minTemperature);
  pub(V::PackTemperatureMax, s.maxTemperature);
}

void decode332(const FrameData& d, TeslaBMSState& s, TeslaBMSPublisher& pub) {
  // The low two bits of byte 0 select the content: 1 carries voltages, 0 temperatures, and 2 and 3
  // are ignored. The maximum voltage starts at bit 2 of that same byte.
  const int mux = d[0] & 0x03;
  if (mux == 1) {
    const uint64_t mx = bits(d, 2, 12), mn = bits(d, 16, 12);
    s.maxBrick = scaled(static_cast<int64_t>(mx), 1, 500);
    s.minBrick = scaled(static_cast<int64_t>(mn), 1, 500);
    // The frame counts bricks from 0, the state and the published numbers from 1.
    s.maxBrickNumber = static_cast<int>(bits(d, 32, 7)) + 1;
    s.minBrickNumber = static_cast<int>(bits(d, 40, 7)) + 1;
    s.haveBrickRange = mn > 750 && mx < 2500;  // above 1.5 V and below 5 V
    if (s.haveBrickRange) {
      pub(V::MinBrickVoltage, s.minBrick);
      pub(V::MaxBrickVoltage, s.maxBrick);
      pub(V::MinBrickNumber, s.minBrickNumber);
      pub(V::MaxBrickNumber, s.maxBrickNumber);
    }
  } else if (mux == 0) {
    // Raw 130 gives (130 - 80) / 2 = 25.0 °C. These are the state fields 0x312 also fills, but
    // they are published under separate group temperature values.
    s.maxTemperature = scaled(static_cast<int64_t>(bits(d, 16, 8)) - 80, 1, 2);  // 0.5 per bit, minus 40
    s.minTemperature = scaled(static_cast<int64_t>(bits(d, 24, 8)) - 80, 1, 2);
    s.haveTemps = true;
    pub(V::GroupTemperatureMin, s.minTemperature);
    pub(V::GroupTemperatureMax, s.maxTemperature);
  }
}

// Publishes nothing: it keeps the first five bytes with their time and counts the frame. The
// relaxed increment is enough for a plain counter, as no other data is ordered by it.
void decode333(const CANFrame& f, TeslaBMSState& s, std::atomic<uint64_t>& rx333) {
  for (int i = 0; i < 5; ++i) s.last333[static_cast<std::size_t>(i)] = f.Data[static_cast<std::size_t>(i)];
  s.last333At = f.Time;
  rx333.fetch_add(1, std::memory_order_relaxed);
}

// Byte 0 selects the page. The length is checked again inside page 1, because two bytes are enough
// to get here while the mass needs three and the energy seven.
void decode392(const FrameData& d, TeslaBMSState& s, TeslaBMSPublisher& pub) {
  if (d[0] == 0) {
    s.reservedConfig0 = d[1] & 0x1F;
    s.haveReservedConfig0 = true;
    pub(V::ReservedConfig0, s.reservedConfig0);
  } else if (d[0] == 1 && d.size() >= 3) {
    const int mass = 300 + d[2];
    // Accepts byte values from 42 up; smaller ones keep the last mass.
    if (mass >= 342 && mass <= 555) {
      s.packMass = mass;
      s.havePackMass = true;
      pub(V::PackMass, s.packMass);
    }
    if (d.size() >= 7) {
      const uint32_t e = u16(d, 5);
      // Accepts 20.0 to 150.0 after scaling, so raw 750 becomes 75.0.
      if (e >= 200 && e <= 1500) {
        s.beginningOfLifeEnergy = scaled(e, 1, 10);
        s.haveBeginningOfLifeEnergy = true;
        pub(V::BeginningOfLifeEnergy, s.beginningOfLifeEnergy);
      }
    }
  }
}

// The two totals are published only. Raw 12345678 gives 12345.678.
void decode3D2(const FrameData& d, TeslaBMSPublisher& pub) {
  pub(V::EnergyDischargedTotal, scaled(u32(d, 0), 1, 1000));
  pub(V::EnergyChargedTotal, scaled(u32(d, 4), 1, 1000));
}

void decode5D2(const FrameData& d, TeslaBMSState& s, TeslaBMSPublisher& pub) {
  if (d[0] == 0x0A) {
    const int hw = static_cast<int>(u16(d, 4));
    if (hw >= 1 && hw <= 9999) {
      s.legacyBMSHWID = hw;
      s.haveLegacyBMSHWID = true;
      pub(V::LegacyBMSHWID, hw);
    }
  } else if (d[0] == 0x10) {
    const int code = static_cast<int>(u16(d, 2));
    if (code >= 1 && code <= 999) {
      s.legacyPackConfig = code;
      s.haveLegacyPackConfig = true;
      pub(V::LegacyPackConfig, code);
      // A code missing from the table is still stored and published, while the parallel count
      // keeps its earlier value.
      const LegacyParallel p = legacySXParallelForPackConfig(code);
      if (p.found) {
        s.legacyPackParallel = p.parallel;
        s.haveLegacyPackParallel = true;
        pub(V::LegacyPackParallel, p.parallel);
      }
    }
  }
}

// Minimum data length per identifier; 0 for those that are only counted.
std::size_t minimumBMSFrameLength(uint32_t id) {
  switch (id) {
    case 0x102: case 0x252: case 0x2D2: case 0x312: case 0x3D2: case 0x5D2:
    case 0x352: case 0x382: case 0x401: case 0x6F2: return 8;
    case 0x132: case 0x20A: case 0x332: return 6;
    case 0x212: case 0x224: case 0x292: case 0x2B4: case 0x333: return 5;
    case 0x232: return 4;
    case 0x302: return 3;
    case 0x392: return 2;
    default: return 0;
  }
}

}  // namespace

bool isTeslaBMSID(uint32_t id) {
  switch (id) {
    case 0x102: case 0x116: case 0x132: case 0x20A: case 0x210: case 0x212: case 0x224: case 0x232: case 0x23E:
    case 0x252: case 0x292: case 0x2B4: case 0x2D2: case 0x302: case 0x312: case 0x332: case 0x333: case 0x352:
    case 0x356: case 0x382: case 0x392: case 0x3D2: case 0x401: case 0x562: case 0x5D2: case 0x6F2:
      return true;
    default:
      return false;
  }
}

// With isModel3YBMSID this splits the identifiers by platform. 0x116, 0x210, 0x356, 0x562 and
// 0x5D2 are in neither list and pass the platform check on any car.
bool isLegacySXBMSID(uint32_t id) {
  return id == 0x102 || id == 0x302 || id == 0x382 || id == 0x3D2 || id == 0x6F2;
}

bool isModel3YBMSID(uint32_t id) {
  switch (id) {
    case 0x132: case 0x20A: case 0x212: case 0x224: case 0x232: case 0x23E: case 0x252: case 0x292:
    case 0x2B4: case 0x2D2: case 0x312: case 0x332: case 0x333: case 0x352: case 0x392: case 0x401:
      return true;
    default:
      return false;
  }
}

// Codes not listed, such as 92, return the default result, which callers must recognise by its
// found flag.
LegacyParallel legacySXParallelForPackConfig(int code) {
  switch (code) {
    case 86: case 88: return {74, true};
    case 87: return {80, true};
    case 89: case 90: case 91: case 93: return {86, true};
    default: return {};
  }
}

void decodeTeslaBMSFrameLocked(const CANFrame& frame, const TeslaDecodeContext& ctx) {
  if (frame.isTX() || frame.Extended) return;
  const uint32_t id = frame.ID;
  if (!isTeslaBMSID(id)) return;
  TeslaBMSState& s = ctx.bms;
  // Held until the function returns, so every decoder called below runs under it.
  std::lock_guard lock(s.mu);
  // Counting comes before the platform and length checks, so a short frame or one belonging to the
  // other platform still raises its counter and moves lastKnownFrame.
  ++s.idCounts[id];
  s.lastKnownFrame = frame.Time;
  const DecodePlatform p = decodePlatformOf(s.platform);
  // An unknown platform passes both checks, so frames of either family are decoded until the
  // platform is known.
  if (p == DecodePlatform::Model3Y && isLegacySXBMSID(id)) return;
  if (p == DecodePlatform::LegacySX && isModel3YBMSID(id)) return;
  const std::size_t need = minimumBMSFrameLength(id);
  if (need == 0 || frame.Data.size() < need) return;
  const FrameData& d = frame.Data;
  TeslaBMSPublisher pub(ctx.values, frame.Time);
  switch (id) {
    case 0x102: decode102(d, s, pub); break;
    case 0x132: decode132(d, s, pub); break;
    case 0x20A: decode20A(d, s, pub); break;
    case 0x212: decode212(d, s, pub); break;
    case 0x224: decode224(d, s, pub); break;
    case 0x232: decode232(d, p, s, pub); break;
    case 0x252: decode252(d, s, pub); break;
    case 0x292: decode292(d, s, pub); break;
    case 0x2B4: decode2B4(d, s, pub); break;
    case 0x2D2: decode2D2(d, s, pub); break;
    case 0x302: decode302(d, s, pub); break;
    case 0x312: decode312(d, s, pub); break;
    case 0x332: decode332(d, s, pub); break;
    case 0x333: decode333(frame, s, ctx.rx333); break;
    case 0x352: decodeTeslaEnergyFrame352Locked(frame, ctx); break;
    case 0x382: decodeTeslaEnergyFrame382Locked(frame, ctx); break;
    case 0x392: decode392(d, s, pub); break;
    case 0x3D2: decode3D2(d, pub); break;
    case 0x401: decodeTesla401FrameLocked(frame, ctx); break;
    // This identifier is in neither platform list, so Model 3/Y has to be excluded here.
    case 0x5D2: if (p != DecodePlatform::Model3Y) decode5D2(d, s, pub); break;
    case 0x6F2: decodeTesla6F2FrameLocked(frame, ctx); break;
    default: break;
  }
}

void decodeTeslaBMSFrameLocked(const CANFrame& frame) { decodeTeslaBMSFrameLocked(frame, processTeslaContext()); }

}  // namespace twk
