#pragma once
// The values the Tesla BMS decoder publishes under "Bateria HV", each with its
// fixed name and unit, and the way it publishes them: by slot, so that a frame
// builds no key text.
#include <cstdint>
#include <string_view>

#include "common/clock.h"
#include "link/decoded_values.h"

namespace twk {

inline constexpr std::string_view kTeslaBMSSection = "Bateria HV";

enum class TeslaBMSValue : uint16_t {
  PackVoltage,
  PackCurrent,
  HVMinusTerminalTemperature,
  ContactorStateFC,
  HVILStatus,
  BMSMainState,
  BMSHVState,
  NotEnoughPowerForDrive,
  NotEnoughPowerForSupport,
  ContactorState,
  IsolationResistance,
  ChargePowerAvailable,
  DCDC12VSupportStatus,
  DCDCFaulted,
  DCDCLVOutputCurrent,
  HVILInVoltage,
  MaxRegenPower,
  MaxDischargePower,
  SOCUI,
  SOCAverage,
  SOCMin,
  SOCMax,
  DCDCLVBusVoltage,
  MaxChargeCurrent,
  MaxDischargeCurrent,
  PackTemperatureMin,
  PackTemperatureMax,
  MinBrickVoltage,
  MaxBrickVoltage,
  MinBrickNumber,
  MaxBrickNumber,
  GroupTemperatureMin,
  GroupTemperatureMax,
  ReservedConfig0,
  PackMass,
  BeginningOfLifeEnergy,
  EnergyDischargedTotal,
  EnergyChargedTotal,
  LegacyBMSHWID,
  LegacyPackConfig,
  LegacyPackParallel,
  NominalFull,
  NominalRemain,
  IdealRemain,
  ExpectedRemain,
  EnergyBuffer,
  EnergyToCharge,
  GroupCount,
  FirstGroup,  // "Grupa G001"; group index i is FirstGroup + i, up to G111
};

// Every key of the list above, in enum order, the 111 group names last.
const DecodedKeyList& teslaBMSValueKeys();

// Publishes the values of one frame, all stamped with the frame's time.
class TeslaBMSPublisher {
 public:
  TeslaBMSPublisher(DecodedValues& values, TimePoint time)
      : values_(values), keys_(teslaBMSValueKeys()), slots_(values.slotsOf(keys_)), time_(time) {}

  void operator()(TeslaBMSValue name, double value) { put(static_cast<std::size_t>(name), value); }
  void group(int index, double volts) { put(static_cast<std::size_t>(TeslaBMSValue::FirstGroup) + static_cast<std::size_t>(index), volts); }
  TimePoint time() const { return time_; }

 private:
  void put(std::size_t i, double value) { values_.set(slots_[i], value, keys_.keys()[i].unit, time_); }

  DecodedValues& values_;
  const DecodedKeyList& keys_;
  const DecodedValues::Slot* slots_;
  TimePoint time_;
};

// Stores one value under "Bateria HV|" + name (the last write wins).
void setBuiltInDecodedLocked(DecodedValues& values, std::string_view name, double value, std::string_view unit,
                             TimePoint time);

}  // namespace twk
