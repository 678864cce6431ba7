// A downloaded driver package: any bytes. The directory is either refused
// with a reason or within the limits; every entry read is exactly its
// declared size; the name guard answers for every name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "link/zip_archive.h"
#include "link/zip_entry_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> archive(data, size);
  const twk::ZipLimits limits{1u << 20, 64};
  auto [entries, err] = twk::readZipDirectory(archive, limits);
  if (err) {
    if (err.text().empty()) std::abort();
    return 0;
  }
  if (entries.size() > limits.entries) std::abort();
  uint64_t total = 0;
  for (const twk::ZipEntry& e : entries) {
    total += e.size;
    (void)twk::zipEntryNameIsSafe(e.name);
    auto [content, readErr] = twk::readZipEntry(archive, e);
    if (!readErr && content.size() != e.size) std::abort();
    if (readErr && readErr.text().empty()) std::abort();
  }
  if (total > limits.unpackedBytes) std::abort();
  return 0;
}
