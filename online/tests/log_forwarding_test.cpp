#include "online/log_forwarding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/file_write.h"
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
// whatever pieces its output is read, between a driver's own output: every
// token the agent accepted is gone from them, even two that overlap, and
// what was no line of the log is kept for the agent's own line.
TEST(LogForwarding, AWorkersLinesLoseEveryTokenTheAgentAccepted) {
  testing::TempDir tmp("log_forwarding");
  testing::ScopedEnvironmentVariable local("LOCALAPPDATA", tmp.text());
  testing::ScopedLogSecrets secrets;
  const std::string first = "AAAA-BBBB-CCCC-1111", second = "CCCC-1111-DDDD-EEEE";
  ASSERT_FALSE(accept(first));
  ASSERT_FALSE(accept(second));
  const TimePoint t = now();
  // The worker's refusal, already scrubbed of its own token there: what is left of the other one goes too.
  const LogArg reply[] = {Error("403 refused AAAA-BBBB-CCCC-1111-DDDD-EEEE end"), 403,
                          Error("refused AAAA-BBBB-[redacted] end")};
  const LogArg bare[] = {fromOutside("u=AAAA-BBBB-CCCC%2D1111")};
  std::string output = "driver: hello";  // no line end of its own
  output += LogForwarding::encode("upload error: {} status={} worker's own: {}", reply, t);
  output += "driver: bye\r\n";
  output += LogForwarding::encode("echo {}", bare, t);
  for (const std::size_t piece : {1u, 7u, 4096u}) {
    SCOPED_TRACE(piece);
    std::filesystem::remove(onlineConnectorDir() / "connector.log");
    WorkerErrorStream stream(onlineConnectorDir());
    for (std::size_t at = 0; at < output.size(); at += piece) stream.take(std::string_view(output).substr(at, piece));
    EXPECT_EQ(stream.finish(), "driver: hello\ndriver: bye\n");
    const std::string log = logText();
    EXPECT_NE(log.find(R"(upload error: "403 refused [redacted] end" status=403 worker's own: "refused [redacted] end")"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(R"(echo "u=[redacted]")"), std::string::npos) << log;
    EXPECT_TRUE(noPieceOf(log, first) && noPieceOf(log, second)) << log;
    EXPECT_EQ(log.find("driver"), std::string::npos) << log;
  }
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
