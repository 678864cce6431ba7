#pragma once
// The common battery snapshot that every brand decoder fills, and its value
// records. Each value carries its own presence flag: a value whose Valid is
// false is "not available" whatever its other fields hold.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/clock.h"

namespace twk::multibrand {

struct NumberValue {
  double Value = 0;
  bool Valid = false;
  std::string Unit;
  std::string Source;
  TimePoint UpdatedAt{};
};

struct IntegerValue {
  int32_t Value = 0;
  bool Valid = false;
  std::string Source;
  TimePoint UpdatedAt{};
};

struct TextValue {
  std::string Value;
  bool Valid = false;
  std::string Source;
  TimePoint UpdatedAt{};
};

// One cell voltage or one temperature sensor; Index is the 1-based number the
// brand gives it.
struct IndexedNumber {
  int32_t Index = 0;
  double Value = 0;
  bool Valid = false;
  std::string Unit;
  std::string Source;
  TimePoint UpdatedAt{};
};

// One fault code entry (no presence flag).
struct DTC {
  std::string Code;
  std::string Description;
  std::string Status;
  std::string Source;
  std::string Raw;
  TimePoint UpdatedAt{};
};

// The make of a snapshot.
using Brand = std::string;
inline const Brand BrandBMW = "BMW";
inline const Brand BrandKiaHyundai = "KIA/HYUNDAI";
inline const Brand BrandNissan = "NISSAN";
inline const Brand BrandPorsche = "PORSCHE";
inline const Brand BrandRenault = "RENAULT";
inline const Brand BrandVolkswagen = "VOLKSWAGEN";

struct BatterySnapshot {
  TimePoint CreatedAt{};
  std::string Brand;  // one of the Brand texts above
  std::string Model;
  std::string Platform;
  std::string BatteryVariant;
  TextValue VIN;
  NumberValue OdometerKM;
  std::string DataSource;
  std::string Methodology;
  bool PassiveOnly = false;
  NumberValue SOC;
  NumberValue SOH;
  NumberValue PackVoltage;
  NumberValue PackCurrent;
  NumberValue PackPower;
  NumberValue NominalEnergy;
  NumberValue BeginningOfLife;
  NumberValue RemainingEnergy;
  NumberValue ChargeLimit;
  NumberValue DischargeLimit;
  NumberValue RegenLimit;
  NumberValue IsolationMOhm;
  NumberValue MinTemperature;
  NumberValue MaxTemperature;
  IntegerValue ContactorState;
  TextValue HVStatus;
  TextValue HVIL;
  TextValue BMSState;
  std::vector<IndexedNumber> CellVoltages;
  std::vector<IndexedNumber> Temperatures;
  std::vector<DTC> DTCs;
  std::map<std::string, NumberValue> ManufacturerValues;  // ascending byte order of the names
  int64_t ObservedFrames = 0;
  int32_t UniqueCANIDs = 0;
};

// The fixed texts a brand's snapshot starts from, and the platform text that
// replaces the starting one after the first successful decode call.
struct StartingTexts {
  std::string Brand;  // one of the Brand texts above
  std::string Model;
  std::string Platform;
  std::string DataSource;
  std::string Methodology;
  std::string LivePlatform;
  bool PassiveOnly = false;
};

}  // namespace twk::multibrand
