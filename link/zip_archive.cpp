/*
 * Reads a ZIP archive from a byte span in two steps. readZipDirectory finds the end record at the
 * tail, checks it, and walks the central directory into ZipEntry values; readZipEntry then takes
 * one of these, finds its data through the local header, and unpacks and verifies it. Nothing is
 * kept between calls, so an entry must be used with the same bytes it was read from. Failures come
 * back as an Error with a Polish text.
 */
#include "link/zip_archive.h"

#include <zlib.h>

#include <algorithm>

#include "common/errorf.h"

namespace twk {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
// These are the fixed parts of the records; names, extra fields and comments follow them and are
// counted separately.
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr uint8_t kUnixHost = 3;
constexpr uint32_t kTypeMask = 0170000, kLinkType = 0120000;

// Neither reader checks bounds, so callers first make sure the whole field lies inside the span.
uint16_t le16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint32_t le32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}

Error broken(std::string_view why) { return errorf("uszkodzony plik ZIP: {}", why); }

// The end record is the last one in the file: a comment may follow it.
Result<size_t> findEnd(std::span<const uint8_t> a) {
  // Without this check the unsigned subtractions below would wrap for a tiny input.
  if (a.size() < kEndSize) return {{}, broken("brak katalogu archiwum")};
  // The comment's length is a 16-bit field, so the record can start at most 22 + 65535 bytes
  // before the end. For 100000 bytes the search stops at 34443.
  const size_t lowest = a.size() > kEndSize + 0xFFFF ? a.size() - kEndSize - 0xFFFF : 0;
  // The index is lowered after the test, so an unsigned value can still reach 0: in a 22-byte
  // archive at starts as 1 and the body sees 0.
  for (size_t at = a.size() - kEndSize + 1; at-- > lowest;) {
    // The comment must end exactly at the end of the file, which rules out most chance signatures
    // inside a comment.
    if (le32(a, at) == kEndSignature && at + kEndSize + le16(a, at + 20) == a.size()) return {at, {}};
  }
  return {{}, broken("brak katalogu archiwum")};
}

}  // namespace

Result<std::vector<ZipEntry>> readZipDirectory(std::span<const uint8_t> a, const ZipLimits& limits) {
  auto [end, endErr] = findEnd(a);
  if (endErr) return {{}, endErr};
  const uint16_t disk = le16(a, end + 4), directoryDisk = le16(a, end + 6);
  const uint16_t onDisk = le16(a, end + 8), count = le16(a, end + 10);
  const uint32_t directorySize = le32(a, end + 12), directoryAt = le32(a, end + 16);
  // A field filled with ones means that the real value is in a ZIP64 record.
  if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryAt == 0xFFFFFFFF)
    return {{}, broken("archiwa ZIP64 nie są obsługiwane")};
  if (disk != 0 || directoryDisk != 0 || onDisk != count) return {{}, broken("archiwa wieloczęściowe nie są obsługiwane")};
  if (count > limits.entries) return {{}, errorf("pakiet ZIP ma więcej niż {} pozycji", limits.entries)};
  // The sum is taken in 64 bits, as two 32-bit values could wrap and pass.
  if (uint64_t{directoryAt} + directorySize > end) return {{}, broken("katalog poza plikiem")};

  std::vector<ZipEntry> entries;
  entries.reserve(count);
  uint64_t total = 0;
  size_t at = directoryAt;
  for (uint16_t i = 0; i < count; ++i) {
    // The fixed part must fit before its fields are read; the variable part is checked through
    // next before the name is copied.
    if (at + kCentralSize > end || le32(a, at) != kCentralSignature) return {{}, broken("uszkodzony katalog")};
    const uint16_t madeBy = le16(a, at + 4), flags = le16(a, at + 8);
    ZipEntry e;
    e.method = le16(a, at + 10);
    e.crc = le32(a, at + 16);
    e.packedSize = le32(a, at + 20);
    e.size = le32(a, at + 24);
    const size_t nameLength = le16(a, at + 28), extraLength = le16(a, at + 30), commentLength = le16(a, at + 32);
    const uint32_t external = le32(a, at + 38);
    e.localHeader = le32(a, at + 42);
    const size_t next = at + kCentralSize + nameLength + extraLength + commentLength;
    if (next > end) return {{}, broken("uszkodzony katalog")};
    e.name.assign(reinterpret_cast<const char*>(a.data() + at + kCentralSize), nameLength);
    if (flags & 1) return {{}, broken("zaszyfrowana pozycja " + e.name)};
    if (e.method != 0 && e.method != 8) return {{}, broken("nieobsługiwana metoda kompresji pozycji " + e.name)};
    if (e.method == 0 && e.packedSize != e.size) return {{}, broken("niezgodny rozmiar pozycji " + e.name)};
    // The high byte of madeBy names the system that wrote the entry. Unix tools keep the file mode
    // in the upper half of the external attributes: 0x81A40000 gives mode 0100644, so unixMode is
    // 0644 and link stays false.
    if (madeBy >> 8 == kUnixHost) {
      const uint32_t mode = external >> 16;
      e.link = (mode & kTypeMask) == kLinkType;
      e.unixMode = mode & 0777;
    }
    e.folder = !e.name.empty() && (e.name.back() == '/' || e.name.back() == '\\');
    // The sum is 64-bit and count is below 65535, so adding 32-bit sizes cannot overflow it.
    total += e.size;
    if (total > limits.unpackedBytes)
      return {{}, errorf("pakiet ZIP rozpakowuje się do więcej niż {} bajtów", limits.unpackedBytes)};
    entries.push_back(std::move(e));
    at = next;
  }
  return {std::move(entries), {}};
}

Result<std::string> readZipEntry(std::span<const uint8_t> a, const ZipEntry& e) {
  const uint64_t header = e.localHeader;
  if (header + kLocalSize > a.size() || le32(a, header) != kLocalSignature)
    return {{}, broken("brak nagłówka pozycji " + e.name)};
  // The lengths come from the local header, because its extra field may differ in length from the
  // one in the directory.
  const uint64_t dataAt = header + kLocalSize + le16(a, header + 26) + le16(a, header + 28);
  // dataAt is tested first, so the subtraction cannot wrap.
  if (dataAt > a.size() || e.packedSize > a.size() - dataAt) return {{}, broken("pozycja poza plikiem: " + e.name)};
  const auto packed = a.subspan(dataAt, e.packedSize);
  std::string out;
  if (e.method == 0) {
    out.assign(reinterpret_cast<const char*>(packed.data()), packed.size());
  } else {
    z_stream z{};
    // Negative window bits select raw deflate, the form ZIP stores, without a zlib header.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return {{}, broken("inflate")};
    // Declared sizes bound the output: nothing beyond them is ever produced.
    out.resize(static_cast<size_t>(std::min<uint64_t>(e.size, 1u << 20)));
    size_t produced = 0;
    uint64_t consumed = 0;
    int rc = Z_OK;
    while (rc == Z_OK) {
      // The buffer doubles up to one byte more than the declared size: for 3 MiB it goes 1 MiB, 2
      // MiB, 3 MiB + 1. The spare byte gives the stream room to end and shows when an entry is
      // longer than declared.
      if (produced == out.size()) {
        if (out.size() >= e.size + 1) break;
        out.resize(static_cast<size_t>(std::min<uint64_t>(e.size + 1, std::max<uint64_t>(out.size() * 2, 1))));
      }
      const uint64_t inLeft = packed.size() - consumed;
      z.next_in = const_cast<Bytef*>(packed.data() + consumed);
      // zlib counts in uInt, so input and output are offered in pieces of at most 1 GiB.
      z.avail_in = static_cast<uInt>(std::min<uint64_t>(inLeft, 1u << 30));
      z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
      z.avail_out = static_cast<uInt>(std::min<uint64_t>(out.size() - produced, 1u << 30));
      const uInt inBefore = z.avail_in, outBefore = z.avail_out;
      rc = inflate(&z, Z_NO_FLUSH);
      consumed += inBefore - z.avail_in;
      produced += outBefore - z.avail_out;
      // No progress means the input ran out before the stream ended; the loop leaves with the
      // error still in rc. After progress the code is reset and the next round offers fresh
      // buffers.
      if (rc == Z_BUF_ERROR && inBefore - z.avail_in == 0 && outBefore - z.avail_out == 0) break;
      if (rc == Z_BUF_ERROR) rc = Z_OK;
    }
    // Each way out of the loop passes here, so zlib's state is freed before an error is returned.
    inflateEnd(&z);
    if (rc != Z_STREAM_END) return {{}, broken("nie można rozpakować pozycji " + e.name)};
    out.resize(produced);
  }
  if (out.size() != e.size) return {{}, broken("niezgodny rozmiar pozycji " + e.name)};
  uLong crc = crc32(0L, Z_NULL, 0);
  // The CRC is also built up in pieces that fit uInt; an empty entry skips the loop and keeps the
  // starting value.
  for (size_t done = 0; done < out.size();) {
    const size_t n = std::min<size_t>(out.size() - done, 1u << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(out.data() + done), static_cast<uInt>(n));
    done += n;
  }
  if (crc != e.crc) return {{}, broken("niezgodna suma CRC-32 pozycji " + e.name)};
  return {std::move(out), {}};
}

}  // namespace twk
