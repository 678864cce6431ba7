#pragma once
// The native service procedure session: one record for the process, and the
// one rule that keeps a procedure and the vehicle runtime's own requests off
// the bus at the same time.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/sync.h"

namespace twk {

// Where the session store stood at a procedure's start.
struct FrameStoreMark {
  uint64_t clears = 0;
  uint64_t entered = 0;
};

struct ProcedureSession {
  std::mutex mu;  // guards the fields below
  bool active = false;
  std::string key;
  std::string title;
  std::string platform;
  TimePoint startedAt{};
  FrameStoreMark storedAtStart;
  bool stepsSent = false;  // the run sent its last frame or request
  StopSignal ended;        // closed when the session ends
};

extern ProcedureSession procedureSession;

// The one rule: true while a procedure runs. Brand readers ask it before
// every start and every write; a procedure starts only while no reader runs.
bool serviceProcedureActive();
bool nativeProcedureStillActive(std::string_view key);

// The reader of the vehicle runtime that still runs (empty when none): a
// brand reader, the Renault Zoe identification or the automatic brand detection.
std::string runningVehicleRequester();

enum class ProcedureBegin { Started, AlreadyActive, RequesterRunning };
// Under the session lock: refuses while a session is active or a requester
// runs, else makes the session active.
ProcedureBegin beginProcedureSession(std::string key, std::string title, std::string platform, TimePoint startedAt,
                                     FrameStoreMark mark);

// The values of the session that ended.
struct EndedProcedure {
  std::string title, platform;
  TimePoint startedAt{};
  FrameStoreMark storedAtStart;
  bool stepsSent = false;
};
// Under the session lock: empties an active session; none when it was idle.
std::optional<EndedProcedure> endProcedureSession();

// The run of key: marks its steps as all sent.
void markProcedureStepsSent(std::string_view key);
// A pause of the run of key; false when the session ended meanwhile.
bool procedurePause(std::string_view key, std::chrono::milliseconds d);

}  // namespace twk
