#include "online/technical_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <type_traits>

#include "common/file_write.h"
#include "online/commander_accumulator.h"
#include "online/log_redaction.h"
#include "online/online_messages.h"
#include "online/online_requests.h"
#include "online/tests/log_secrets_scope.h"
#include "platform/file_append.h"
#include "testsupport/environment.h"
#include "testsupport/guarded_text.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {
namespace fs = std::filesystem;

// Raw texts cannot be handed to the log: they must come through fromOutside() or be literals.
static_assert(!std::is_constructible_v<LogArg, std::string>);
static_assert(!std::is_constructible_v<LogArg, std::string_view>);
static_assert(!std::is_constructible_v<LogArg, const char*>);
static_assert(std::is_constructible_v<LogArg, const BearerToken&>);

const std::regex kTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d))");

std::string fileText(const fs::path& p) { return readWholeFile(p).value; }

TEST(TechnicalLog, LineFormats) {
  struct Case {
    LogLine line;
    std::string expected;
  };
  const Case cases[] = {
      {formatLogLine("run lang={} frames={} id=0x{:X}", {1, 42u, 0x6F2u}), "run lang=1 frames=42 id=0x6F2"},
      {formatLogLine("soc={:.1f} ok={}", {81.25, true}), "soc=81.2 ok=true"},
      {formatLogLine("session={} origin={}", {LogArg(fromOutside("ab\"c\nd")), LogArg(fromOutside("https://x"))}),
       "session=\"ab\\\"c\\nd\" origin=\"https://x\""},
      {formatLogLine("upload failed: {}", {Error("HTTP 500\r\nboom")}), "upload failed: \"HTTP 500\\r\\nboom\""},
      {formatLogLine("stage {}", {"TRANSPORT_READ"}), "stage TRANSPORT_READ"},
      {formatLogLine("ctl {}", {LogArg(fromOutside(std::string("a\x01z", 3)))}), "ctl \"a\\x01z\""},
      // A format that does not fit its arguments still leaves a line.
      {formatLogLine("bad {} {}", {1}), "\"bad {} {}\" 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line.text(), c.expected);

  const std::string longText(500, 'x');
  const std::string capped = quoteOutsideText(longText);
  EXPECT_EQ(capped, "\"" + std::string(kLoggedOutsideTextBytes, 'x') + "\"...(+300 bytes)");
  // The cut never splits a character of several bytes.
  const std::string euros = std::string(kLoggedOutsideTextBytes - 1, 'a') + "€€";
  EXPECT_EQ(quoteOutsideText(euros), "\"" + std::string(kLoggedOutsideTextBytes - 1, 'a') + "\"...(+6 bytes)");
}

// A peer's Unicode line ends (NEL, LINE and PARAGRAPH SEPARATOR) are escaped
// like the others: a reader that honours them sees no line of the peer's making.
TEST(TechnicalLog, UnicodeLineEndsOfAPeerAreEscaped) {
  struct Case {
    std::string text, logged;
  };
  const Case cases[] = {
      {"a\u2028" "2026-01-01T00:00:00Z session \"FORGED\": COMPLETE", R"("a\u20282026-01-01T00:00:00Z session \"FORGED\": COMPLETE")"},
      {"b\u2029c", R"("b\u2029c")"},
      {"d\u0085e", R"("d\u0085e")"},
      {"\u2028\u2029\u0085", R"("\u2028\u2029\u0085")"},
      // Neighbours of the three stay as they are.
      {"\u2027\u202a\u0084\u00a0", "\"\u2027\u202a\u0084\u00a0\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    const std::string line = formatLogLine("refused {}", {fromOutside(c.text)}).text();
    EXPECT_EQ(line, "refused " + c.logged);
    for (const char* end : {"\u2028", "\u2029", "\u0085"}) EXPECT_EQ(line.find(end), std::string::npos);
  }
}

TEST(TechnicalLog, AppendsTimedLinesAndRotatesAtFiveMiB) {
  testing::TempDir tmp("connector_log");
  const fs::path dir = tmp.path() / "logs";
  appendTechnicalLogLine(dir, formatLogLine("agent started"));
  appendTechnicalLogLine(dir, formatLogLine("worker done"));
  const std::string text = fileText(dir / "connector.log");
  const std::regex twoLines(R"((\S+) agent started\n(\S+) worker done\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m, twoLines)) << text;
  EXPECT_TRUE(std::regex_match(m[1].str(), kTime)) << m[1];

  const std::string filler(kConnectorLogRotateBytes - 10, 'f');
  ASSERT_FALSE(writeFileAtomic(dir / "connector.log", filler));
  appendTechnicalLogLine(dir, formatLogLine("after rotation"));
  EXPECT_EQ(fs::file_size(dir / "connector.log.1"), filler.size());
  EXPECT_TRUE(fileText(dir / "connector.log").ends_with(" after rotation\n"));
  EXPECT_LT(fs::file_size(dir / "connector.log"), 100u);
}

TEST(TechnicalLog, FolderFollowsLocalAppDataOrTheTemporaryFolder) {
  testing::TempDir tmp("connector_dir");
  {
    testing::ScopedEnvironmentVariable local("LOCALAPPDATA", tmp.text("local"));
    EXPECT_EQ(onlineConnectorDir(), tmp.path() / "local" / "Tarnwick" / "TWKDIAGConnector" / "logs");
    onlineTechnicalLog("probe {}", 7);
    EXPECT_TRUE(fileText(onlineConnectorDir() / "connector.log").ends_with(" probe 7\n"));
  }
  testing::ScopedEnvironmentVariable local("LOCALAPPDATA", "");
  testing::ScopedEnvironmentVariable tmpdir("TMPDIR", tmp.text("temp"));
  testing::ScopedEnvironmentVariable tmpvar("TMP", tmp.text("temp"));
  testing::ScopedEnvironmentVariable tempvar("TEMP", tmp.text("temp"));
  fs::create_directories(tmp.path() / "temp");
  onlineTechnicalLog("fallback");
  const fs::path expected = tmp.path() / "temp" / "Tarnwick" / "TWKDIAGConnector" / "logs" / "connector.log";
  EXPECT_TRUE(fileText(expected).ends_with(" fallback\n"));
}

// The token must not reach the log by any road: as the token itself, quoted as
// an outside text, inside an error, or inside a whole request body.
TEST(TechnicalLog, BearerTokenNeverReachesTheLog) {
  testing::TempDir tmp("connector_token");
  testing::ScopedEnvironmentVariable local("LOCALAPPDATA", tmp.text());
  testing::ScopedLogSecrets secrets;
  const std::string secret = "tok-9f8e7d6c5b4a";
  const BearerToken token(secret);
  token.keepOutOfLog();
  onlineTechnicalLog("run token={}", token);
  onlineTechnicalLog("request body={}", fromOutside(R"({"session_id":"s1","token":")" + secret + R"("})"));
  onlineTechnicalLog("upload: {}", Error("401 for Bearer " + secret));
  onlineTechnicalLog("header {}", fromOutside(token.authorizationHeader().value));
  onlineTechnicalLog("raw {}", fromOutside(secret));
  // A read session named like the token, expired: the accumulator's own line.
  commanderAccumulator stale = newCommanderAccumulator(secret, now() - std::chrono::hours(1));
  saveCommanderAccumulator(&stale, true, tmp.path() / kCommanderAccumulatorFile, now() - std::chrono::hours(1));
  loadCommanderAccumulator(secret, tmp.path() / kCommanderAccumulatorFile);
  const std::string log = fileText(onlineConnectorDir() / "connector.log");
  EXPECT_EQ(log.find(secret), std::string::npos) << log;
  EXPECT_NE(log.find("run token=[redacted]"), std::string::npos) << log;
  EXPECT_NE(log.find("raw \"[redacted]\""), std::string::npos) << log;
  EXPECT_NE(log.find("accumulator expired session=\"[redacted]\""), std::string::npos) << log;
  EXPECT_EQ(token.authorizationHeader().value, "Bearer " + secret);
}

// Tokens of every length, in either order: the short ones are refused before
// they are registered, and a registered one that holds another, or is held in
// the marker, leaves neither a piece of itself nor a torn word behind.
TEST(TechnicalLog, TokensOfAnyLengthInEitherOrderLeaveNothingOfThemselves) {
  testing::TempDir tmp("connector_tokens");
  testing::ScopedEnvironmentVariable local("LOCALAPPDATA", tmp.text());
  testing::ScopedLogSecrets secrets;
  const auto accept = [](const std::string& token) {
    const OnlineRunRequest req{"S-1", "https://reports.example.test/u", BearerToken(token), 1, ""};
    return acceptOnlineRunRequest(req);
  };
  for (const char* tooShort : {"o", "t", "tok", "1234567", "  tok-7 \t"}) {
    EXPECT_EQ(accept(tooShort).text(), onlineMsg(1, "bad_request")) << tooShort;
  }
  EXPECT_TRUE(registeredLogSecrets().empty());
  // Shorter before longer, longer before shorter, and the marker's own word.
  for (const char* token : {"tok-9f8e", "tok-9f8e7d6c5b4a", "Bearer-long-secret-0042", "Bearer-l", "redacted"}) {
    EXPECT_FALSE(accept(token)) << token;
  }
  onlineTechnicalLog("USB listener token={} sid={}", fromOutside("tok-9f8e7d6c5b4a"), fromOutside("tok-9f8e"));
  onlineTechnicalLog("upload: {}", Error("401 for Bearer-long-secret-0042 and Bearer-l"));
  onlineTechnicalLog("raw {} listener", fromOutside("tok-9f8e7d6c5b4a/tok-9f8e/redacted [redacted]"));
  const std::string log = fileText(onlineConnectorDir() / "connector.log");
  std::vector<std::string> messages;
  for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = log.substr(at, end - at);
    messages.push_back(line.substr(line.find(' ') + 1));
  }
  EXPECT_EQ(messages, (std::vector<std::string>{
                          R"(USB listener token="[redacted]" sid="[redacted]")",
                          R"(upload: "401 for [redacted] and [redacted]")",
                          R"(raw "[redacted]/[redacted]/[redacted] [redacted]" listener)",
                      }));
}

// Every value that goes into a line loses every accepted token in every form a
// peer may echo it in, whole even where tokens overlap one another or a mark;
// the program's own words stand, whatever a token is called.
TEST(TechnicalLog, ValuesLoseEveryFormOfEveryTokenAndTheProgramsWordsStand) {
  testing::TempDir tmp("connector_forms");
  testing::ScopedEnvironmentVariable local("LOCALAPPDATA", tmp.text());
  testing::ScopedLogSecrets secrets;
  for (const char* token : {"tok[redacted]-0042", "overlap-AAAA-BBBB", "BBBB-CCCC-overlap", R"(tok"q\x-0042)", "listener",
                            R"(ab\ncdefgh)", R"(ab\"cd-123)"}) {
    const OnlineRunRequest req{"S-1", "https://reports.example.test/u", BearerToken(token), 1, ""};
    ASSERT_FALSE(acceptOnlineRunRequest(req)) << token;
  }
  struct Case {
    LogLine line;
    std::string expected;
  };
  const Case cases[] = {
      {formatLogLine("echo {}", {fromOutside("body tok[redacted]-0042 end")}), R"(echo "body [redacted] end")"},
      {formatLogLine("echo {}", {Error("401 for overlap-AAAA-BBBB-CCCC-overlap")}), R"(echo "401 for [redacted]")"},
      {formatLogLine("echo {}", {fromOutside(R"({"error":"tok\"q\\x-0042"})")}), R"(echo "{\"error\":\"[redacted]\"}")"},
      {formatLogLine("echo {}", {fromOutside("u=tok%22q%5Cx-0042")}), R"(echo "u=[redacted]")"},
      // The log's own escapes would write these tokens: a line break as "\n", a quote as "\"".
      {formatLogLine("echo {}", {fromOutside("<ab\ncdefgh>")}), R"(echo "<[redacted]>")"},
      {formatLogLine("echo {}", {fromOutside(R"(<ab"cd-123>)")}), R"(echo "<[redacted]>")"},
      {formatLogLine("USB listener ignored interface switch request={}; route remains j2534", {fromOutside("commander")}),
       R"(USB listener ignored interface switch request="commander"; route remains j2534)"},
      {formatLogLine("session {}: route locked listener={}", {fromOutside("a listener b"), "127.0.0.1:17631"}),
       R"(session "a [redacted] b": route locked listener=127.0.0.1:17631)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line.text(), c.expected);
}

// A token's Base64, at each of its alignments inside a longer Base64 text,
// goes as its other forms do: the store keeps every form the scrub knows.
TEST(TechnicalLog, ATokensBase64GoesAtEachAlignment) {
  testing::ScopedLogSecrets secrets;
  ASSERT_TRUE(registerLogSecret(R"(HOQ2"a\b/c%d+e=f&g<h>-75bce788)"));
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"refused SE9RMiJhXGIvYyVkK2U9ZiZnPGg+LTc1YmNlNzg4 end", R"(refused "refused [redacted] end")"},
      {"refused eEhPUTIiYVxiL2MlZCtlPWYmZzxoPi03NWJjZTc4OHl6 end", R"(refused "refused eE[redacted]Hl6 end")"},
      {"refused eHlIT1EyImFcYi9jJWQrZT1mJmc8aD4tNzViY2U3ODh6 end", R"(refused "refused eHl[redacted]h6 end")"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatLogLine("refused {}", {fromOutside(c.text)}).text(), c.expected);
}

// However many requests come after a token (each answered 409, say, with a
// token of its own), the first stays out of every later line.
TEST(TechnicalLog, ATokenStaysOutHoweverManyRequestsComeAfterIt) {
  testing::TempDir tmp("connector_many");
  testing::ScopedEnvironmentVariable local("LOCALAPPDATA", tmp.text());
  testing::ScopedLogSecrets secrets;
  const auto accept = [](const std::string& token) {
    return acceptOnlineRunRequest({"S-1", "https://reports.example.test/u", BearerToken(token), 1, ""});
  };
  const std::string first = "tok-first-0001";
  ASSERT_FALSE(accept(first));
  for (int i = 0; i < 70; ++i) ASSERT_FALSE(accept("tok-later-" + std::to_string(1000 + i)));
  onlineTechnicalLog("POST /interface body={}", fromOutside(R"({"token":")" + first + R"("})"));
  const std::string log = fileText(onlineConnectorDir() / "connector.log");
  EXPECT_EQ(log.find(first), std::string::npos) << log;
  EXPECT_NE(log.find(R"(body="{\"token\":\"[redacted]\"}")"), std::string::npos) << log;
}

// A long outside text costs no more than its logged part: only so much of it
// is read as is logged and as a token's longest form past that, the rest is
// only counted (here it cannot be read at all).
TEST(TechnicalLog, AnOutsideTextIsReadOnlyAsFarAsItsLoggedPartAndATokenPastIt) {
  testing::ScopedLogSecrets secrets;
  for (const char* token : {"tok-long-0001", "dacted]A"}) {
    const OnlineRunRequest req{"S-1", "https://reports.example.test/u", BearerToken(token), 1, ""};
    ASSERT_FALSE(acceptOnlineRunRequest(req)) << token;
  }
  std::string head = std::string(150, 'x') + " tok-long-0001 dacted]AAAA";
  head.resize(kOutsideTextReadBytes, 'y');
  const testing::GuardedText text(head, 4 << 20, "end");
  const LogLine line = formatLogLine("reply {}", {fromOutside(text.text())});
  EXPECT_EQ(line.text(), "reply \"" + std::string(150, 'x') + " [redacted] [redacted]" + std::string(174 - 150, 'y') +
                             "\"...(+" + std::to_string(text.text().size() - kLoggedOutsideTextBytes) + " bytes)");
}

TEST(TechnicalLog, RedactionLeavesTextWithoutSecretsAlone) {
  testing::ScopedLogSecrets secrets;
  EXPECT_EQ(redactLogSecrets("[redacted] stays"), "[redacted] stays");
  EXPECT_FALSE(registerLogSecret("short"));
  EXPECT_TRUE(registerLogSecret("abcdefgh"));
  EXPECT_EQ(redactLogSecrets("xabcdefghabcdefgh [redacted]abcdefgh"), "x[redacted][redacted] [redacted][redacted]");
  EXPECT_EQ(redactLogSecrets("abcdefg habcdefg"), "abcdefg habcdefg");
}

// Tokens come faster than their layers are joined: each is found from the
// moment it is registered, none is lost by a join, and a join that ends after
// the store was put back brings none of the earlier tokens back.
TEST(TechnicalLog, EveryTokenIsFoundWhileLayersAreJoined) {
  testing::ScopedLogSecrets secrets;
  const auto tokenOf = [](int round, int i) { return "tok-" + std::to_string(round) + "-" + std::to_string(i) + "-abcdefgh"; };
  for (int round = 0; round < 2; ++round) {
    std::string all;
    for (int i = 0; i < 300; ++i) {
      ASSERT_TRUE(registerLogSecret(tokenOf(round, i)));
      ASSERT_EQ(redactLogSecrets("a " + tokenOf(round, i) + " b"), "a [redacted] b") << i;
      all += tokenOf(round, i) + " ";
    }
    if (round == 0) {
      restoreLogSecrets({});
      ASSERT_TRUE(waitLogSecretJoins(std::chrono::seconds(30)));
      EXPECT_TRUE(registeredLogSecrets().empty());
      EXPECT_EQ(redactLogSecrets(all), all);
    } else {
      ASSERT_TRUE(waitLogSecretJoins(std::chrono::seconds(30)));
      std::string expected;
      for (int i = 0; i < 300; ++i) expected += "[redacted] ";
      EXPECT_EQ(redactLogSecrets(all), expected);
      EXPECT_EQ(registeredLogSecrets().size(), 300u);
    }
  }
}

TEST(StageFile, HoldsOnlyTheLastStageOfASequence) {
  testing::TempDir tmp("stage");
  const fs::path dir = tmp.path() / "logs";
  EXPECT_EQ(readOnlineLastStage(dir), "unknown");
  OnlineStageFile stages(dir);
  for (const char* s : {"SESSION_RESET", "TRANSPORT_SELECT_J2534", "J2534_OPEN_Scanner_X_OBD_6_14", "CAN_READ_LOOP",
                        "DECODE_RX_0x132", "TRANSPORT_READ"}) {
    stages.write(s);
  }
  const std::string text = fileText(dir / "last_stage.txt");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(text, m, std::regex(R"((\S+) \| TRANSPORT_READ\r\n)"))) << text;
  EXPECT_TRUE(std::regex_match(m[1].str(), kTime));
  EXPECT_EQ(readOnlineLastStage(dir), text.substr(0, text.size() - 2));
}

TEST(StageFile, AnInterruptedRewriteStillReadsAsAStage) {
  testing::TempDir tmp("stage_crash");
  const fs::path dir = tmp.path();
  OnlineStageFile stages(dir);
  stages.write("J2534_OPEN_A_very_long_driver_name_OBD_3_11");
  const std::string first = readOnlineLastStage(dir);
  ASSERT_NE(first, "unknown");
  // A worker killed between two stages leaves the first one whole.
  EXPECT_EQ(readOnlineLastStage(dir), first);
  // One killed inside a rewrite, after the write and before the cut, leaves the
  // new line followed by the tail of the longer old one.
  auto [raw, err] = platform::openRewritableFile(dir / "last_stage.txt", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_FALSE(err);
  const std::string shorter = onlineStageLine("TRANSPORT_READ", now());
  ASSERT_FALSE(raw->writeAtStart(shorter));
  raw.reset();
  EXPECT_GT(fs::file_size(dir / "last_stage.txt"), shorter.size());
  EXPECT_EQ(readOnlineLastStage(dir), shorter.substr(0, shorter.size() - 2));
  // The next stage of a new worker cuts the tail away.
  OnlineStageFile next(dir);
  next.write("TRANSPORT_CLOSED");
  const std::string after = fileText(dir / "last_stage.txt");
  EXPECT_TRUE(after.ends_with(" | TRANSPORT_CLOSED\r\n")) << after;
  EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 1);
}

TEST(StageFile, ProcessStageFollowsTheConnectorFolder) {
  testing::TempDir tmp("stage_process");
  testing::ScopedEnvironmentVariable local("LOCALAPPDATA", tmp.text());
  onlineStage("TRANSPORT_CLOSE");
  onlineStage("TRANSPORT_CLOSED");
  closeOnlineStageFile();
  EXPECT_TRUE(readOnlineLastStage().ends_with(" | TRANSPORT_CLOSED"));
}

}  // namespace
}  // namespace twk
