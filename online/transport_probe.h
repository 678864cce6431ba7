#pragma once
// The connection test of the "/probe" route: what the listener's link reads
// and whether it would make a report. Over J2534 a short passive read with the
// report run's decoders; over the Wi-Fi OBD device the accumulating probe.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/error.h"

namespace twk {

struct BatteryReportSnapshot;

struct onlineTransportProbeResult {
  bool OK = false;
  std::string Message;
  bool CommanderConnected = false;
  bool DecoderReady = false;
  int DecoderBus = 0;
  int DecoderFrames = 0;
  int64_t Frames = 0;
  int UniqueIDs = 0;
  std::vector<std::string> SeenIDs;
  std::string Interface;
  std::string DataSource;
  std::string BusProfile;
  std::string DeviceName;
  std::string VIN;
  std::string Platform;
  std::string Vehicle;
  double SOC = 0;
  bool HaveSOC = false;
  double PackVoltage = 0;
  double PackCurrent = 0;
  bool HavePackVoltage = false;
  double NominalFull = 0;
  double BeginningOfLife = 0;
  double EnergySOH = 0;
  bool HaveEnergySOH = false;
  int ValidGroups = 0;
  int GroupMuxCount = 0;
  std::vector<double> GroupVoltages;
  double DeltaMV = 0;
  int MinGroup = 0;
  int MaxGroup = 0;
  double MinGroupV = 0;
  double MaxGroupV = 0;
  double OdometerKM = 0;
  bool HaveOdometer = false;
  std::vector<std::string> MissingForReport;
  int64_t DurationMS = 0;
  TimePoint CreatedAt{};
  bool ReportCapable = false;
  std::string ReadSessionID;
  int64_t SessionAgeMS = 0;
  int64_t SessionExpiresMS = 0;
  bool SessionExpired = false;
  int64_t Reconnects = 0;
  bool Accumulated = false;
  int FrozenFrames = 0;
  int PartialGroupCount = 0;
  int PartialMuxCount = 0;
};

// The probe of one probe worker: the interface ("j2534", "commander", ...) and
// the read-session identifier of the request. On an error the result is empty.
Result<onlineTransportProbeResult> executeOnlineTransportProbe(std::string_view interface,
                                                               std::string_view readSessionID);

// The result as the reply body and the worker envelope carry it (compact JSON,
// fields in order, the keys of zero values left out where the record says so).
std::string onlineTransportProbeResultJSON(const onlineTransportProbeResult& r);
// And back: keys matched without regard to case, unknown keys ignored.
Result<onlineTransportProbeResult> decodeOnlineTransportProbeResult(std::string_view json);

// "0x%03X" for 11-bit identifiers, "0x%08X" for 29-bit ones.
std::string onlineProbeIDLabel(uint32_t id, bool extended);

// NominalFull / BeginningOfLife in percent when both are known, the reference is
// above 1 kWh and the value lies in 40..110; false otherwise.
bool onlineEnergySOH(const BatteryReportSnapshot& s, double& soh);

}  // namespace twk
