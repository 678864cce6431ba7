#include "common/secret_redaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
      {"nothing to find", R"(100% \ done + \u12 %zz)", {"tok-secret-1", ""}, R"(100% \ done + \u12 %zz)"},
  };
  for (const Case& c : cases) EXPECT_EQ(redacted(c.text, c.secrets), c.expected) << c.what;
}

}  // namespace
}  // namespace twk
