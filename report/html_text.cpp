/*
 * Escapes arbitrary bytes for use in HTML text and quoted attributes. appendHtmlEscaped walks the
 * input one decoded sequence at a time, so decodeOne decides both what is copied and how far the
 * index moves; htmlEscape does the same walk into a fresh string.
 */
#include "report/html_text.h"

#include <cstdint>

namespace twk {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at s[i] with its code point, or 0.
std::size_t decodeOne(std::string_view s, std::size_t i, uint32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<uint8_t>(s[i + k]); };
  const uint8_t c = b(0);
  const std::size_t left = s.size() - i;
  // The bound is tested before the byte is read, so a sequence cut off at the end of the text
  // fails here instead of reading past it.
  const auto cont = [&](std::size_t k) { return k < left && (b(k) & 0xC0) == 0x80; };
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  // 0xC0 and 0xC1 are left out because they could only spell code points below 0x80, which have a
  // one-byte form.
  if (c >= 0xC2 && c <= 0xDF && cont(1)) {
    cp = ((c & 0x1Fu) << 6) | (b(1) & 0x3Fu);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
    cp = ((c & 0x0Fu) << 12) | ((b(1) & 0x3Fu) << 6) | (b(2) & 0x3Fu);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;  // overlong or a surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
    cp = ((c & 0x07u) << 18) | ((b(1) & 0x3Fu) << 12) | ((b(2) & 0x3Fu) << 6) | (b(3) & 0x3Fu);
    if (cp < 0x10000 || cp > 0x10FFFF) return 0;
    return 4;
  }
  return 0;
}

bool isControl(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

}  // namespace

void appendHtmlEscaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    const std::size_t n = decodeOne(text, i, cp);
    if (n == 0) {
      out += kReplacement;
      ++i;  // one replacement per byte that starts no valid sequence
      continue;
    }
    // Tab, CR and LF count as controls too. A two-byte control such as C2 85 gives one
    // replacement, since the index moves by n.
    if (isControl(cp)) {
      out += kReplacement;
    } else if (n > 1) {
      out.append(text.substr(i, n));
    } else {
      switch (text[i]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&#34;"; break;
        case '\'': out += "&#39;"; break;
        default: out += text[i];
      }
    }
    i += n;
  }
}

std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  appendHtmlEscaped(out, text);
  return out;
}

}  // namespace twk
