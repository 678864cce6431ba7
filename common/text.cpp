/*
 * Text helpers of two kinds: some look at single bytes and change or compare only ASCII letters,
 * while toLowerText and holdsControlCharacter decode UTF-8 with nextCodePoint. None of them keeps
 * state between calls.
 */
#include "common/text.h"

#include "common/utf.h"

namespace twk {
namespace {
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
// Bytes above 127 fall outside the range and stay, so UTF-8 letters pass through whole.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

char32_t lowerLetter(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // Latin-1: À..Þ without ×
  // Has to come before the pairs below: U+0130 is even and would otherwise become U+0131, the
  // dotless ı.
  if (c == 0x130) return 'i';                                  // İ
  // Latin Extended-A: pairs of capital and small letter, the capital first.
  const bool evenCapital = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
  // In these ranges the capital has the odd number: Ł is U+0141 and ł U+0142, whereas Ę is U+0118
  // and ę U+0119.
  const bool oddCapital = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
  if ((evenCapital && c % 2 == 0) || (oddCapital && c % 2 == 1)) return c + 1;
  if (c == 0x178) return 0xFF;  // Ÿ
  if (c == 0x1E9E) return 0xDF;  // ẞ
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;  // Ѐ..Џ
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;  // А..Я
  return c;
}
}  // namespace

// The result points into the caller's text and must not outlive it; a text of spaces alone gives
// an empty view.
std::string_view trimSpace(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::string toLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

std::string toLowerText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    const char32_t c = nextCodePoint(s, i);
    const char32_t l = lowerLetter(c);
    // An unchanged character is copied as its own bytes, so a malformed byte stays as it was and
    // is not replaced by U+FFFD.
    if (l == c) {
      out.append(s.substr(start, i - start));
    } else {
      appendCodePoint(out, l);
    }
  }
  return out;
}

std::string toUpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  // Only ASCII case is ignored, which never changes a length, so texts of different sizes cannot
  // be equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// substr stops at the end of s, so a text shorter than the prefix compares unequal.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::string joinTexts(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(separator);
    out.append(parts[i]);
  }
  return out;
}

bool holdsControlCharacter(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const char32_t c = nextCodePoint(s, i);
    // The range 0x7F to 0x9F is tested on decoded characters because such bytes also occur inside
    // letters: ś is C5 9B.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  }
  return false;
}

}  // namespace twk
