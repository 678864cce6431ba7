#pragma once
// Small text helpers used across the program (ASCII rules, as the formats need).
#include <string>
#include <string_view>
#include <vector>

namespace twk {

std::string_view trimSpace(std::string_view s);
std::string toLowerAscii(std::string_view s);
// Lower case of the letters the program's languages write: ASCII, the Latin
// letters with marks (Polish, Czech, German) and Cyrillic. Other bytes, and
// malformed UTF-8, stay as they are.
std::string toLowerText(std::string_view s);
std::string toUpperAscii(std::string_view s);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool startsWith(std::string_view s, std::string_view prefix);
bool contains(std::string_view s, std::string_view part);
std::string joinTexts(const std::vector<std::string>& parts, std::string_view separator);
// A control character anywhere in the UTF-8 text: C0 (CR, LF and NUL among
// them), DEL or C1.
bool holdsControlCharacter(std::string_view s);

}  // namespace twk
