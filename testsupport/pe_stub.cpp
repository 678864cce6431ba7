/*
 * Writes a 0x90-byte file, zero but for the few fields that lead a PE reader to the machine type.
 */
#include "testsupport/pe_stub.h"

#include <fstream>
#include <string>

#include "link/j2534_discovery.h"

namespace twk::testing {

void writePEStub(const std::filesystem::path& path, uint16_t machine) {
  std::filesystem::create_directories(path.parent_path());
  std::string bytes(0x90, '\0');
  bytes[0] = 'M', bytes[1] = 'Z';
  // Where the PE signature starts; the machine type follows its four bytes, low byte first, at
  // 0x84.
  bytes[0x3C] = 0x80;
  bytes[0x80] = 'P', bytes[0x81] = 'E';
  bytes[0x84] = static_cast<char>(machine & 0xFF);
  bytes[0x85] = static_cast<char>(machine >> 8);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

uint16_t ownPEMachine() { return runningProgramArch() == "x86" ? 0x14C : 0x8664; }
uint16_t foreignPEMachine() { return runningProgramArch() == "x86" ? 0x8664 : 0x14C; }

}  // namespace twk::testing
