/*
 * Turns the stored texts of a frame into bytes and a number, then takes bit fields and characters
 * out of those bytes. Both text parsers refuse the whole text on one bad character, so a caller
 * drops the frame instead of using half of it. The field readers work on the decoded bytes and
 * report no errors.
 */
#include "commanderdecoder/frame_fields.h"

#include <string>

namespace twk::commanderdecoder {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::optional<std::vector<uint8_t>> decodeHexBytes(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return out;
}

std::optional<uint32_t> parseFrameID(std::string_view text) {
  if (text.starts_with("0x")) text.remove_prefix(2);
  // Reached by a bare "0x" as well as by an empty text.
  if (text.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    const int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + static_cast<uint64_t>(d);
    // Tested after every digit, so v stays below 2^36 and cannot overflow however long the text
    // is. Leading zeros are accepted.
    if (v > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

uint64_t sig(const std::vector<uint8_t>& d, int s, int w) {
  uint64_t v = 0;
  for (int i = 0; i < w; ++i) {
    const int b = s + i;
    const auto byte = static_cast<std::size_t>(b >> 3);
    // Bits past the end read as 0, so a short frame gives a smaller value, not a failure.
    if (byte >= d.size()) break;
    v |= static_cast<uint64_t>((d[byte] >> (b & 7)) & 1u) << i;
  }
  return v;
}

std::string asciiClean(const std::vector<uint8_t>& d, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < d.size(); ++i) {
    if (d[i] >= 32 && d[i] <= 126) out += static_cast<char>(d[i]);
  }
  return out;
}

}  // namespace twk::commanderdecoder
