#pragma once
// The discovery bundle: one Renault Zoe recording as four files with a common
// base name (raw frames, per-identifier statistics, the machine report and a
// read-me), written for study away from the car.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "multibrand/discovery.h"
#include "multibrand/frame.h"
#include "multibrand/renault_zoe.h"

namespace twk::multibrand {

// Creates the folder, then writes the four files. An earlier bundle of the same
// name is never overwritten: the base name then gets "_2", "_3", ... The paths
// of the files written completely come back, also with an error; their names
// without the suffixes give the base name used.
Result<std::vector<std::filesystem::path>> WriteDiscoveryBundle(const std::filesystem::path& folder,
                                                                std::string_view baseName,
                                                                const std::vector<Frame>& frames,
                                                                const DiscoveryReport& report);

// Only ASCII letters, digits, '-' and '_'; "DISCOVERY" when nothing is left.
std::string safeBaseName(std::string_view text);

Error writeRawFrames(const std::filesystem::path& path, const std::vector<Frame>& frames);
Error writeStats(const std::filesystem::path& path, const std::vector<FrameIDStats>& stats);

// The report as the bundle's JSON file holds it.
std::string DiscoveryReportJSON(const DiscoveryReport& report);

// One CSV field: quoted when it holds a comma, a quote, a line end or begins
// with a blank. Texts from the bus that a spreadsheet would take for a formula
// (=, +, - or @ first) are marked as text with a leading apostrophe.
std::string csvField(std::string_view text, bool fromBus = false);

}  // namespace twk::multibrand
