#include "common/escaped_views.h"

namespace twk {
namespace {

int hexValue(unsigned char c) { return escapes::kHexValue[c]; }

bool allHex(std::string_view s) {
  for (const char c : s) {
    if (hexValue(static_cast<unsigned char>(c)) < 0) return false;
  }
  return true;
}

// Zero can mean "no short escape" because none of these escapes decodes to a zero byte.
unsigned char shortEscape(unsigned char c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
  }
}

// The value of four hexadecimal digits, or -1.
long hex4(std::string_view s) {
  if (s.size() != 4 || !allHex(s)) return -1;
  long v = 0;
  for (const char c : s) v = v * 16 + hexValue(static_cast<unsigned char>(c));
  return v;
}

bool highSurrogate(long v) { return v >= 0xD800 && v <= 0xDBFF; }
bool lowSurrogate(long v) { return v >= 0xDC00 && v <= 0xDFFF; }

// Whether some four digits that hold these at their beginning (or at their
// end) are a value the test accepts. What a value is depends only on whether
// its first digit is D and on which quarter its second digit is in.
template <class Accept>
bool digitsMay(std::string_view digits, bool atEnd, Accept accept) {
  if (!allHex(digits) || digits.size() > 4) return false;
  static constexpr char kClasses[] = {'0', '8', 'C', 'D'};
  const std::size_t unknown = 4 - digits.size();
  std::size_t combinations = 1;
  for (std::size_t i = 0; i < unknown; ++i) combinations *= 4;
  // Reads k as a base-4 number with one digit for each unknown place, so at most 256 combinations
  // are tried.
  for (std::size_t k = 0; k < combinations; ++k) {
    char v[4];
    std::size_t code = k;
    for (std::size_t i = 0, d = 0; i < 4; ++i) {
      const bool given = atEnd ? i >= unknown : i < digits.size();
      if (given) {
        v[i] = digits[d++];
      } else {
        v[i] = kClasses[code % 4];
        code /= 4;
      }
    }
    if (accept(hex4(std::string_view(v, 4)))) return true;
  }
  return false;
}

// Returns how many bytes of out were filled: U+00E9 gives 2, namely C3 A9. Four are enough, since
// a surrogate pair reaches at most U+10FFFF.
std::size_t utf8Bytes(char32_t cp, unsigned char (&out)[4]) {
  if (cp < 0x80) {
    out[0] = static_cast<unsigned char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
  return 4;
}

const auto notSurrogate = [](long v) { return v >= 0 && !highSurrogate(v) && !lowSurrogate(v); };
const auto isHigh = [](long v) { return highSurrogate(v); };
const auto isLow = [](long v) { return lowSurrogate(v); };

}  // namespace

namespace escapes {

Escape afterBackslash(std::string_view t, std::size_t at) {
  Escape e;
  // Relies on the caller having found the backslash at t[at]. Until a complete escape is read, e
  // keeps length 0, which means none.
  if (at + 2 > t.size()) return e;
  if (const unsigned char s = shortEscape(static_cast<unsigned char>(t[at + 1]))) {
    e.bytes[0] = s;
    e.count = 1;
    e.length = 2;
    return e;
  }
  if (t[at + 1] != 'u' || at + 6 > t.size()) return e;
  const long v = hex4(t.substr(at + 2, 4));
  if (v < 0 || lowSurrogate(v)) return e;
  char32_t cp = static_cast<char32_t>(v);
  std::size_t length = 6;
  if (highSurrogate(v)) {
    if (at + 12 > t.size() || t[at + 6] != '\\' || t[at + 7] != 'u') return e;
    const long low = hex4(t.substr(at + 8, 4));
    if (!lowSurrogate(low)) return e;
    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
    cp = 0x10000 + ((static_cast<char32_t>(v) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
    length = 12;
  }
  e.count = utf8Bytes(cp, e.bytes);
  e.length = length;
  return e;
}

Escape endingAtOtherThanPercent(std::string_view t, std::size_t end) {
  for (const std::size_t length : {std::size_t{2}, std::size_t{6}, std::size_t{12}}) {
    if (end < length) break;
    // Each begins with a backslash: no need to read further where none stands.
    if (t[end - length] != '\\') continue;
    // The text is cut at end so that the escape can't run past it. The length must match too: in
    // "\nabcd" a backslash stands six back, but its escape is only two long. For a surrogate pair,
    // length 6 finds a lone low half, which is refused, and length 12 then finds the pair.
    const Escape e = escapeAt(t.substr(0, end), end - length);
    if (e.length == length) return e;
  }
  return {};
}

}  // namespace escapes

bool beginsEscape(std::string_view s) {
  if (s.empty()) return true;
  if (s[0] == '%') return s.size() == 1 || (s.size() == 2 && allHex(s.substr(1)));
  if (s[0] != '\\') return false;
  if (s.size() == 1) return true;
  if (s[1] != 'u') return false;
  if (s.size() <= 5) return digitsMay(s.substr(2), false, [](long v) { return v >= 0 && !lowSurrogate(v); });
  // A high surrogate waits for its low half.
  if (!isHigh(hex4(s.substr(2, 4))) || s.size() >= 12) return false;
  const std::string_view low = "\\u";
  for (std::size_t i = 6; i < s.size() && i < 8; ++i) {
    if (s[i] != low[i - 6]) return false;
  }
  return s.size() <= 8 || digitsMay(s.substr(8), false, isLow);
}

bool endsEscape(std::string_view s) {
  const std::size_t n = s.size();
  if (n == 0) return true;
  if (n == 1 && shortEscape(static_cast<unsigned char>(s[0]))) return true;
  if (n <= 2 && allHex(s)) return true;  // of %XX
  if (n <= 4) return digitsMay(s, true, notSurrogate) || digitsMay(s, true, isLow);
  if (n == 5) return s[0] == 'u' && (notSurrogate(hex4(s.substr(1))) || isLow(hex4(s.substr(1))));
  // The end of a surrogate pair: "\uLLLL" and what came before of its high half.
  if (n >= 12 || !isLow(hex4(s.substr(n - 4))) || s[n - 5] != 'u' || s[n - 6] != '\\') return false;
  // At most five characters remain here: nothing, one to four closing digits of the high half, or
  // "u" with all four. An empty rest passes, since digitsMay can then choose every digit.
  const std::string_view high = s.substr(0, n - 6);
  if (high.size() == 5) return high[0] == 'u' && isHigh(hex4(high.substr(1)));
  return digitsMay(high, true, isHigh);
}

}  // namespace twk
