#pragma once
// Scenarios: a simulated vehicle and interface written as a JSON file, so
// tests and developers describe cars as data. The format:
//   {"name": "...", "seed": 1, "clock": "real" | "virtual",
//    "device": {"firmware_version": "...", "dll_version": "...", "api_version": "...",
//               "strict_id_flags": false},
//    "buses": [{"pins": "6/14" | "3/11", "bitrate": 500000, "nodes": [{"type": "...", ...}]}],
//    "faults": {...}}
// Node types are listed in node_types.h. Faults (also injected at run time; a
// call fault hits the calls of its function number skip + 1 to skip + times,
// counted from when it was added, the first listed winning):
//   {"reset": true,                    drop the scripted call faults first
//    "calls": [{"function": "PassThruReadMsgs", "skip": 0, "times": 1, "status": 8,
//               "description": "...", "num_msgs": 0,
//               "message": {"id": "0x7E8", "data": "...", "data_size": 3, "rx_status": 1, "protocol": 5}}],
//    "unplugged": true | false, "unplug_at_ms": 5000,
//    "buses": {"6/14": {"drop_rate": 0.1, "drop_ids": ["0x132"], "delay_ms": 20,
//                       "silent": true, "silent_from_ms": 100, "silent_until_ms": 200}}}
// A missing bus is a silent one at 500 kbit/s.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/error.h"
#include "sim/passthru_sim.h"
#include "sim/simulation.h"

namespace twk::sim {

// The buses and nodes of a scenario, with the bus faults it scripts.
Result<std::unique_ptr<Simulation>> makeSimulation(std::string_view scenarioJSON);

// The whole simulated interface: vehicle, device texts, clock and faults.
Result<std::unique_ptr<SimPassThru>> makeSimPassThru(std::string_view scenarioJSON);

// Applies a faults object to a running interface; nothing changes when it has an error.
Error applySimFaults(SimPassThru& driver, std::string_view faultsJSON);

Result<std::string> readScenarioFile(const std::filesystem::path& path);

}  // namespace twk::sim
