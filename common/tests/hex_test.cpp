/*
 * Checks hex parsing, where malformed text gives nullopt but empty text gives an empty vector, and
 * upper-case writing with a chosen separator.
 */
#include "common/hex.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

TEST(Hex, ParsesPairsWithBlanksAndPrefix) {
  const std::pair<const char*, std::optional<std::vector<uint8_t>>> cases[] = {
      {"22 F1 90", std::vector<uint8_t>{0x22, 0xF1, 0x90}},
      {"22f190", std::vector<uint8_t>{0x22, 0xF1, 0x90}},
      {"0x7E8", std::nullopt},  // odd digit count
      {"0x07E8", std::vector<uint8_t>{0x07, 0xE8}},
      {"", std::vector<uint8_t>{}},
      {"2 2", std::nullopt},
      {"GG", std::nullopt},
  };
  // Blanks may stand between pairs but not inside one, so "2 2" fails.
  for (const auto& [text, want] : cases) EXPECT_EQ(parseHexBytes(text), want) << text;
}

TEST(Hex, WritesUpperCasePairs) {
  const uint8_t bytes[] = {0x0A, 0xFF, 0x00};
  EXPECT_EQ(hexBytes(bytes), "0A FF 00");
  // A zero separator means none.
  EXPECT_EQ(hexBytes(bytes, '\0'), "0AFF00");
  EXPECT_EQ(hexBytes({}), "");
}

}  // namespace
}  // namespace twk
