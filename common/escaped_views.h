#pragma once
// How a peer's decoder may read a text back: each byte as itself, or an escape
// from where one begins: percent (%XX in either case), JSON's short escapes
// (\" \\ \/ \b \f \n \r \t) and \uXXXX (a surrogate pair as one character).
// A "+" of a form stands for a blank as well as for itself. A text cut by
// someone may begin or end with an escape in part.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace twk {

// The bytes of the longest escape ("\uD83D\uDE00").
inline constexpr std::size_t kLongestEscape = 12;

struct Escape {
  std::size_t length = 0;  // 0: none
  unsigned char bytes[4] = {};
  std::size_t count = 0;  // decoded bytes (UTF-8)
};

namespace escapes {

// The value of a hexadecimal digit, or -1.
inline constexpr std::array<int8_t, 256> kHexValue = [] {
  std::array<int8_t, 256> t{};
  t.fill(-1);
  for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = static_cast<int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) t[static_cast<std::size_t>(c)] = static_cast<int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) t[static_cast<std::size_t>(c)] = static_cast<int8_t>(c - 'A' + 10);
  return t;
}();

// "%XX" at text[at], the commonest escape, if it stands there.
inline Escape percentAt(std::string_view t, std::size_t at) {
  Escape e;
  if (at + 3 > t.size() || t[at] != '%') return e;
  const int h = kHexValue[static_cast<unsigned char>(t[at + 1])], l = kHexValue[static_cast<unsigned char>(t[at + 2])];
  if (h < 0 || l < 0) return e;
  e.bytes[0] = static_cast<unsigned char>(h * 16 + l);
  e.count = 1;
  e.length = 3;
  return e;
}

Escape afterBackslash(std::string_view text, std::size_t at);
Escape endingAtOtherThanPercent(std::string_view text, std::size_t end);

}  // namespace escapes

// The escape that begins at text[at], if one does.
inline Escape escapeAt(std::string_view text, std::size_t at) {
  if (at >= text.size()) return {};
  if (text[at] == '%') return escapes::percentAt(text, at);
  return text[at] == '\\' ? escapes::afterBackslash(text, at) : Escape{};
}
// The escape that ends right before text[end], if one does (no two can:
// where "%XX" ends, no other escape may).
inline Escape escapeEndingAt(std::string_view text, std::size_t end) {
  if (end >= 3 && text[end - 3] == '%') {
    if (const Escape e = escapes::percentAt(text, end - 3); e.length != 0) return e;
  }
  return escapes::endingAtOtherThanPercent(text, end);
}

// Whether the text is an escape's beginning without its end (the empty text is).
bool beginsEscape(std::string_view text);
// Whether it is an escape's end without its beginning (the empty text is).
bool endsEscape(std::string_view text);

}  // namespace twk
