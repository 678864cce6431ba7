#pragma once
// Driver library files for tests of the driver discovery: just enough of a PE
// header to name a machine type.
#include <cstdint>
#include <filesystem>

namespace twk::testing {

// Writes (replacing) a file whose PE header names the machine; makes the folder.
void writePEStub(const std::filesystem::path& path, uint16_t machine);

// The machine type of the running program's own libraries, and one it cannot load.
uint16_t ownPEMachine();
uint16_t foreignPEMachine();

}  // namespace twk::testing
