/*
 * Checks the conversions between UTF-8 and UTF-16 and the character count, above all that
 * malformed input gives U+FFFD in its place instead of stopping the conversion.
 */
#include "common/utf.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

TEST(Utf, RoundTripsPolishAndAstral) {
  const std::string text = "Wartość — zażółć 😀";
  EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(text)), text);
  // A character above U+FFFF takes a surrogate pair, hence two units for one character.
  EXPECT_EQ(utf8ToUtf16("😀").size(), 2u);
}

struct InvalidUtf8Case {
  std::string input;
  std::u16string expected;
};

// Each byte that cannot be used gives its own U+FFFD: the cut sequence E2 82 gives two, not one.
TEST(Utf, InvalidUtf8BecomesReplacementCharacters) {
  const InvalidUtf8Case cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},               // byte that starts nothing
      {"\xC3", u"\uFFFD"},                     // truncated two-byte sequence
      {"\xE2\x82", u"\uFFFD\uFFFD"},           // truncated three-byte sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong '/'
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"x\xC3(", u"x\uFFFD("},                // continuation byte missing
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8ToUtf16(c.input), c.expected) << c.input;
  }
}

TEST(Utf, LoneSurrogatesBecomeReplacementCharacters) {
  // EF BF BD is U+FFFD in UTF-8; the letters on both sides of the lone surrogate must survive.
  EXPECT_EQ(utf16ToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(utf16ToUtf8(std::u16string{char16_t(0xDC00)}), "\xEF\xBF\xBD");
  EXPECT_EQ(utf16ToUtf8(std::u16string{char16_t(0xD83D)}), "\xEF\xBF\xBD");
}

TEST(Utf, LengthCountsCharacters) {
  // The letters ś and ć take two bytes each, so these 7 characters are 9 bytes.
  EXPECT_EQ(utf8Length("Wartość"), 7u);
  EXPECT_EQ(utf8Length(""), 0u);
}

}  // namespace
}  // namespace twk
