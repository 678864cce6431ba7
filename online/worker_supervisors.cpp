/*
 * Runs a report or a probe in a separate worker process and turns whatever happens to it into a
 * result or an error text. Both run functions take the same path: fetch the launch settings,
 * resolve the program, encode the request as the worker's input, run it under a deadline while
 * forwarding its log, then judge the outcome. The process's own failure is judged first, then an
 * unreadable envelope, then an error the envelope carries. Details go to the technical log, while
 * the caller gets a short text. The only shared state here is the test override, guarded by
 * launchMu.
 */
#include "online/worker_supervisors.h"

#include <mutex>
#include <optional>

#include "common/errorf.h"
#include "common/text.h"
#include "online/commander_accumulator.h"
#include "online/log_forwarding.h"
#include "online/online_messages.h"
#include "online/online_report_run.h"
#include "online/online_transport.h"
#include "online/technical_log.h"
#include "platform/process.h"
#include "platform/worker_process.h"

namespace twk {
namespace {

std::mutex launchMu;
std::optional<OnlineWorkerLaunch> launchForTests;  // guarded by launchMu

#ifdef TWK_TEST_HOOKS
// Without the variable, or when std::stoll throws on its text, the limit keeps its value, since
// the assignment is never reached.
void limitFromEnvironment(const char* name, std::chrono::milliseconds& limit) {
  const auto v = platform::environmentVariable(name);
  if (!v) return;
  try {
    limit = std::chrono::milliseconds(std::stoll(*v));
  } catch (...) {
  }
}
#endif

// Meant for a run already known to have failed; a clean one would read "exit status 0". Start
// failure is tested first because the other two fields describe a process that ran.
std::string waitErrorText(const platform::WorkerOutcome& o, std::chrono::milliseconds limit) {
  if (!o.started) return o.startError;
  if (o.timedOut) return fmt::format("deadline of {} ms passed", limit.count());
  return fmt::format("exit status {}", o.exitCode);
}

Result<std::filesystem::path> workerProgram(const OnlineWorkerLaunch& launch) {
  std::filesystem::path exe = launch.program.empty() ? platform::executablePath() : launch.program;
  // A relative path is refused, so the program started cannot depend on the current directory.
  if (exe.empty() || !exe.is_absolute()) return {{}, Error("the running program's path is unknown")};
  return {exe, {}};
}

}  // namespace

// A test override is returned whole, and the environment limits are then not consulted. The result
// is a copy, so a job keeps its limits even if the override changes while it runs.
OnlineWorkerLaunch onlineWorkerLaunch() {
  {
    std::lock_guard lock(launchMu);
    if (launchForTests) return *launchForTests;
  }
  OnlineWorkerLaunch launch;
#ifdef TWK_TEST_HOOKS
  limitFromEnvironment("TWK_TEST_ONLINE_RUN_LIMIT_MS", launch.runLimit);
  limitFromEnvironment("TWK_TEST_ONLINE_PROBE_LIMIT_MS", launch.probeLimit);
  // One variable sets both probe limits, so a test need not know which interface is chosen.
  limitFromEnvironment("TWK_TEST_ONLINE_PROBE_LIMIT_MS", launch.commanderProbeLimit);
#endif
  return launch;
}

void setOnlineWorkerLaunchForTests(OnlineWorkerLaunch launch) {
  std::lock_guard lock(launchMu);
  launchForTests = std::move(launch);
}

Result<OnlineRunResult> runOnlineWorkerProcess(const OnlineRunRequest& req) {
  const OnlineWorkerLaunch launch = onlineWorkerLaunch();
  auto [exe, exeErr] = workerProgram(launch);
  if (exeErr) return {{}, errorf("worker executable: {}", wrap(exeErr))};
  platform::WorkerRun run;
  run.program = exe;
  run.arguments = {"--online-worker"};
  run.input = encodeOnlineRunRequest(req);
  run.deadline = launch.runLimit;
  // A worker that was killed or crashed left its report files behind. They go
  // once nothing of its job can hold them, and while its id names it alone.
  run.whenEnded = [](const platform::ProcessIdentity& worker) { removeOnlineRunFoldersOf(worker); };
  // The worker's log lines are written here, scrubbed of every token this process knows.
  WorkerLogStream lines(onlineConnectorDir());
  // The callback refers to a local, which is sound because run and lines both live only in this
  // call.
  run.onLog = [&lines](std::string_view piece) { lines.take(piece); };
  onlineTechnicalLog("session {}: supervisor starting diagnostic worker", fromOutside(req.sessionID));
  const platform::WorkerOutcome o = platform::runWorkerProcess(run);
  // Finished before the outcome is judged, so every return below leaves the stream closed.
  lines.finish();
  const std::string& otherOutput = o.error;
  // Output is not parsed unless the worker started, ended in time and exited with 0; even a
  // complete envelope from a failed worker is ignored.
  if (!o.started || o.timedOut || o.exitCode != 0) {
    onlineTechnicalLog("session {}: WORKER EXIT err={} stage={} stderr={}", fromOutside(req.sessionID),
                       fromOutside(waitErrorText(o, launch.runLimit)), fromOutside(readOnlineLastStage()),
                       fromOutside(trimSpace(otherOutput)));
    return {{}, Error(onlineMsg(req.language, "worker_crash"))};
  }
  auto [envelope, parseErr] = parseOnlineWorkerEnvelope(o.output);
  if (parseErr) {
    onlineTechnicalLog("session {}: invalid worker response: {} raw={}", fromOutside(req.sessionID), parseErr,
                       fromOutside(o.output));
    return {{}, Error("TWK VUZI worker returned an invalid response")};
  }
  // A worker can end with status 0 and still report a failure of its own; that text reaches the
  // caller unchanged.
  if (!envelope.error.empty()) return {{}, Error(envelope.error)};
  return {std::move(envelope.result), {}};
}

// Same course as the report run, but without a whenEnded step, and with the result passed on as
// JSON text that is not decoded here.
Result<std::string> runOnlineProbeWorkerProcess(const std::string& interface, const std::string& readSessionID) {
  const OnlineWorkerLaunch launch = onlineWorkerLaunch();
  auto [exe, exeErr] = workerProgram(launch);
  if (exeErr) return {{}, errorf("probe worker executable: {}", wrap(exeErr))};
  // The preference is normalised only to choose the limit: by default 100 seconds for "commander"
  // and 32 for the rest. The worker receives the interface as it came, but the session identifier
  // normalised.
  const auto limit = normalizeOnlineTransportPreference(interface) == "commander" ? launch.commanderProbeLimit
                                                                                   : launch.probeLimit;
  platform::WorkerRun run;
  run.program = exe;
  run.arguments = {"--online-probe-worker"};
  run.input = encodeOnlineProbeWorkerRequest({interface, normalizeCommanderReadSessionID(readSessionID)});
  run.deadline = limit;
  WorkerLogStream lines(onlineConnectorDir());
  run.onLog = [&lines](std::string_view piece) { lines.take(piece); };
  onlineTechnicalLog("probe supervisor starting interface={}", fromOutside(interface));
  const platform::WorkerOutcome o = platform::runWorkerProcess(run);
  lines.finish();
  const std::string& otherOutput = o.error;
  if (!o.started || o.timedOut || o.exitCode != 0) {
    onlineTechnicalLog("PROBE WORKER EXIT interface={} err={} stage={} stderr={}", fromOutside(interface),
                       fromOutside(waitErrorText(o, limit)), fromOutside(readOnlineLastStage()),
                       fromOutside(trimSpace(otherOutput)));
    // A timeout gets its own advice here, unlike in the report run, where it counts as a crash.
    // The probe takes no language, hence the fixed 0 below.
    if (o.timedOut) return {{}, Error(std::string(kProbeTimeoutText))};
    return {{}, Error(onlineMsg(0, "worker_crash"))};
  }
  auto [envelope, parseErr] = parseOnlineProbeWorkerEnvelope(o.output);
  if (parseErr) {
    onlineTechnicalLog("invalid probe worker response: {} raw={}", parseErr, fromOutside(o.output));
    return {{}, Error("TWK VUZI probe worker returned an invalid response")};
  }
  if (!envelope.error.empty()) return {{}, Error(envelope.error)};
  return {std::move(envelope.resultJSON), {}};
}

}  // namespace twk
