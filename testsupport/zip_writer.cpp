/*
 * Builds a zip archive in memory, including one whose headers state a size its data does not have.
 * One pass over the items writes each local header and its data to the output and, alongside, the
 * matching directory entry to a second string. That string is appended after the last item, and
 * the end record closes the archive.
 */
#include "testsupport/zip_writer.h"

#include <zlib.h>

namespace twk::testing {
namespace {

void put16(std::string& o, uint32_t v) {
  o += static_cast<char>(v & 0xFF);
  o += static_cast<char>(v >> 8 & 0xFF);
}
// Low half first: 0x04034b50 comes out as the bytes 50 4B 03 04.
void put32(std::string& o, uint32_t v) {
  put16(o, v & 0xFFFF);
  put16(o, v >> 16);
}

std::string deflateRaw(const std::string& in) {
  z_stream z{};
  // Negative window bits give a raw stream without zlib's header and checksum, the form zip's
  // method 8 holds.
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, in.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string makeZip(const std::vector<ZipItem>& items) {
  std::string out, directory;
  for (const ZipItem& item : items) {
    const std::string data = item.deflate ? deflateRaw(item.content) : item.content;
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(item.content.data()), static_cast<uInt>(item.content.size())));
    const uint32_t size = item.declaredSize ? item.declaredSize : static_cast<uint32_t>(item.content.size());
    // A declared size also replaces a stored item's packed size, while a deflated item keeps its
    // true one: 10 stored bytes with declaredSize 5000 get 5000 in both fields.
    const uint32_t packed = item.deflate ? static_cast<uint32_t>(data.size()) : size;
    const uint16_t method = item.deflate ? 8 : 0;
    // Taken before the local header is written, because the directory entry must point at that
    // header.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    put32(out, 0x04034b50);
    put16(out, 20), put16(out, 0x0800), put16(out, method), put16(out, 0), put16(out, 0x21);
    put32(out, crc), put32(out, packed), put32(out, size);
    put16(out, static_cast<uint32_t>(item.name.size())), put16(out, 0);
    out += item.name + data;

    put32(directory, 0x02014b50);
    put16(directory, 3u << 8 | 20), put16(directory, 20), put16(directory, 0x0800), put16(directory, method);
    put16(directory, 0), put16(directory, 0x21);
    put32(directory, crc), put32(directory, packed), put32(directory, size);
    put16(directory, static_cast<uint32_t>(item.name.size())), put16(directory, 0), put16(directory, 0);
    put16(directory, 0), put16(directory, 0);
    const bool folder = !item.name.empty() && item.name.back() == '/';
    // The Unix mode goes into the high half of the attributes; link is tested first, so it wins
    // over a trailing slash. A plain file gives 0x81A40000.
    const uint32_t mode = item.link ? 0120777 : folder ? 040755 : 0100644;
    put32(directory, mode << 16);
    put32(directory, offset);
    directory += item.name;
  }
  // With no items this is 0, and the result is the 22-byte end record alone.
  const uint32_t directoryAt = static_cast<uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0), put16(out, 0);
  put16(out, static_cast<uint32_t>(items.size())), put16(out, static_cast<uint32_t>(items.size()));
  put32(out, static_cast<uint32_t>(directory.size())), put32(out, directoryAt);
  put16(out, 0);
  return out;
}

}  // namespace twk::testing
