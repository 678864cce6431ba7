/*
 * Checks base64 both ways on the same pairs, then that the decoder refuses every malformed or
 * non-canonical text listed.
 */
#include "common/base64.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

std::vector<uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Base64, EncodesWithPadding) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"},
  };
  for (const auto& [plain, coded] : cases) {
    EXPECT_EQ(base64Encode(bytesOf(plain)), coded) << plain;
    EXPECT_EQ(base64Decode(coded), bytesOf(plain)) << coded;
  }
}

TEST(Base64, RefusesWhatIsNotCanonical) {
  // In "Zh==" the h is 33, binary 100001: its four low bits belong to no byte and must be zero, as
  // in "Zg==".
  for (const char* bad : {"Zg", "Zg=", "Z===", "Zh==", "Zm9=", "Zm 9v", "Zm9v\n", "Zm-v", "=Zm9", "Zg==Zg=="}) {
    EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace twk
