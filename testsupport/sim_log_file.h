#pragma once
// The simulated driver's log as the file it keeps when TWK_SIM_LOG_FILE names
// one: how a test reads what a program in another process put on the bus.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace twk::testing {

// The log, or nothing while the file is missing or being replaced.
std::optional<nlohmann::json> readSimLogFile(const std::filesystem::path& file);

// The simulated time of the driver's latest call (the reader's polls keep it
// moving), in microseconds; -1 for a log with no call.
int64_t latestCallTime(const nlohmann::json& log);

// The data ("48 00 20 00 00") of each frame with the identifier the tester sent.
std::vector<std::string> sentFrames(const nlohmann::json& log, uint32_t id);
// Every frame the tester sent: "<ID in hex> <data>" ("7E0 02 10 03").
std::vector<std::string> sentFrames(const nlohmann::json& log);

}  // namespace twk::testing
