/*
 * Checks SHA-256 against known digests, and then that a text given to one Sha256 object in two
 * updates yields what the single call sha256 does.
 */
#include "common/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "common/hex.h"

namespace twk {
namespace {

// The expected digests are upper-case hex with nothing between the bytes.
std::string hexOf(const Sha256Digest& d) { return hexBytes(d, '\0'); }

TEST(Sha256, KnownAnswers) {
  // FIPS 180-4 examples and the long-message vector.
  const std::pair<std::string, const char*> cases[] = {
      {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
      {std::string(1000000, 'a'), "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
      {std::string(64, 'x'), "7CE100971F64E7001E8FE5A51973ECDFE1CED42BEFE7EE8D5FD6219506B5393C"},
  };
  // The failure message gives the length, since one of the texts is a million bytes.
  for (const auto& [text, want] : cases) EXPECT_EQ(hexOf(sha256(text)), want) << text.size();
}

TEST(Sha256, PiecesGiveTheSameDigestAsTheWhole) {
  const std::string text = "The quick brown fox jumps over the lazy dog, then once more for a second block.";
  // The text has 79 bytes and a block 64. Cuts 0 and 79 make one piece empty; 64 ends the first
  // piece exactly on a block.
  for (size_t cut : {size_t(0), size_t(1), size_t(55), size_t(56), size_t(63), size_t(64), text.size()}) {
    Sha256 h;
    h.update(std::string_view(text).substr(0, cut));
    h.update(std::string_view(text).substr(cut));
    EXPECT_EQ(h.finish(), sha256(text)) << cut;
  }
}

}  // namespace
}  // namespace twk
