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

std::string escapedAs(std::string_view escape, std::size_t times) {
  std::string s;
  for (std::size_t i = 0; i < times; ++i) s += escape;
  return s;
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
      {"its end after each of marks near one another and one far off",
       "a [redacted]%43%43%43%43%2Doverlap b [redacted]CCCC%2doverlap c" + std::string(200, '-') +
           " [redacted]CCCC-overlap%20d",
       {"BBBB-T4-CCCC-overlap"}, "a [redacted] b [redacted] c" + std::string(200, '-') + " [redacted]%20d"},
      {"a piece shorter than 8 bytes stays", "x overlap[redacted]overlap y", {"overlap-AAAA-BBBB-T4", "BBBB-T4-CCCC-overlap"},
       "x overlap[redacted]overlap y"},
      {"nothing to find", R"(100% \ done + \u12 %zz)", {"tok-secret-1", ""}, R"(100% \ done + \u12 %zz)"},
      // A secret that a mark makes part of: each mark made may make the next.
      {"a secret beginning with the mark's end, again and again", "dacted]" + std::string(4000, 'A') + "!",
       {"dacted]A"}, "[redacted]!"},
      {"a secret ending with the mark's beginning, again and again", std::string(4000, 'B') + "[redacted] x",
       {"BBBBB[re"}, "[redacted] x"},
      {"the same, each byte escaped", "[redacted]" + escapedAs("\\u0041", 15), {"dacted]AAAAAAAA"}, "[redacted]"},
      {"the other way, each byte escaped", escapedAs("\\u0041", 15) + "[redacted]", {"AAAAAAAA[redac"}, "[redacted]"},
      // What the mark makes with the bytes before it, and a wider piece of another secret there: both go.
      {"a bite and a wider piece at once", "A\\" + std::string(19, 'A') + "[redacted]",
       {"AAAAAAAA[redac", "AAAAAAAAAA[r"}, "A\\[redacted]"},
      {"a secret that holds the mark, beside marks", "[redacted]cted]A" + std::string(300, 'A'),
       {"cted]A", "cted]AAAA"}, "[redacted][redacted]"},
      {"a form that shows once the secret before it is under its mark", "e0-tok%ne0-tok%25n", {"e0-tok%n"},
       "[redacted][redacted]"},
      // Read as JSON, the secret takes the backslash the next form begins with: the two overlap.
      {"a secret ending in a backslash, then its JSON form", R"(tok-end\\u0074\u006fk-end\\ x)", {R"(tok-end\)"},
       "[redacted] x"},
      {"a secret's JSON form ending the text in a mark that may begin another secret", R"(tok-end\\[redacted])",
       {R"(tok-end\)", "dacted]-and-more"}, "[redacted][redacted]"},
      // The mark then takes the backslash of the cut escape after it, and that escape may go on the secret.
      {"a secret ending in a backslash before a cut escape, another mark farther back",
       R"(ggggggPd xxxxxxxxxxxxxxxxxxxx edacted]\\\u00a)", {"ggggggPd", R"(edacted]\)"},
       "[redacted] xxxxxxxxxxxxxxxxxxxx [redacted]"},
  };
  for (const Case& c : cases) EXPECT_EQ(redacted(c.text, c.secrets), c.expected) << c.what;
}

// Every reading a decoder may give the text: an escape character of the
// peer's own just before a form, escapes of two kinds in one form, a "%" of
// the secret's own written as it is amid escapes, a backslash that one
// secret's form ends with and the next one's \u00XX begins with, and Base64
// at each alignment, inside a longer Base64 text.
TEST(SecretRedaction, EveryReadingOfTheTextIsLookedIn) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string_view> secrets;
    std::string expected;
  };
  const std::string_view b64Token = R"(HOQ2"a\b/c%d+e=f&g<h>-75bce788)";
  const Case cases[] = {
      {"a percent of the peer's own before a percent form", "quota 100%deadbeef%2FTarnwick-secret-42",
       {"deadbeef/Tarnwick-secret-42"}, "quota 100%[redacted]"},
      {"a backslash of the peer's own before a JSON form", R"({"error":"C:\tok\/Tarnwick-secret-42"})",
       {"tok/Tarnwick-secret-42"}, R"({"error":"C:\[redacted]"})"},
      {"JSON and percent escapes in one form", R"(deadbeef\u0026Tarnwick%2Fsecret-42)", {"deadbeef&Tarnwick/secret-42"},
       "[redacted]"},
      {"a percent of the secret's own amid percent escapes", "k=ab%41cd%2Fef-gh;", {"ab%41cd/ef-gh"}, "k=[redacted];"},
      {"a backslash the next form's \\u00XX begins with", R"(abcdefg\\u0054arnwick-secret-42-end.)",
       {R"(abcdefg\)", "Tarnwick-secret-42-end"}, "[redacted]."},
      {"Base64 as it stands", "refused SE9RMiJhXGIvYyVkK2U9ZiZnPGg+LTc1YmNlNzg4 end", {b64Token}, "refused [redacted] end"},
      {"Base64 after one byte", "refused eEhPUTIiYVxiL2MlZCtlPWYmZzxoPi03NWJjZTc4OHl6 end", {b64Token},
       "refused eE[redacted]Hl6 end"},
      {"Base64 after two bytes", "refused eHlIT1EyImFcYi9jJWQrZT1mJmc8aD4tNzViY2U3ODh6 end", {b64Token},
       "refused eHl[redacted]h6 end"},
      {"Base64 percent-encoded", "r=SE9RMiJhXGIvYyVkK2U9ZiZnPGg%2BLTc1YmNlNzg4&s", {b64Token}, "r=[redacted]&s"},
  };
  for (const Case& c : cases) EXPECT_EQ(redacted(c.text, c.secrets), c.expected) << c.what;
}

// Whoever cut a text, a piece of 8 bytes or more of a secret at the cut goes:
// a text that ends with a secret's beginning, in any form, or begins with its
// end, an escape cut in part there with it; a shorter piece stays.
TEST(SecretRedaction, APieceOfASecretAtEitherEndOfTheTextGoes) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  const std::vector<std::string_view> secrets = {"HOCUT600-50d90b79/85da68c5-end"};
  const Case cases[] = {
      {"its beginning at the end", "refused HOCUT600-50d90b79", "refused [redacted]"},
      {"its end at the start", "85da68c5-end (+343 bytes)", "[redacted] (+343 bytes)"},
      {"its beginning percent-encoded, cut inside an escape", "refused HOCUT600-50d90b79%2", "refused [redacted]"},
      {"its end after an escape cut in part", "2F85da68c5-end x", "[redacted] x"},
      {"its beginning JSON-escaped, cut after the backslash", R"(e=HOCUT600\u002d50d90b79\)", "e=[redacted]"},
      {"seven bytes stay", "refused HOCUT60 and 8da68c5-end", "refused HOCUT60 and 8da68c5-end"},
      {"a piece inside the text stays", "x HOCUT600-50d90b79 y", "x HOCUT600-50d90b79 y"},
  };
  for (const Case& c : cases) EXPECT_EQ(redacted(c.text, secrets), c.expected) << c.what;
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
