#pragma once
// Finding and counting parts of the texts that tests make (pages, logs, mails).
#include <string>
#include <string_view>

namespace twk::testing {

inline bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// How often part occurs in text, occurrences not overlapping.
inline int count(std::string_view text, std::string_view part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace twk::testing
