#pragma once
// The frame record of the Wi-Fi OBD device as the read session stores it, and
// the battery summary the decoders make of a list of them.
#include <cstdint>
#include <string>
#include <vector>

namespace twk::commanderdecoder {

struct Frame {
  int64_t TMS = 0;   // "t_ms": milliseconds on the caller's time line
  int Bus = 0;       // "bus": bus number reported by the device
  std::string ID;    // "id": hexadecimal, with or without "0x"
  int DLC = 0;       // "dlc": as recorded; the decoders do not use it
  std::string Data;  // "data": two hexadecimal digits per byte
};

// A value is meaningful only where its presence flag is true; it stays 0 otherwise.
struct DecodeResult {
  std::string VIN;
  std::string Family;  // "3Y/Palladium", "S/X Legacy", or empty
  int Bus = -1;
  int Frames = 0;
  double SOC = 0, SOCMin = 0, SOCMax = 0, SOCAverage = 0;
  bool HaveSOC = false;
  double PackVoltage = 0, PackCurrent = 0, PackPowerKW = 0;
  bool HavePack = false;
  double NominalFull = 0, NominalRemain = 0, ExpectedRemain = 0, IdealRemain = 0, EnergyBuffer = 0,
         EnergyToCharge = 0;
  bool HaveEnergy = false;
  double BeginningOfLife = 0;
  bool HaveBeginningOfLife = false;
  double EnergySOH = 0;
  bool HaveEnergySOH = false;
  int ValidGroups = 0;
  int GroupMuxCount = 0;
  int64_t GroupCycleMS = 0;
  double MinGroupV = 0, MaxGroupV = 0, DeltaMV = 0;
  int MinGroup = 0, MaxGroup = 0;
  std::vector<double> GroupVoltages;
  bool HaveGroups = false;
  double MinTemperature = 0, MaxTemperature = 0;
  bool HaveTemps = false;
  double PackMass = 0;
  bool HavePackMass = false;
  double OdometerKM = 0;
  bool HaveOdometer = false;
  double Isolation = 0;
  bool HaveIsolation = false;
  int ContactorState = 0;
  bool HaveContactor = false;
  double MaxChargeA = 0, MaxDischargeA = 0;
  bool HaveLimits = false;
  bool Ready = false;
  std::vector<std::string> Missing;
  std::vector<std::string> Notes;
};

}  // namespace twk::commanderdecoder
