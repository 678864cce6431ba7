#include "online/log_forwarding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/file_write.h"
#include "common/time_format.h"
#include "online/log_redaction.h"
#include "online/online_requests.h"
#include "online/tests/log_secrets_scope.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

std::string logText() { return readWholeFile(onlineConnectorDir() / "connector.log").value; }

Error accept(const std::string& token) {
  return acceptOnlineRunRequest({"S-1", "https://reports.example.test/u", BearerToken(token), 1, ""});
}

// No 8-byte piece of the token is left in the text.
bool noPieceOf(const std::string& text, const std::string& token) {
  for (std::size_t i = 0; i + 8 <= token.size(); ++i) {
    if (text.find(token.substr(i, 8)) != std::string::npos) return false;
  }
  return true;
}

// A worker's lines, written as a worker writes them (its values unscrubbed:
// a worker knows no token but its own), reach the log through the agent, in
// whatever pieces its channel is read: every token the agent accepted is gone
// from them, even two that overlap.
TEST(LogForwarding, AWorkersLinesLoseEveryTokenTheAgentAccepted) {
  testing::TempDir tmp("log_forwarding");
  testing::ScopedEnvironmentVariable local("LOCALAPPDATA", tmp.text());
  testing::ScopedLogSecrets secrets;
  const std::string first = "AAAA-BBBB-CCCC-1111", second = "CCCC-1111-DDDD-EEEE";
  ASSERT_FALSE(accept(first));
  ASSERT_FALSE(accept(second));
  // The worker's refusal, already scrubbed of its own token there: what is left of the other one goes too.
  const LogArg reply[] = {Error("403 refused AAAA-BBBB-CCCC-1111-DDDD-EEEE end"), 403,
                          Error("refused AAAA-BBBB-[redacted] end")};
  const LogArg bare[] = {fromOutside("u=AAAA-BBBB-CCCC%2D1111")};
  const std::string output = LogForwarding::encode("upload error: {} status={} worker's own: {}", reply) +
                             LogForwarding::encode("echo {}", bare);
  for (const std::size_t piece : {1u, 7u, 4096u}) {
    SCOPED_TRACE(piece);
    std::filesystem::remove(onlineConnectorDir() / "connector.log");
    WorkerLogStream stream(onlineConnectorDir());
    for (std::size_t at = 0; at < output.size(); at += piece) stream.take(std::string_view(output).substr(at, piece));
    stream.finish();
    const std::string log = logText();
    EXPECT_NE(log.find(R"(upload error: "403 refused [redacted] end" status=403 worker's own: "refused [redacted] end")"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(R"(echo "u=[redacted]")"), std::string::npos) << log;
    EXPECT_TRUE(noPieceOf(log, first) && noPieceOf(log, second)) << log;
    EXPECT_EQ(log.find("broken"), std::string::npos) << log;
  }
}

// A token that equals a word of the program, or a piece of a format, changes
// nothing of a forwarded line but the texts from outside: the words and the
// figures stand under their own labels.
TEST(LogForwarding, TheProgramsWordsAndFiguresStandWhateverTokenEqualsThem) {
  testing::TempDir tmp("log_words");
  testing::ScopedEnvironmentVariable local("LOCALAPPDATA", tmp.text());
  testing::ScopedLogSecrets secrets;
  for (const char* token : {"complete", "transport", "snapshot", "generation", "starting", "frames={}", "unique={}"})
    ASSERT_FALSE(accept(token)) << token;
  struct Case {
    std::string line, logged;
  };
  const LogArg session[] = {fromOutside("S-1")};
  const LogArg loop[] = {fromOutside("S-1"), 4661, 26, "3Y"};
  const LogArg echoed[] = {fromOutside("transport complete"), "complete"};
  const Case cases[] = {
      {LogForwarding::encode("session {}: runtime reset complete", session), R"(session "S-1": runtime reset complete)"},
      {LogForwarding::encode("session {}: PDF generation", session), R"(session "S-1": PDF generation)"},
      {LogForwarding::encode("session {}: PDF ready; upload starting", session),
       R"(session "S-1": PDF ready; upload starting)"},
      {LogForwarding::encode("session {}: CAN loop finished; frames={} unique=1 bms_tx={} platform={}", loop),
       R"(session "S-1": CAN loop finished; frames=4661 unique=1 bms_tx=26 platform=3Y)"},
      // What came from outside is scrubbed all the same; the program's own text value is not.
      {LogForwarding::encode("peer said {}; snapshot {}", echoed), R"(peer said "[redacted] [redacted]"; snapshot complete)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    std::filesystem::remove(onlineConnectorDir() / "connector.log");
    ASSERT_TRUE(LogForwarding::append(onlineConnectorDir(), std::string_view(c.line).substr(0, c.line.size() - 1)));
    const std::string log = logText();
    ASSERT_GT(log.size(), 26u);
    EXPECT_EQ(log.substr(log.find(' ') + 1), c.logged + "\n");
  }
}

// The channel carries the worker's lines alone, and the agent stamps their
// time: a time given in a line counts for nothing. What is no whole line of
// ours (one that does not parse, one past the bound, one the worker's end cut
// short) is logged as broken, scrubbed like any outside text, and the lines
// around it are written as ever.
TEST(LogForwarding, TheAgentStampsTheTimeAndABrokenLineIsLoggedAsBroken) {
  testing::TempDir tmp("log_broken");
  testing::ScopedEnvironmentVariable local("LOCALAPPDATA", tmp.text());
  testing::ScopedLogSecrets secrets;
  const std::string token = "tok-broken-line-4242";
  ASSERT_FALSE(accept(token));
  const LogArg none[] = {0};
  const std::string good = LogForwarding::encode("line {}", none);
  // A time of its own (0001-01-01) in front of the worker's words.
  const std::string timed = R"({"t":-62135596800000,"f":"cmVwb3J0IGFjY2VwdGVk","a":[]})" "\n";
  const std::string overlong(kForwardedLineBytes + 5, 'x');
  WorkerLogStream stream(onlineConnectorDir());
  const TimePoint before = now();
  stream.take(good);
  stream.take(timed);
  stream.take("garbage " + token + " end\n");
  stream.take(good);
  stream.take(overlong + "\n");
  stream.take(good);
  stream.take(good.substr(0, 12));  // the worker ended in the middle of a line
  stream.finish();
  const std::string log = logText();
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < log.size();) {
    const std::size_t end = log.find('\n', at);
    lines.push_back(log.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 7u) << log;
  const std::string year = formatRFC3339Local(before, Fraction::None).substr(0, 4);
  for (const std::string& l : lines) EXPECT_EQ(l.substr(0, 4), year) << l;
  const auto words = [&](std::size_t i) { return lines[i].substr(lines[i].find(' ') + 1); };
  EXPECT_EQ(words(0), "line 0");
  EXPECT_EQ(words(1), "report accepted");
  EXPECT_EQ(words(2), R"(worker log line broken: "garbage [redacted] end")");
  EXPECT_EQ(words(3), "line 0");
  EXPECT_EQ(words(4), "worker log line broken: \"" + std::string(kLoggedOutsideTextBytes, 'x') + "\"...(+" +
                          std::to_string(overlong.size() - kLoggedOutsideTextBytes) + " bytes)");
  EXPECT_EQ(words(5), "line 0");
  std::string cut;
  for (const char c : good.substr(0, 12)) cut += c == '"' ? std::string("\\\"") : std::string(1, c);
  EXPECT_EQ(words(6), "worker log line broken: \"" + cut + "\"");
}

// The tokens are kept up to kLogSecretsBytes together, and past that no text
// from outside goes into the log at all, with one line that says so.
TEST(LogForwarding, EveryAcceptedTokenStaysOutUntilTheBoundAndThenEveryOutsideText) {
  testing::TempDir tmp("log_bound");
  testing::ScopedEnvironmentVariable local("LOCALAPPDATA", tmp.text());
  testing::ScopedLogSecrets secrets;
  const std::string first = "tok-first-0001";
  ASSERT_FALSE(accept(first));
  // Long tokens up to the bound; the one past it withholds every outside text.
  const std::size_t perToken = kMaxLogSecretBytes;
  std::size_t n = 0;
  while (!logOutsideTextsWithheld()) {
    std::string token(perToken, 'a' + static_cast<char>(n % 26));
    token += std::to_string(n++);
    token.resize(perToken, 'z');
    ASSERT_FALSE(accept(token));
    ASSERT_LT(n, 2 * kLogSecretsBytes / perToken);
  }
  EXPECT_GE(n * perToken, kLogSecretsBytes - perToken);
  const std::string unknown = "tok-never-registered-42";
  ASSERT_FALSE(accept(unknown));
  onlineTechnicalLog("later body={} size={}", fromOutside(unknown + " " + first), 7);
  const std::string log = logText();
  EXPECT_NE(log.find("technical log: the accepted tokens kept out of it reached 262144 bytes"), std::string::npos);
  EXPECT_NE(log.find(R"(later body="[redacted]" size=7)"), std::string::npos) << log.substr(log.size() - 300);
  EXPECT_EQ(log.find(unknown), std::string::npos);
  EXPECT_EQ(log.find(first), std::string::npos);
}

}  // namespace
}  // namespace twk
