#pragma once
// The simulator's scenario files of the tree (sim/scenarios/<name>.json), for
// the tests (which know the tree's folder as TWK_SOURCE_DIR).
#include <filesystem>
#include <string>

#include "common/file_write.h"

namespace twk::testing {

// The VIN of the simulated Model 3/Y of the scenarios.
inline constexpr const char* kSimModel3YVIN = "5YJ3E7EB2KF123456";

// The file's text; empty when it cannot be read.
inline std::string simScenarioText(const std::string& name) {
  return readWholeFile(std::filesystem::path(TWK_SOURCE_DIR) / "sim" / "scenarios" / (name + ".json")).value;
}

}  // namespace twk::testing
