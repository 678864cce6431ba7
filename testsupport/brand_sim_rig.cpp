/*
 * Runs a simulated J2534 adapter inside the process and connects to it through the ordinary
 * device-opening code. The constructor loads the scenario, registers the driver functions, opens
 * the device, publishes the connection and starts a thread that feeds received frames to the
 * queue. A failed step leaves its text in error_ and no thread running. The query methods take
 * their answers from the simulation's own log, not from the queue.
 */
#include "testsupport/brand_sim_rig.h"

#include <fstream>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/hex.h"
#include "link/active_connection.h"
#include "vehicle/frame_queue.h"
#include "link/j2534_connection.h"
#include "link/no_frame.h"
#include "platform/dynamic_library.h"
#include "sim/passthru_exports.h"

namespace twk::testing {
// The second argument is pasted in as raw JSON members without a leading comma: type "x" with "a":
// 1 gives the node {"type": "x", "a": 1}.
std::string BrandSimRig::scenario(const std::string& type, const std::string& members) {
  return R"({"name": "brand rig", "buses": [{"pins": "6/14", "bitrate": 500000, "nodes": [{"type": ")" + type + "\"" +
         (members.empty() ? "" : ", " + members) + "}]}]}";
}

BrandSimRig::BrandSimRig(const std::string& scenario, uint32_t readTimeoutMs) : path_(dir_.text("twk_passthru_sim.dll")) {
  std::ofstream(dir_.path() / "twk_passthru_sim.dll").put('\0');
  if (Error e = sim::loadProcessSimScenario(scenario)) {
    error_ = e.text();
    return;
  }
  std::map<std::string, void*> procs;
  for (const char* name : {"PassThruOpen", "PassThruClose", "PassThruConnect", "PassThruDisconnect",
                           "PassThruReadMsgs", "PassThruWriteMsgs", "PassThruStartMsgFilter", "PassThruStopMsgFilter",
                           "PassThruIoctl", "PassThruReadVersion", "PassThruGetLastError"}) {
    procs[name] = sim::simPassThruEntryPoint(name);
  }
  platform::registerInProcessLibrary(path_, procs);
  J2534Device device;
  device.Name = "TWK Brand Sim";
  device.DLLPath = path_;
  device.Compatible = true;
  auto opened = openJ2534Device(device, 500000, "Standard OBD 6/14");
  if (opened.error) {
    error_ = opened.error.text();
    return;
  }
  std::shared_ptr<J2534Connection> connection = opened.value;
  connection_ = connection;
  storeActiveConnection(connection_);
  // The thread holds its own reference to the connection, so the object outlives every read.
  reader_ = std::thread([this, connection, readTimeoutMs] {
    while (!stop_.load()) {
      auto [frame, readErr] = connection->ReadFrame(readTimeoutMs);
      // A failed read, a timeout included, just leads to the next round, where the stop flag is
      // checked again.
      if (!readErr) enqueueFrame(frame);
    }
  });
}

// The order matters: the reader ends before the connection closes, and the connection closes while
// its driver is still registered.
BrandSimRig::~BrandSimRig() {
  stopReading();
  if (connection_) {
    // Withdraws only this rig's own connection; one stored by someone else in the meantime stays
    // active.
    if (loadActiveConnection() == connection_) storeActiveConnection(nullptr);
    (void)connection_->Close();
  }
  platform::registerInProcessLibrary(path_, {});
  sim::resetProcessSimDriver();
}

// Can be called repeatedly, as the destructor does after a test's own call. The flag is seen only
// between reads, so the wait can last about one read timeout. Reading doesn't resume afterwards.
void BrandSimRig::stopReading() {
  stop_.store(true);
  if (reader_.joinable()) reader_.join();
}

// Adds up what the driver's read calls handed out: calls returning 2, 0 and 5 frames give 7. If
// the log has dropped calls the sum would be too low, so the result is -1.
int64_t BrandSimRig::receivedFrames() {
  return sim::processSimDriver()->withSimulation([](sim::Simulation& s) -> int64_t {
    if (s.log().calls.dropped() > 0) return -1;
    int64_t frames = 0;
    for (const auto& c : s.log().calls.records()) {
      if (c.function != "PassThruReadMsgs") continue;
      // Parsing without exceptions: arguments that aren't valid JSON give a non-object and are
      // skipped.
      const auto args = nlohmann::json::parse(c.args, nullptr, false);
      if (args.is_object() && args.contains("returned")) frames += args["returned"].get<int64_t>();
    }
    return frames;
  });
}

// Each entry reads checker, identifier in hex, data bytes and reason; an empty list means none was
// recorded.
std::vector<std::string> BrandSimRig::txViolations() {
  return sim::processSimDriver()->withSimulation([](sim::Simulation& s) {
    std::vector<std::string> out;
    for (const auto& v : s.log().txViolations.records()) {
      out.push_back(fmt::format("{} 0x{:X} {}: {}", v.checker, v.id, hexBytes(v.data.span()), v.why));
    }
    return out;
  });
}

// Data bytes only, without the identifier, in the order of the log.
std::vector<std::string> BrandSimRig::sentFrames() {
  return sim::processSimDriver()->withSimulation([](sim::Simulation& s) {
    std::vector<std::string> out;
    for (const auto& r : s.log().sent.records()) out.push_back(hexBytes(r.data.span()));
    return out;
  });
}

std::vector<std::string> BrandSimRig::serverRequests() {
  return sim::processSimDriver()->withSimulation([](sim::Simulation& s) {
    std::vector<std::string> out;
    for (const auto& r : s.log().requests.records()) out.push_back(hexBytes(r.request));
    return out;
  });
}

}  // namespace twk::testing
