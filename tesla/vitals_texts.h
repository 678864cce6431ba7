#pragma once
// The Tesla VITALS rows' general names and descriptions in the interface
// language. Texts without a translation are the same in every language.
#include <string>
#include <string_view>

namespace twk {

// The text of an English row name or description in a language: 1 English,
// 2 German, 3 Russian, 4 Czech (English), anything else Polish.
std::string vitalText(std::string_view english, int language);

}  // namespace twk
