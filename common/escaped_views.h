#pragma once
// How a peer's decoder may read a text back: each byte as itself, or an escape
// from where one begins: percent (%XX in either case), JSON's short escapes
// (\" \\ \/ \b \f \n \r \t) and \uXXXX (a surrogate pair as one character).
// A "+" of a form stands for a blank as well as for itself. A text cut by
// someone may begin or end with an escape in part.
#include <cstddef>
#include <string_view>

namespace twk {

// The bytes of the longest escape ("\uD83D\uDE00").
inline constexpr std::size_t kLongestEscape = 12;

struct Escape {
  std::size_t length = 0;  // 0: none
  unsigned char bytes[4] = {};
  std::size_t count = 0;  // decoded bytes (UTF-8)
};

// The escape that begins at text[at], if one does.
Escape escapeAt(std::string_view text, std::size_t at);
// The escape that ends right before text[end], if one does (no two can).
Escape escapeEndingAt(std::string_view text, std::size_t end);

// Whether the text is an escape's beginning without its end (the empty text is).
bool beginsEscape(std::string_view text);
// Whether it is an escape's end without its beginning (the empty text is).
bool endsEscape(std::string_view text);

}  // namespace twk
