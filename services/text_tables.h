#pragma once
// The keyed interface texts (Polish, English, German, Russian, and Czech for
// most keys). Read-only after process start, so any thread may look up.
#include <string>
#include <string_view>
#include <vector>

namespace twk {

// The text of key in the interface language: Czech falls back to English,
// and a key in neither table gives the key itself.
std::string tr(std::string_view key);
// The same in a given language (0..4; anything else reads as Polish).
std::string trIn(std::string_view key, int language);
// Every key, in table order.
std::vector<std::string_view> textKeys();

}  // namespace twk
