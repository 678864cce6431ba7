/*
 * Converts between bytes and hex text; the parser takes digits in pairs, with blanks and 0x
 * prefixes allowed only between pairs, and empty text gives an empty vector, not nullopt.
 */
#include "common/hex.h"

namespace twk {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::vector<uint8_t>> parseHexBytes(std::string_view text) {
  std::vector<uint8_t> out;
  // The first digit of an unfinished pair, or -1 between bytes.
  int high = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      if (high >= 0) return std::nullopt;  // a digit pair split by a blank
      continue;
    }
    // Tested before the digit, as the 0 would otherwise start a pair: "0x1F 0a" gives 1F, 0A.
    if (high < 0 && c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      ++i;
      continue;
    }
    const int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    if (high < 0) {
      high = d;
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | d));
      high = -1;
    }
  }
  // An odd digit is left over, as in "1F0".
  if (high >= 0) return std::nullopt;
  return out;
}

std::string hexBytes(std::span<const uint8_t> bytes, char separator) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0 && separator != '\0') out += separator;
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

}  // namespace twk
