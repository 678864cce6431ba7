/*
 * Keeps the process's single procedure record and changes it under its mutex, so that starting,
 * ending and marking cannot interleave. A start puts in the values and a fresh stop signal; the
 * end copies the values out, empties the record and closes the signal, which wakes a paused run. A
 * run names itself by key, so its marks and pauses do nothing once the record is idle or holds
 * another key.
 */
#include "vehicle/procedure_session.h"

#include "services/brand_auto_detection.h"
#include "vehicle/brand_reader.h"
#include "vehicle/brand_readers.h"
#include "vehicle/renault_readers.h"
#include "vehicle/zoe_identification.h"

namespace twk {

ProcedureSession procedureSession;

bool serviceProcedureActive() {
  std::lock_guard lock(procedureSession.mu);
  return procedureSession.active;
}

bool nativeProcedureStillActive(std::string_view key) {
  std::lock_guard lock(procedureSession.mu);
  return procedureSession.active && procedureSession.key == key;
}

std::string runningVehicleRequester() {
  if (brandAutoDetection.running.load() != 0) return "automatic brand detection";
  const std::pair<const char*, BrandReader*> readers[] = {
      {"Renault Zoe identification", &zoeIdentificationReader()},
      {"Renault Zoe LBC", &renaultZoeLBCReader()},
      {"Nissan Leaf LBC", &nissanLeafReader()},
      {"Kia EV6", &kiaEV6Reader()},
      {"Porsche Taycan", &porscheTaycanReader()},
      {"Volkswagen MEB", &volkswagenMEBReader()},
      {"BMW i3", &bmwI3Reader()},
  };
  for (const auto& [name, reader] : readers) {
    if (reader->running()) return name;
  }
  return "";
}

ProcedureBegin beginProcedureSession(std::string key, std::string title, std::string platform, TimePoint startedAt,
                                     FrameStoreMark mark) {
  // The lock is held across the requester check: a reader asking serviceProcedureActive()
  // meanwhile waits, then sees the session active. The mutex is not recursive, so nothing called
  // under it may ask that function.
  std::lock_guard lock(procedureSession.mu);
  if (procedureSession.active) return ProcedureBegin::AlreadyActive;
  // A reader that starts after this check finds the session active and writes nothing.
  if (!runningVehicleRequester().empty()) return ProcedureBegin::RequesterRunning;
  procedureSession.active = true;
  procedureSession.key = std::move(key);
  procedureSession.title = std::move(title);
  procedureSession.platform = std::move(platform);
  procedureSession.startedAt = startedAt;
  procedureSession.storedAtStart = mark;
  procedureSession.stepsSent = false;
  // The former signal stays closed after an end; reusing it would cut the new run's pauses short.
  procedureSession.ended = StopSignal();
  return ProcedureBegin::Started;
}

std::optional<EndedProcedure> endProcedureSession() {
  std::lock_guard lock(procedureSession.mu);
  if (!procedureSession.active) return std::nullopt;
  EndedProcedure e{procedureSession.title, procedureSession.platform, procedureSession.startedAt,
                   procedureSession.storedAtStart, procedureSession.stepsSent};
  procedureSession.active = false;
  procedureSession.key.clear();
  procedureSession.title.clear();
  procedureSession.platform.clear();
  procedureSession.storedAtStart = {};
  procedureSession.stepsSent = false;
  procedureSession.ended.close();
  return e;
}

void markProcedureStepsSent(std::string_view key) {
  std::lock_guard lock(procedureSession.mu);
  if (procedureSession.active && procedureSession.key == key) procedureSession.stepsSent = true;
}

bool procedurePause(std::string_view key, std::chrono::milliseconds d) {
  // Waits on a copy taken under the lock, with the lock released, so that endProcedureSession()
  // can get in and close the signal. The copy has to share its state with the original for that to
  // work.
  StopSignal ended;
  {
    std::lock_guard lock(procedureSession.mu);
    if (!procedureSession.active || procedureSession.key != key) return false;
    ended = procedureSession.ended;
  }
  return !ended.waitFor(d);
}

}  // namespace twk
