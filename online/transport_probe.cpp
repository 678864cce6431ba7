/*
 * Listens to a vehicle's CAN bus for a limited time and turns what it heard into one probe result,
 * also available as JSON. Frames go through a fingerprint, which settles the platform, and through
 * the decoder, and both work on session state shared with other code. That state is therefore
 * reset before listening and captured as a snapshot only afterwards. The result joins the snapshot
 * with the transport's own description and the frame counts. A silent bus is a result with a
 * message, while a failure to open or read is an error. The commander interface has a probe of its
 * own and skips all this.
 */
#include "online/transport_probe.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>

#include "link/no_frame.h"
#include "online/commander_probe.h"
#include "online/online_messages.h"
#include "online/online_report_run.h"
#include "online/online_transport.h"
#include "online/tesla_fingerprint.h"
#include "report/bol_references.h"
#include "report/report_live_capture.h"
#include "report/report_snapshot.h"
#include "tesla/tesla_state.h"

namespace twk {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kProbeReadFor = std::chrono::seconds(12);
// Counts only from the last frame received: a bus that never sends one is listened to for the full
// twelve seconds.
constexpr auto kProbeSilence = std::chrono::seconds(2);
// Complete data ends the listening only after this time, counted from its start and not from the
// first frame.
constexpr auto kProbeReadyAfter = std::chrono::seconds(7);
// The time limits are looked at only between reads, so this wait has to stay short against them.
constexpr uint32_t kProbeReadTimeoutMs = 140;

// The probe captures without side effects: remembered references are read, never written.
BatteryReportSnapshot captureReadOnly() {
  BOLFileStore file(batterySOHReferencePath());
  ReadOnlyBOLStore readOnly(file);
  return captureBatteryReportSnapshot(readOnly);
}

}  // namespace

// 0x7FF is the highest 11-bit identifier. A standard 0x132 gives "0x132", an extended one
// "0x00000132"; a higher number gets eight digits even without the extended flag.
std::string onlineProbeIDLabel(uint32_t id, bool extended) {
  return extended || id > 0x7FF ? fmt::format("0x{:08X}", id) : fmt::format("0x{:03X}", id);
}

// The full energy now as a percentage of that at the beginning of life: 72 of 80 gives 90. Outside
// 40 to 110 the value is refused and soh stays 0.
bool onlineEnergySOH(const BatteryReportSnapshot& s, double& soh) {
  soh = 0;
  if (!s.HaveBeginningOfLife || !s.HaveNominalFull || s.BeginningOfLife <= 1) return false;
  // Multiplying first matters: 88 * 100 / 80 is exactly 110 and passes, while 88 / 80 * 100 comes
  // out slightly above and would be refused.
  const double v = s.NominalFull * 100 / s.BeginningOfLife;  // exact on the bounds
  if (v < 40 || v > 110) return false;
  soh = v;
  return true;
}

Result<onlineTransportProbeResult> executeOnlineTransportProbe(std::string_view interface,
                                                               std::string_view readSessionID) {
  if (normalizeOnlineTransportPreference(interface) == "commander") return executeOnlineCommanderProbe(readSessionID);

  resetOnlineTeslaSession();
  auto [transport, openErr] = openOnlineTransport(interface, 0, "probe");
  if (openErr) return {{}, openErr};
  // Closes the transport on every return from here on, the read error included. Declared after the
  // transport, it is destroyed before it.
  struct CloseOnExit {
    onlineCANTransport& t;
    ~CloseOnExit() { (void)t.Close(); }
  } closeOnExit{*transport};

  const auto start = SteadyClock::now();
  const auto deadline = start + kProbeReadFor;
  // The flag is part of the key: a standard and an extended frame with the same number count as
  // two.
  std::set<std::pair<uint32_t, bool>> ids;
  onlineTeslaFingerprint fingerprint = newOnlineTeslaFingerprint();
  int64_t frames = 0;
  std::optional<SteadyClock::time_point> lastFrame;
  while (SteadyClock::now() < deadline) {
    auto [frame, err] = transport->ReadFrame(kProbeReadTimeoutMs);
    if (err.is(errNoFrame)) {
      if (lastFrame && SteadyClock::now() - *lastFrame > kProbeSilence) break;
      continue;
    }
    if (err) return {{}, err};
    lastFrame = SteadyClock::now();
    ids.insert({frame.ID, frame.Extended});
    fingerprint.Observe(frame);
    // Done before decoding, so the frame that settles the platform is already decoded with it
    // known.
    if (currentTeslaPlatform().empty()) applyOnlineTeslaFingerprint(&fingerprint);
    decodeOnlineTeslaFrame(frame);
    ++frames;
    if (onlineTeslaSnapshotReady() && SteadyClock::now() - start > kProbeReadyAfter) break;
  }

  // Once more with all frames seen, and before the capture, which reads the state this sets.
  applyOnlineTeslaFingerprint(&fingerprint);
  BatteryReportSnapshot snap = captureReadOnly();
  snap.Interface = transport->Name();
  snap.DataSource = transport->DataSource();

  onlineTransportProbeResult r;
  r.HaveEnergySOH = onlineEnergySOH(snap, r.EnergySOH);
  for (const auto& [id, extended] : ids) r.SeenIDs.push_back(onlineProbeIDLabel(id, extended));
  // The set is in numeric order, the labels are sorted as text: "0x00000132" comes before "0x132".
  std::sort(r.SeenIDs.begin(), r.SeenIDs.end());
  const auto [busProfile, deviceName] = onlineTransportMetadata(*transport);
  const int unique = static_cast<int>(ids.size());
  const bool gate = onlineSnapshotHasMinimumData(snap);
  // The first cause that applies gives the message; with enough data it stays empty.
  if (frames == 0) {
    r.Message = onlineNoCANFramesMessage(0, transport->Name(), busProfile);
  } else if (snap.Platform.empty()) {
    r.Message = onlinePlatformDiagnosticMessage(0, static_cast<int>(frames), unique, busProfile, r.SeenIDs);
  } else if (!gate) {
    r.Message = onlineBMSDataDiagnosticMessage(0, static_cast<int>(frames), unique, snap.Platform, r.SeenIDs);
  }
  // Means only that frames were heard: 500 frames of an unknown platform give OK together with the
  // platform message.
  r.OK = frames > 0;
  r.DecoderReady = gate;
  r.Frames = frames;
  r.UniqueIDs = unique;
  r.Interface = transport->Name();
  r.DataSource = transport->DataSource();
  r.BusProfile = busProfile;
  r.DeviceName = deviceName;
  r.VIN = snap.VIN;
  r.Platform = snap.Platform;
  r.Vehicle = snap.Vehicle;
  r.SOC = snap.SOC;
  r.HaveSOC = snap.HaveSOC;
  r.PackVoltage = snap.PackVoltage;
  r.PackCurrent = snap.PackCurrent;
  r.HavePackVoltage = snap.HavePackVoltage;
  r.NominalFull = snap.NominalFull;
  r.BeginningOfLife = snap.BeginningOfLife;
  r.ValidGroups = snap.ValidGroupCount;
  r.DeltaMV = snap.DeltaV * 1000;
  r.MinGroup = snap.MinGroup;
  r.MaxGroup = snap.MaxGroup;
  r.MinGroupV = snap.MinGroupV;
  r.MaxGroupV = snap.MaxGroupV;
  r.OdometerKM = snap.OdometerKM;
  r.HaveOdometer = snap.HaveOdometer;
  r.DurationMS = std::chrono::duration_cast<milliseconds>(SteadyClock::now() - start).count();
  r.CreatedAt = now();
  r.ReportCapable = true;
  return {std::move(r), {}};
}

Result<std::string> executeOnlineTransportProbeJSON(const std::string& interface, const std::string& readSessionID) {
  auto [r, err] = executeOnlineTransportProbe(interface, readSessionID);
  // On failure the text is still that of an empty result, so callers have to look at the error
  // first.
  return {onlineTransportProbeResultJSON(r), err};
}

}  // namespace twk
