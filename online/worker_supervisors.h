#pragma once
// The agent's side of a job: starts one worker process of this program,
// hands it the request on its standard input and reads its one envelope back.
#include <chrono>
#include <filesystem>
#include <string>

#include "common/error.h"
#include "online/online_records.h"

namespace twk {

struct OnlineWorkerLaunch {
  std::filesystem::path program;  // the running executable when empty
  std::chrono::milliseconds runLimit{std::chrono::minutes(5)};
  std::chrono::milliseconds probeLimit{std::chrono::seconds(32)};
  std::chrono::milliseconds commanderProbeLimit{std::chrono::seconds(100)};
};

// What the supervisors use now. The x86_64 test build also reads
// TWK_TEST_ONLINE_RUN_LIMIT_MS and TWK_TEST_ONLINE_PROBE_LIMIT_MS.
OnlineWorkerLaunch onlineWorkerLaunch();
// Tests: another program and other limits for every later job.
void setOnlineWorkerLaunchForTests(OnlineWorkerLaunch launch);

// A run through "--online-worker": its result, or the failure text (the
// worker's own, or "worker_crash" in the request's language when it did not
// end with an envelope in time). Whatever report files the worker left go
// with it.
Result<OnlineRunResult> runOnlineWorkerProcess(const OnlineRunRequest& req);

// A probe through "--online-probe-worker": the probe's result object as JSON text.
Result<std::string> runOnlineProbeWorkerProcess(const std::string& interface, const std::string& readSessionID);

inline constexpr std::string_view kProbeTimeoutText =
    "Test połączenia przekroczył limit czasu. Zamknij inne programy korzystające z TWK VUZI i uruchom test ponownie.";

}  // namespace twk
