#include "common/secret_redaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/guarded_text.h"

namespace twk {
namespace {

std::string redacted(std::string_view text, std::vector<std::string_view> secrets) {
  return redactSecrets(text, secrets);
}

// Each secret goes in every form a peer may write it back in, and nothing of
// it stays beside the mark: not when two secrets overlap, not when one
// overlaps a mark already there.
TEST(SecretRedaction, EveryFormAndEveryOverlapGoesWhole) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string_view> secrets;
    std::string expected;
  };
  const Case cases[] = {
      {"as written", "a tok-secret-1 b tok-secret-1", {"tok-secret-1"}, "a [redacted] b [redacted]"},
      {"JSON-escaped quote and backslash", R"({"e":"bad tok\"en\\x-1234"})", {R"(tok"en\x-1234)"}, R"({"e":"bad [redacted]"})"},
      {"JSON-escaped slash and \\u", R"(a\/b\u20acc\u0064efg!)", {"a/b€cdefg"}, "[redacted]!"},
      {"JSON surrogate pair", R"(ab\ud83d\ude00cdefgh)", {"ab😀cdefgh"}, "[redacted]"},
      {"percent-encoded, either case", "q=tok%20en%2F%2b1234&r=tok%20EN%2f%2B1234", {"tok en/+1234", "tok EN/+1234"},
       "q=[redacted]&r=[redacted]"},
      {"form-encoded", "q=tok+en%2F%2B1234", {"tok en/+1234"}, "q=[redacted]"},
      {"plus as itself next to an escape", R"(a+b\"cdefgh)", {R"(a+b"cdefgh)"}, "[redacted]"},
      {"escaped, after a stray backslash", R"(x\ab\"cdefg)", {R"(ab"cdefg)"}, R"(x\[redacted])"},
      {"escaped, after a cut \\u", R"(\u0012\"abcde)", {R"(12"abcde)"}, R"(\u00[redacted])"},
      {"percent-encoded characters of several bytes", "t=%C5%BC%c3%B3%C5%82%C4%87-12", {"żółć-12"}, "t=[redacted]"},
      {"two secrets that overlap", "<AAAA-BBBB-1-CCCC>", {"AAAA-BBBB-1", "BBBB-1-CCCC"}, "<[redacted]>"},
      {"overlapping in another form", "<AAAA-BBBB%2D1-CCCC>", {"AAAA-BBBB-1", "BBBB-1-CCCC"}, "<[redacted]>"},
      {"a secret holding the mark", "x ab[redacted]cd-1 y", {"ab[redacted]cd-1"}, "x [redacted] y"},
      {"a secret overlapping a mark", "x [redacted]xyz-tail y", {"cted]xyz-tail"}, "x [redacted] y"},
      {"a mark is not a secret named like it", "[redacted] stays", {"redacted"}, "[redacted] stays"},
      {"occurrences side by side stay two", "xabcdefghabcdefgh [redacted]abcdefgh", {"abcdefgh"},
       "x[redacted][redacted] [redacted][redacted]"},
      {"a mark and its neighbours make a secret", "zzzzzzzzabcd", {"zzzzzzzz", "ted]abcd"}, "[redacted]"},
      // What scrubbing another secret that overlapped this one left of it.
      {"a secret's beginning before a mark", "x overlap-AAAA-[redacted] y", {"overlap-AAAA-BBBB-T4"}, "x [redacted] y"},
      {"a secret's end after a mark", "x [redacted]CCCC-overlap y", {"BBBB-T4-CCCC-overlap"}, "x [redacted] y"},
      {"its beginning percent-encoded", "u=overlap%2DAAAA%2D[redacted]&v", {"overlap-AAAA-BBBB-T4"}, "u=[redacted]&v"},
      {"its end JSON-escaped", R"({"t":"[redacted]CCCC\u002doverlap"})", {"BBBB-T4-CCCC-overlap"}, R"({"t":"[redacted]"})"},
      {"a piece shorter than 8 bytes stays", "x overlap[redacted]overlap y", {"overlap-AAAA-BBBB-T4", "BBBB-T4-CCCC-overlap"},
       "x overlap[redacted]overlap y"},
      {"nothing to find", R"(100% \ done + \u12 %zz)", {"tok-secret-1", ""}, R"(100% \ done + \u12 %zz)"},
      // A secret that a mark makes part of: each mark made may make the next.
      {"a secret beginning with the mark's end, again and again", "dacted]" + std::string(4000, 'A') + "!",
       {"dacted]A"}, "[redacted]!"},
      {"a secret ending with the mark's beginning, again and again", std::string(4000, 'B') + "[redacted] x",
       {"BBBBB[re"}, "[redacted] x"},
      {"a secret that holds the mark, beside marks", "[redacted]cted]A" + std::string(300, 'A'),
       {"cted]A", "cted]AAAA"}, "[redacted][redacted]"},
      {"a form that shows once the secret before it is under its mark", "e0-tok%ne0-tok%25n", {"e0-tok%n"},
       "[redacted][redacted]"},
      {"a secret ending in a backslash, then its JSON form", R"(tok-end\\u0074\u006fk-end\\ x)", {R"(tok-end\)"},
       "[redacted][redacted] x"},
      {"a secret's JSON form ending the text in a mark that may begin another secret", R"(tok-end\\[redacted])",
       {R"(tok-end\)", "dacted]-and-more"}, "[redacted][redacted]"},
  };
  for (const Case& c : cases) EXPECT_EQ(redacted(c.text, c.secrets), c.expected) << c.what;
}

// The beginning of a text, scrubbed: a secret written across the cut goes
// whole under its mark and counts as kept, an escape or a mark is not cut in
// two, and a character is kept whole.
TEST(SecretRedaction, APrefixTakesASecretAcrossTheCutWhole) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t keep;
    std::string expected;
    std::size_t textBytes;
  };
  const std::vector<std::string_view> secrets = {"tok-secret-1", "e0-tok%n", "dacted]A"};
  const Case cases[] = {
      {"nothing cut", "abc tok-secret-1", 100, "abc [redacted]", 16},
      {"a plain cut", "abcdefghij", 4, "abcd", 4},
      {"a secret across the cut", "abc tok-secret-1 def", 8, "abc [redacted]", 16},
      {"its percent form across the cut", "abc tok%2Dsecret%2D1 def", 8, "abc [redacted]", 20},
      {"an escape not cut", "ab%41%42cd", 3, "ab", 2},
      {"a mark not cut", "ab[redacted]cd", 5, "ab", 2},
      {"a character not cut", "ab\xC5\xBC" "cd", 3, "ab", 2},
      {"a run of stray continuation bytes cut where asked", "ab\x8d\x8d\x8d\x8d\x8d\x8d" "cd", 5, "ab\x8d\x8d\x8d", 5},
      {"a form the mark before it shows, across the cut", "e0-tok%ne0-tok%25n tail", 12, "[redacted][redacted]", 18},
      {"marks made one after another, across the cut", "dacted]AAAAAAAAAAAAAAAA x", 12, "[redacted]", 23},
  };
  for (const Case& c : cases) {
    const RedactedPrefix p = redactSecretsPrefix(c.text, secrets, c.keep);
    EXPECT_EQ(p.text, c.expected) << c.what;
    EXPECT_EQ(p.textBytes, c.textBytes) << c.what;
  }
}

// However long the text, a prefix reads the kept part and the longest form of
// a secret past it, and only for a secret that a mark could make part of as
// much again until that much follows the cut scrubbed; the rest of this text
// cannot be read at all.
TEST(SecretRedaction, APrefixReadsNoFurtherThanTheLongestFormPastTheCut) {
  const std::string token(16 * 1024, 'T');
  const std::size_t keep = 100;
  const std::size_t longest = kSecretFormBytesPerByte * token.size();
  const std::string written = "x " + std::string(token).replace(0, 1, "%54") + " ";
  for (const bool touchingMark : {false, true}) {
    SCOPED_TRACE(touchingMark);
    std::vector<std::string_view> secrets = {token};
    if (touchingMark) secrets.push_back("dacted]A");
    std::string head = written;
    head.resize(keep + (touchingMark ? 4 : 1) * longest, 'y');
    const testing::GuardedText text(head, 1 << 20, "end");
    const RedactedPrefix p = redactSecretsPrefix(text.text(), secrets, keep);
    EXPECT_EQ(p.text, "x [redacted]");
    EXPECT_EQ(p.textBytes, written.size() - 1);
  }
}

}  // namespace
}  // namespace twk
