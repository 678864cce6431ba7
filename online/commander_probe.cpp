/*
 * Runs one call of the connection test: it resumes the stored read session, listens to the device
 * until a deadline and reports what the session holds so far. An expired session ends the call at
 * once, and a completed one is answered from its stored frames without opening the device.
 * Otherwise an outer loop opens the transport and an inner loop reads frames into the accumulator,
 * decoding and saving at intervals. Errors and long silence lead back to the outer loop, while a
 * complete decode or a changed VIN ends the call early. Whatever was gathered is saved before a
 * partial result is returned, so the next call can go on from there.
 */
#include "online/commander_probe.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "common/hex.h"
#include "common/text.h"
#include "common/time_difference.h"
#include "link/no_frame.h"
#include "online/commander_protocol.h"
#include "online/commander_transport.h"
#include "online/technical_log.h"

namespace twk {
namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::duration_cast;
using std::chrono::milliseconds;

// This text is returned as an error before anything is read; the next one goes into a result that
// still carries the session's data.
constexpr const char* kExpiredAtStart =
    "Sesja odczytu Commandera wygasła. Kliknij „Przygotuj test online”, aby rozpocząć nową sesję.";
constexpr const char* kExpiredInResult =
    "Sesja odczytu Commandera wygasła. Kliknij „Przygotuj test online”, aby rozpocząć nową, czystą sesję.";
constexpr const char* kNoFrames = "Nie odebrano ramek CAN z Enhance Commandera";

// Both flags are needed: this decides when reading stops and the session is marked completed.
bool complete(const commanderdecoder::DecodeResult& r) { return r.Ready && r.HaveGroups; }

std::string upperHex(std::span<const uint8_t> data) {
  std::string s;
  // Two digits for each byte, so 5 becomes "05"; commanderFrameBytes reads the text back in such
  // pairs.
  for (uint8_t b : data) s += fmt::format("{:02X}", b);
  return s;
}

// Waits on the probe's own task; nothing else runs in the worker meanwhile.
void pause(milliseconds d) { std::this_thread::sleep_for(d); }

}  // namespace

// Builds the report from the whole session, not just this call. The record should have been
// decoded first, since that compacts its list and FrozenFrames is the length of that list.
// framesBefore is the session's total before the call began.
onlineTransportProbeResult commanderResultFromAccumulator(const commanderAccumulator& acc,
                                                          const commanderdecoder::DecodeResult& r,
                                                          int64_t framesBefore, TimePoint t) {
  onlineTransportProbeResult p;
  // The total covers earlier calls too, so this can be true although the present call heard
  // nothing.
  p.OK = p.CommanderConnected = acc.TotalFrames > 0;
  p.DecoderReady = complete(r);
  p.DecoderBus = r.Bus;
  p.DecoderFrames = r.Frames;
  p.Frames = acc.TotalFrames;
  p.UniqueIDs = static_cast<int>(acc.SeenIDs.size());
  p.SeenIDs = acc.SeenIDs;
  p.Interface = p.DeviceName = std::string(kOnlineCommanderTransportName);
  p.DataSource = "Tarnwick Vodavarad / Enhance Zariridaz";
  p.BusProfile = "Wi-Fi S3XY_OBD";
  p.VIN = r.VIN;
  // The family is reported only once a bus is known and at least one of these values was decoded;
  // until then platform and vehicle stay unset.
  if (r.Bus >= 0 && (!r.VIN.empty() || r.HavePack || r.HaveSOC || r.GroupMuxCount > 0)) {
    p.Platform = r.Family;
    p.Vehicle = r.Family == "S/X Legacy" ? "Tesla S/X Legacy" : r.Family == "3Y/Palladium" ? "Tesla 3/Y/Palladium" : "Tesla";
  }
  p.SOC = r.SOC;
  p.HaveSOC = r.HaveSOC;
  p.PackVoltage = r.PackVoltage;
  p.PackCurrent = r.PackCurrent;
  p.HavePackVoltage = r.HavePack;
  p.NominalFull = r.NominalFull;
  p.BeginningOfLife = r.BeginningOfLife;
  p.EnergySOH = r.EnergySOH;
  p.HaveEnergySOH = r.HaveEnergySOH;
  p.ValidGroups = r.ValidGroups;
  p.GroupMuxCount = r.GroupMuxCount;
  p.GroupVoltages = r.GroupVoltages;
  p.DeltaMV = r.DeltaMV;
  p.MinGroup = r.MinGroup;
  p.MaxGroup = r.MaxGroup;
  p.MinGroupV = r.MinGroupV;
  p.MaxGroupV = r.MaxGroupV;
  p.OdometerKM = r.OdometerKM;
  p.HaveOdometer = r.HaveOdometer;
  p.MissingForReport = r.Missing;
  // The start was read from a file: in milliseconds the difference cannot overflow.
  const int64_t age = duration_cast<milliseconds>(timeBetween(acc.StartedAt, t)).count();
  // Both fields hold the session's age, so after several calls the duration is longer than the
  // last call took.
  p.DurationMS = p.SessionAgeMS = age;
  p.CreatedAt = t;
  p.ReadSessionID = acc.SessionID;
  // At an age of 150000 ms 30000 remain; at 200000 the result is held at 0. A completed session
  // can show 0 here and still not be expired.
  const int64_t left = 180'000 - age;
  p.SessionExpiresMS = left > 0 ? left : 0;
  p.SessionExpired = commanderAccumulatorExpired(&acc, t);
  p.Reconnects = acc.Reconnects;
  p.Accumulated = framesBefore > 0;
  p.FrozenFrames = static_cast<int>(acc.Frames.size());
  const CommanderPartialProgress progress = commanderPartialProgress(&acc, r);
  p.PartialMuxCount = progress.coverage;
  p.PartialGroupCount = progress.estimatedGroups;
  // Expiry is tested first, so an open session that runs out during the call says so even though
  // its frames are in the result.
  if (p.SessionExpired) {
    p.Message = kExpiredInResult;
  } else if (complete(r)) {
    p.Message = fmt::format("Zariridaz CAN aktywny. Rodzina {}, pełny snapshot BMS: bus CAN{}, {} grup, delta {:.1f} mV.",
                            r.Family, r.Bus, r.ValidGroups, r.DeltaMV);
  } else if (acc.TotalFrames > 0) {
    p.Message = fmt::format(
        "Odczyt częściowy został zachowany. Odebrano łącznie {} ramek, reconnectów: {}, pokrycie mux: {}, szacowane "
        "grupy: {}. Brakuje: {}.",
        acc.TotalFrames, acc.Reconnects, progress.coverage, progress.estimatedGroups,
        r.Missing.empty() ? std::string("brak kompletnego snapshotu BMS") : joinTexts(r.Missing, "; "));
  } else {
    p.Message = "Nie odebrano ramek CAN z Enhance Commandera. Sprawdź połączenie Windows z Wi-Fi S3XY_OBD.";
  }
  return p;
}

Result<onlineTransportProbeResult> executeOnlineCommanderProbe(std::string_view readSessionID) {
  return executeOnlineCommanderProbe(readSessionID, commanderAccumulatorPath(), CommanderProbeTimes{});
}

Result<onlineTransportProbeResult> executeOnlineCommanderProbe(std::string_view readSessionID,
                                                               const std::filesystem::path& file,
                                                               const CommanderProbeTimes& times) {
  // Named members, not a structured binding: the lambdas below capture them.
  auto loaded = loadCommanderAccumulator(readSessionID, file);
  commanderAccumulator& acc = loaded.first;
  const bool persistent = loaded.second;
  const int64_t framesBefore = acc.TotalFrames;
  const auto id = fromOutside(acc.SessionID);
  // Does nothing for an empty identifier, as the load then cleared the persistent flag; such a
  // session lives for this call alone.
  auto save = [&] { saveCommanderAccumulator(&acc, persistent, file); };

  // Returns without saving, because a save would renew LastActivity and could revive an idle
  // session.
  if (commanderAccumulatorExpired(&acc)) return {{}, Error(kExpiredAtStart)};
  if (acc.Completed) {
    const commanderdecoder::DecodeResult r = commanderAccumulatorDecode(&acc);
    onlineTechnicalLog("Zariridaz accumulator cache hit session={} frames={} groups={} ready={}", id, acc.TotalFrames,
                       r.ValidGroups, complete(r));
    return {commanderResultFromAccumulator(acc, r, framesBefore), {}};
  }

  // The session's time line is wall-clock (it spans processes); the call's is steady.
  const auto callStart = SteadyClock::now();
  // A start read from the file as later than now leaves the whole session, no more.
  const milliseconds sessionLeft =
      std::clamp(times.sessionLimit - duration_cast<milliseconds>(timeBetween(acc.StartedAt, now())),
                 milliseconds::zero(), times.sessionLimit);
  // The nearer limit wins. A session started 150 s ago has 30 s left and ends there; one started
  // 20 s ago has 160 s left, so the 85 s of the call apply.
  const auto deadline = callStart + std::min<SteadyClock::duration>(times.callLimit, sessionLeft);
  const TimePoint callStartWall = now();
  // Being already due, the first decode comes with the first frames rather than after a full
  // interval.
  auto nextDecode = callStart;
  auto lastSave = callStart;
  int64_t callFrames = 0;
  Error lastError;
  commanderdecoder::DecodeResult result;

  // Reconnects is stored with the session, so the limit covers all its calls together. Once it is
  // reached, the loop is skipped and the stored frames are still decoded and reported below.
  while (SteadyClock::now() < deadline && acc.Reconnects < times.maxReconnects) {
    auto [transport, openErr] = openOnlineCommanderTransport("probe-" + acc.SessionID);
    if (openErr) {
      // A failed open uses up one reconnect like a lost connection, which bounds the retries.
      ++acc.Reconnects;
      save();
      pause(times.openRetry);
      lastError = openErr;
      continue;
    }
    const auto connectedAt = SteadyClock::now();
    // Empty for each new connection, so silence is measured from the connect until a first frame
    // arrives.
    std::optional<SteadyClock::time_point> lastFrame;
    onlineTechnicalLog("Zariridaz accumulator connected session={} reconnects={} frozen={}", id, acc.Reconnects,
                       static_cast<int64_t>(acc.Frames.size()));
    bool reconnect = false;
    while (SteadyClock::now() < deadline) {
      auto [q, err] = transport->ReadFrameWithBus(times.readTimeoutMs);
      // A read that times out is normal on a quiet bus and does not end the connection until the
      // silence limit has passed.
      if (err.is(errNoFrame)) {
        if (SteadyClock::now() - lastFrame.value_or(connectedAt) > times.silence) {
          lastError = Error("Zariridaz CAN silence; reconnecting UDP");
          reconnect = true;
          break;
        }
        continue;
      }
      if (err) {
        lastError = err;
        reconnect = true;
        break;
      }
      lastFrame = SteadyClock::now();
      // Done before the filter, so the list of seen identifiers also shows those that are not
      // stored.
      mergeCommanderSeen(acc, q.bus, q.frame.ID);
      if (q.bus >= 0 && q.bus <= 3 && isOnlineCommanderDecoderID(q.frame.ID)) {
        // The append raises TotalFrames itself; the other branch has to do it by hand, so that
        // each frame counts once.
        appendCommanderAccumulatorFrame(acc, duration_cast<milliseconds>(now() - callStartWall).count(), q.bus,
                                        fmt::format("0x{:03X}", q.frame.ID), static_cast<int>(q.frame.Data.size()),
                                        upperHex(q.frame.Data.span()));
      } else {
        ++acc.TotalFrames;
        acc.LastFrameAt = now();
      }
      // Decoding compacts the list and looks at all of it, so it runs at intervals and not for
      // every frame.
      if (SteadyClock::now() > nextDecode) {
        result = commanderAccumulatorDecode(&acc);
        if (!result.VIN.empty()) {
          if (acc.VIN.empty()) {
            acc.VIN = result.VIN;
          } else if (acc.VIN != result.VIN) {
            const std::string before = acc.VIN;
            // The return below skips saving on purpose: a save would write the removed file again,
            // with frames of both vehicles in it.
            clearCommanderAccumulator(file);
            (void)transport->Close();
            return {{},
                    Error(fmt::format("Wykryto zmianę VIN w aktywnej sesji ({} → {}). Rozpocznij nowy test online, aby "
                                      "uniknąć połączenia danych dwóch pojazdów.",
                                      before, result.VIN))};
          }
        }
        if (complete(result)) {
          // Set before the save, so that later calls find the completed record and take the short
          // way above.
          acc.Completed = true;
          save();
          (void)transport->Close();
          onlineTechnicalLog("Zariridaz accumulator complete session={} frames={} frozen={} reconnects={} groups={}", id,
                             acc.TotalFrames, static_cast<int64_t>(acc.Frames.size()), acc.Reconnects,
                             result.ValidGroups);
          return {commanderResultFromAccumulator(acc, result, framesBefore), {}};
        }
        nextDecode = SteadyClock::now() + times.decodeEvery;
      }
      // Reached only after a frame was read. If the process ends abruptly, the file lacks only
      // what came since the last save.
      if (SteadyClock::now() - lastSave > times.saveEvery) {
        save();
        lastSave = SteadyClock::now();
      }
      ++callFrames;
    }
    (void)transport->Close();
    // Past the deadline no further connection is made, so none is counted and the loop ends.
    if (reconnect && SteadyClock::now() < deadline) {
      ++acc.Reconnects;
      save();
      pause(times.reconnectPause);
      continue;
    }
    break;
  }

  // Frames may have arrived since the last timed decode, and a call without any frames has not
  // decoded at all.
  result = commanderAccumulatorDecode(&acc);
  if (!result.VIN.empty() && acc.VIN.empty()) acc.VIN = result.VIN;
  // Saved even without new frames, which renews LastActivity and keeps the session open for the
  // next call.
  save();
  onlineTechnicalLog(
      "Zariridaz accumulator partial session={} call_frames={} total_frames={} frozen={} reconnects={} mux={} "
      "groups={} ready={} last_error={}",
      id, callFrames, acc.TotalFrames, static_cast<int64_t>(acc.Frames.size()), acc.Reconnects, result.GroupMuxCount,
      result.ValidGroups, complete(result), lastError);
  // An error is returned only when the whole session has heard nothing; the last transport error
  // is preferred, as it says more than the general text.
  if (acc.TotalFrames == 0) return {{}, lastError ? lastError : Error(kNoFrames)};
  return {commanderResultFromAccumulator(acc, result, framesBefore), {}};
}

}  // namespace twk
