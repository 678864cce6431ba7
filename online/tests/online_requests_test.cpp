/*
 * Pins down which message a bad run request gets, and in which language. validateOnlineRunRequest
 * gives an empty Error for a good request; otherwise its text must equal onlineMsg for the
 * request's language and the expected key. The table fixes the order of the rules: a blank session
 * or token, then the form of both, then the form of the URL, and last its scheme. Another test
 * ties the README's wording to the constants in the code, so the two must change together.
 */
#include "online/online_requests.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/file_write.h"
#include "online/log_redaction.h"
#include "online/online_messages.h"

namespace twk {
namespace {

TEST(OnlineRunRequestValidation, FirstBrokenRuleGivesTheMessage) {
  struct Case {
    const char* session;
    const char* url;
    // A std::string because one token holds a zero byte: as a const char*, abcd\0efgh would end
    // after four characters and be refused for its length instead.
    std::string token;
    const char* key;  // "" passes
  };
  const std::string longSession(kMaxSessionIDBytes + 1, 's');
  const std::string longURL = "https://h/" + std::string(kMaxUploadURLBytes, 'p');
  const Case cases[] = {
      {"S1", "https://reports.example.test/upload?x=1", "tok-0001", ""},
      {"S1", "http://localhost:8080/upload", "tok-0001", ""},
      {"S1", "http://127.0.0.1/u", "tok-0001", ""},
      {"S1", "HTTPS://any.example.test", "tok-0001", ""},
      {"  ", "https://h", "tok-0001", "missing_session"},
      {"S1", "https://h", " \t", "missing_session"},
      {"", "not a url", "", "missing_session"},
      {longSession.c_str(), "https://h", "tok-0001", "bad_request"},
      {"S\n1", "https://h", "tok-0001", "bad_request"},
      {"S1", "https://h", std::string(kMaxTokenBytes + 1, 't'), "bad_request"},
      // No credential is that short, and the log could not be scrubbed of it.
      {"S1", "https://h", "tok", "bad_request"},
      {"S1", "https://h", "1234567", "bad_request"},
      {"S1", "https://h", "  tok-123  ", "bad_request"},
      {"S1", "https://h", "żółć-ąę", "bad_request"},
      {"S1", "https://h", "żółć-ąęś", "bad_request"},  // eight characters, but not ASCII
      {"S1", "https://h", "12345678", ""},
      // A control character would end the upload's Authorization line and begin a header of the page's.
      {"S1", "https://h", "abc\r\nX-Injected: yes", "bad_request"},
      {"S1", "https://h", "abcdefgh\n", "bad_request"},
      {"S1", "https://h", std::string("abcd\0efgh", 9), "bad_request"},
      {"S1", "https://h", "abcd\tefgh", "bad_request"},
      {"S1", "https://h", "abcd\x7f" "efgh", "bad_request"},
      {"S1", "https://h", "abcd\u0085efgh", "bad_request"},
      // A token is visible ASCII, as a bearer token's grammar has it: no blank,
      // nothing past ASCII (a no-break space, a line separator, a BOM, a letter).
      {"S1", "https://h", "  tok-with-blanks  ", "bad_request"},
      {"S1", "https://h", "abcd efgh", "bad_request"},
      {"S1", "https://h", "abcd\u00a0efgh", "bad_request"},
      {"S1", "https://h", "abcd\u2028efgh", "bad_request"},
      {"S1", "https://h", "\ufeffabcdefgh", "bad_request"},
      {"S1", "https://h", "HOQ3-\u00e9/\u00fc\"\u00df\\-x", "bad_request"},
      {"S1", "https://h", "abcdefg\xff", "bad_request"},
      {"S1", "https://h", "!#$%&'*+-.^_`|~\"(),/:;<=>?@[\\]{}", ""},
      {"S1", "not a url", "tok", "bad_request"},
      {"S1", longURL.c_str(), "tok-0001", "bad_server"},
      {"S1", "/relative/upload", "tok-0001", "bad_server"},
      {"S1", "https://", "tok-0001", "bad_server"},
      {"S1", "https://user:pw@h/u", "tok-0001", "bad_server"},
      {"S1", "https://h/u#frag", "tok-0001", "bad_server"},
      {"S1", "https://h\\u", "tok-0001", "bad_server"},
      {"S1", "https://h:0/u", "tok-0001", "bad_server"},
      {"S1", "https://h:65536/u", "tok-0001", "bad_server"},
      {"S1", "https://h /u", "tok-0001", "bad_server"},
      {"S1", "http://LOCALHOST/u", "tok-0001", "https_required"},
      {"S1", "http://reports.example.test/u", "tok-0001", "https_required"},
      {"S1", "http://127.0.0.2/u", "tok-0001", "https_required"},
      {"S1", "ftp://127.0.0.1/u", "tok-0001", "https_required"},
  };
  for (const Case& c : cases) {
    OnlineRunRequest req{c.session, c.url, BearerToken(c.token), 1, "commander"};
    const Error err = validateOnlineRunRequest(req);
    if (std::string_view(c.key).empty()) {
      EXPECT_FALSE(err) << c.session << " " << c.url << ": " << err.text();
    } else {
      EXPECT_EQ(err.text(), onlineMsg(1, c.key)) << c.session << " " << c.url;
    }
  }
}

// The shortest token the connector takes is named where a reader looks for
// what it does not do.
TEST(OnlineRunRequestValidation, TheReadmeNamesTheShortestToken) {
  const std::string readme = readWholeFile(std::filesystem::path(TWK_SOURCE_DIR) / "README.md").value;
  const std::size_t section = readme.find("\n## What it does not do\n");
  // Stops on a missing heading, as substr from npos would throw.
  ASSERT_NE(section, std::string::npos);
  // The search starts one past the match, because the heading found begins with the same
  // characters and would give a length of zero. With no later heading, npos minus section still
  // exceeds what is left, so substr runs to the end.
  const std::string part = readme.substr(section, readme.find("\n## ", section + 1) - section);
  EXPECT_NE(part.find("bearer token is shorter than " + std::to_string(kMinLogSecretCharacters) + " characters"),
            std::string::npos)
      << part;
  EXPECT_NE(part.find("or holds any character but visible ASCII (0x21-0x7E"), std::string::npos) << part;
  EXPECT_NE(part.find("up to " + std::to_string(kLogSecretsBytes / 1024) + " KiB of tokens"), std::string::npos) << part;
  // One character under the minimum but visible ASCII throughout, so only the length can refuse
  // it.
  const OnlineRunRequest shortest{"S1", "https://h", BearerToken(std::string(kMinLogSecretCharacters - 1, 't')), 1, ""};
  EXPECT_EQ(validateOnlineRunRequest(shortest).text(), onlineMsg(1, "bad_request"));
}

TEST(OnlineRunRequestValidation, MessageIsInTheRequestLanguage) {
  for (int lang : {0, 2, 4}) {
    // Session, token and URL form are all good, so the check gets as far as the scheme.
    OnlineRunRequest req{"S1", "http://example.test/u", BearerToken("tok-0001"), lang, ""};
    EXPECT_EQ(validateOnlineRunRequest(req).text(), onlineMsg(lang, "https_required"));
  }
}

}  // namespace
}  // namespace twk
