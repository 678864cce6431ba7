#pragma once
// UTF-8 <-> UTF-16 for the Windows boundary. Invalid input never fails: each
// malformed sequence or lone surrogate becomes U+FFFD.
#include <string>
#include <string_view>

namespace twk {

std::u16string utf8ToUtf16(std::string_view in);
std::string utf16ToUtf8(std::u16string_view in);

// Number of characters (code points) of a UTF-8 text; widths in list rows count these.
std::size_t utf8Length(std::string_view in);

// The code point that starts at in[i] (U+FFFD for a malformed sequence, which
// takes one byte); i moves past it.
char32_t nextCodePoint(std::string_view in, std::size_t& i);
void appendCodePoint(std::string& out, char32_t cp);

// Unicode White_Space: the ASCII blanks and controls, NEL, no-break spaces and the typographic spaces.
bool isUnicodeSpace(char32_t cp);

}  // namespace twk
