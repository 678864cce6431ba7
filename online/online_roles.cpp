// The three windowless roles: the agent with its two listeners, the run
// worker and the probe worker.
#include <cstdio>
#include <thread>

#include "services/app_settings.h"
#include "services/workspace.h"
#include "common/sync.h"
#include "common/text.h"
#include "link/j2534_discovery.h"
#include "link/signal_map.h"
#include "online/agent_routes.h"
#include "online/agent_server.h"
#include "online/online_messages.h"
#include "online/online_report_run.h"
#include "online/origin_rule.h"
#include "online/roles.h"
#include "online/technical_log.h"
#include "online/worker_supervisors.h"
#include "platform/dialog_hook.h"
#include "platform/process.h"
#include "platform/worker_process.h"
#include "tesla/tesla_state.h"
#include "vehicle/runtime.h"

namespace twk {
namespace {

constexpr std::size_t kRunInputLimit = 65536;
constexpr std::size_t kProbeInputLimit = 4096;

// No one sits before a windowless role: a message box is logged and answered
// at once, "no" where it asks.
void answerDialogsByLog() {
  platform::setDialogHook([](const platform::DialogRequest& r) {
    onlineTechnicalLog("{} box answered without a window: title={} text={}", fromOutside(r.kind),
                       fromOutside(r.title), fromOutside(r.text));
    return (r.flags & 0x0F) == 0x04 ? 7 : 1;
  });
}

void prepareOnlineRole() {
  loadAppSettings();
  workspaceBrand.store(2);
  savedVehicleProfile.store(0);
  (void)initVehicleRuntime();  // a missing profile file leaves the built-in one; the run needs none
  resetTeslaFrameCountMap();
  (void)loadSignalMap();       // an invalid map keeps the previous (empty) one
}

// The listener ports: the fixed ones; the x86_64 test build may move them.
std::pair<int, int> agentPorts() {
#ifdef TWK_TEST_HOOKS
  if (const auto v = platform::environmentVariable("TWK_TEST_AGENT_PORTS")) {
    const auto comma = v->find(',');
    try {
      if (comma != std::string::npos) return {std::stoi(v->substr(0, comma)), std::stoi(v->substr(comma + 1))};
    } catch (...) {
    }
  }
#endif
  return {kAgentPort, kBridgePort};
}

OnlineAgentState usbAgentState;
OnlineAgentState commanderBridgeState;

void runBridgeListener(int port) {
  OnlineListenerRoutes routes(kBridgePort, port, commanderBridgeState, liveOnlineJobs());
  (void)onlineKnownSSID();  // the first "/health" of a page finds the network named already
  onlineTechnicalLog("Zariridaz isolated listener requested on {}", "127.0.0.1:17632");
  auto [server, err] = AgentServer::listen(port, [&routes](const AgentRequest& r) { return routes.serve(r); });
  if (err) {
    onlineTechnicalLog("Zariridaz isolated listener unavailable on {}: {}", "127.0.0.1:17632", err);
    return;
  }
  server->serve();
}

void writeEnvelope(platform::EnvelopeOutput& out, const std::string& json) {
  if (!out.write(json + "\n")) std::fputs("envelope could not be written\n", stderr);
}

}  // namespace

OnlineJobs liveOnlineJobs() {
  OnlineJobs jobs;
  jobs.run = runOnlineWorkerProcess;
  jobs.probe = runOnlineProbeWorkerProcess;
  jobs.compatibleJ2534Drivers = [] {
    auto [devices, err] = discoverJ2534Devices();
    (void)err;  // an empty list counts no drivers
    int n = 0;
    for (const auto& d : devices) n += d.Compatible ? 1 : 0;
    return n;
  };
  jobs.commanderReportsEnabled = onlineCommanderReportEnabled;
  // "/health" never waits for netsh: it shows the last answer, which a query of its own renews.
  jobs.currentSSID = onlineKnownSSID;
  jobs.originAllowed = [](std::string_view origin) { return onlineAllowedOrigin(origin); };
  return jobs;
}

void runOnlineAgent() {
  answerDialogsByLog();
  const auto [agentPort, bridgePort] = agentPorts();
  startTask([port = bridgePort] { runBridgeListener(port); });
  prepareOnlineRole();
  OnlineListenerRoutes routes(kAgentPort, agentPort, usbAgentState, liveOnlineJobs());
  onlineTechnicalLog("USB/J2534 isolated listener requested on {}", "127.0.0.1:17631");
  auto [server, err] = AgentServer::listen(agentPort, [&routes](const AgentRequest& r) { return routes.serve(r); });
  if (err) {
    std::fprintf(stderr, "%s\n", err.text().c_str());
    std::fflush(stderr);
    return;
  }
  std::printf("Tarnwick Tesla USB/J2534 Vodavarad listening on http://127.0.0.1:17631\n");
  std::fflush(stdout);
  server->serve();
}

void runOnlineWorker() {
  // First of all: nothing printed by us or by a driver may reach the envelope,
  // and every log line goes to the agent, which alone knows every token.
  forwardTechnicalLogToSupervisor();
  platform::EnvelopeOutput envelope;
  answerDialogsByLog();
  prepareOnlineRole();
  OnlineWorkerEnvelope out;
  auto [req, err] = decodeOnlineRunRequest(platform::readStandardInput(kRunInputLimit));
  if (err) {
    out.error = "invalid worker request: " + err.text();
    writeEnvelope(envelope, encodeOnlineWorkerEnvelope(out));
    return;
  }
  if (Error invalid = acceptOnlineRunRequest(req)) {
    out.error = invalid.text();
    writeEnvelope(envelope, encodeOnlineWorkerEnvelope(out));
    return;
  }
  onlineTechnicalLog("session {}: WORKER started", fromOutside(req.sessionID));
  auto [result, runErr] = executeOnlineTeslaReport(req);
  out.result = std::move(result);
  if (runErr) out.error = runErr.text();
  closeOnlineStageFile();
  writeEnvelope(envelope, encodeOnlineWorkerEnvelope(out));
}

void runOnlineProbeWorker() {
  forwardTechnicalLogToSupervisor();
  platform::EnvelopeOutput envelope;
  answerDialogsByLog();
  prepareOnlineRole();
  OnlineProbeWorkerEnvelope out;
  auto [req, err] = decodeOnlineProbeWorkerRequest(platform::readStandardInput(kProbeInputLimit));
  if (err) {
    out.error = "invalid probe worker request: " + err.text();
    writeEnvelope(envelope, encodeOnlineProbeWorkerEnvelope(out));
    return;
  }
  auto [result, probeErr] = executeOnlineTransportProbeJSON(req.interface, req.readSessionID);
  if (probeErr) out.error = probeErr.text();
  else out.resultJSON = std::move(result);
  closeOnlineStageFile();
  writeEnvelope(envelope, encodeOnlineProbeWorkerEnvelope(out));
}

}  // namespace twk
