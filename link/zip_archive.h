#pragma once
// A reader of ZIP archives held in memory (stored and deflated entries, no
// ZIP64, no encryption). Sizes and counts are checked against limits before
// anything is inflated, and every entry against its own size and CRC-32.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/error.h"

namespace twk {

struct ZipLimits {
  uint64_t unpackedBytes = 2ull << 30;  // all entries together
  uint32_t entries = 10000;
};

struct ZipEntry {
  std::string name;      // as stored; '\' and '/' both occur
  bool folder = false;   // the name ends in a separator
  bool link = false;     // a symbolic link written by a Unix tool
  uint32_t unixMode = 0; // permission bits when a Unix tool wrote the entry, else 0
  uint16_t method = 0;   // 0 stored, 8 deflated
  uint32_t crc = 0;
  uint64_t packedSize = 0;
  uint64_t size = 0;
  uint64_t localHeader = 0;  // offset of the entry's local header
};

// The central directory, in the archive's order.
Result<std::vector<ZipEntry>> readZipDirectory(std::span<const uint8_t> archive, const ZipLimits& limits);

// One entry's content, checked against its size and CRC-32.
Result<std::string> readZipEntry(std::span<const uint8_t> archive, const ZipEntry& entry);

}  // namespace twk
