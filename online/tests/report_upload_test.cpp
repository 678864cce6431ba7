#include "online/report_upload.h"

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/file_write.h"
#include "common/time_format.h"
#include "online/online_requests.h"
#include "online/tests/upload_test_server.h"
#include "testsupport/environment.h"
#include "testsupport/guarded_text.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

BatteryReportSnapshot uploadedSnapshot() {
  BatteryReportSnapshot s;
  s.CreatedAt = parseRFC3339("2026-03-01T10:00:00.5+01:00").value;
  s.DataSource = "Tarnwick Vodavarad / TWK VUZI / J2534 / Standard OBD 6/14";
  s.DeltaV = 0.012;
  s.ValidGroupCount = 96;
  s.HaveSOC = true;
  s.SOC = 81.5;
  s.PackVoltage = 398.2;
  s.Platform = "3Y";
  s.VIN = "5YJ3E1EA7KF000001";
  return s;
}

TEST(OnlineUpload, SummaryAndMultipartBody) {
  EXPECT_EQ(onlineUploadSummaryJSON(uploadedSnapshot()),
            R"({"created_at":"2026-03-01T09:00:00Z","data_source":"Tarnwick Vodavarad / TWK VUZI / J2534 / Standard OBD 6/14",)"
            R"("delta_v":0.012,"group_count":96,"have_soc":true,"pack_voltage":398.2,"platform":"3Y","soc":81.5,"vin":"5YJ3E1EA7KF000001"})");
  const MultipartBody m = onlineUploadBody("S-1", "{}", "R.pdf", "%PDF", "b0");
  EXPECT_EQ(m.contentType, "multipart/form-data; boundary=b0");
  EXPECT_EQ(m.body,
            "--b0\r\nContent-Disposition: form-data; name=\"session_id\"\r\n\r\nS-1\r\n"
            "--b0\r\nContent-Disposition: form-data; name=\"summary\"\r\n\r\n{}\r\n"
            "--b0\r\nContent-Disposition: form-data; name=\"report\"; filename=\"R.pdf\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n%PDF\r\n--b0--\r\n");
}

TEST(OnlineUpload, RefusalTextIsCappedAndRedacted) {
  const BearerToken token("tok-refused-4242");
  const std::string reply = "  denied tok-refused-4242 for \"Authorization: Bearer other-secret-9\" " +
                            std::string(1000, 'x') + "  ";
  const std::string text = refusalReplyText(reply, token);
  EXPECT_LE(text.size(), kRefusalReplyBytes);
  EXPECT_EQ(text.rfind("denied [redacted] for \"Authorization: Bearer [redacted]\" x", 0), 0u) << text;
  EXPECT_EQ(refusalReplyText(std::string(511, 'a') + "€", token), std::string(511, 'a'));
}

// A refusal's reply of any length costs no more than its kept part: it is cut
// before it is scrubbed, reading only what is kept and the token's longest
// form past it (the rest of this reply cannot be read at all), and a token
// across the cut, even one that a mark makes again and again, goes whole.
TEST(OnlineUpload, ARefusalIsReadOnlyAsFarAsItIsKept) {
  for (const char* value : {"tok-refused-4242", "dacted]A"}) {
    SCOPED_TRACE(value);
    const BearerToken token(value);
    std::string head = std::string(kRefusalReplyBytes - 4, 'x') + " " + value + "AAAA";
    head.resize(kRefusalReplyBytes + 8 * kMaxTokenBytes, 'y');
    const testing::GuardedText reply(head, 4 << 20, "end");
    EXPECT_EQ(refusalReplyText(reply.text(), token), std::string(kRefusalReplyBytes - 4, 'x') + " [re");
  }
}

// A service that echoes the token back: in its reason phrase, as it got it,
// JSON-escaped (with "/" escaped or not) and percent- or form-encoded. The
// failure text, which goes to the log, holds none of it.
TEST(OnlineUpload, ATokenTheServiceEchoesInAnyFormStaysOutOfTheFailure) {
  testing::TempDir tmp("upload_echo");
  const auto pdf = tmp.path() / "TARNWICK_Tesla_Battery_Report_S-1.pdf";
  ASSERT_FALSE(writeFileAtomic(pdf, "%PDF-1.4 test report"));
  const std::string token = R"(tok"q\[redacted]/+-42)";
  std::string everyByteEscaped = "u=";
  for (const char ch : token) everyByteEscaped += fmt::format("%{:02X}", static_cast<unsigned char>(ch));
  struct Case {
    const char* what;
    testing::CannedAnswer answer;
    std::string error;
  };
  const auto refusal = [](std::string body, std::string reason = {}) {
    testing::CannedAnswer a{401, {}, std::move(body)};
    a.reason = std::move(reason);
    return a;
  };
  const std::string prefix = "serwer odrzucił raport (401 ";
  const Case cases[] = {
      {"reason phrase", refusal("no", "Bad token " + token), prefix + "Bad token [redacted]): no"},
      // Read as the bytes it came in, as the body is, in every build: the log shows what the scrub saw.
      {"reason phrase past ASCII", refusal("no", "Bad caf\xC3\xA9 " + token), prefix + "Bad caf\xC3\xA9 [redacted]): no"},
      {"as sent", refusal("denied " + token + "!"), prefix + "Unauthorized): denied [redacted]!"},
      {"JSON-escaped", refusal(nlohmann::json{{"error", token}}.dump()), prefix + R"(Unauthorized): {"error":"[redacted]"})"},
      {"JSON-escaped with slashes", refusal(R"({"e":"tok\"q\\[redacted]\/+-42"})"), prefix + R"(Unauthorized): {"e":"[redacted]"})"},
      {"percent-encoded", refusal("u=tok%22q%5C%5Bredacted%5D%2F%2B-42"), prefix + "Unauthorized): u=[redacted]"},
      {"percent-encoded in small letters", refusal("u=tok%22q%5c%5bredacted%5d%2f%2b-42"), prefix + "Unauthorized): u=[redacted]"},
      {"percent-encoded, every byte", refusal(everyByteEscaped), prefix + "Unauthorized): u=[redacted]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::UploadTestServer server("", "", c.answer);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/u";
    auto [reply, err] = uploadOnlineReport("S-1", url, BearerToken(token), pdf, uploadedSnapshot());
    EXPECT_EQ(err.text(), c.error);
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].authorization, "Bearer " + token);
  }
}

// A token that would end the Authorization line and begin a header of its own
// never reaches the service, by any caller; nor does any header that holds a line break.
TEST(OnlineUpload, ATokenWithALineBreakSendsNothing) {
  testing::TempDir tmp("upload_injection");
  const auto pdf = tmp.path() / "TARNWICK_Tesla_Battery_Report_S-1.pdf";
  ASSERT_FALSE(writeFileAtomic(pdf, "%PDF-1.4 test report"));
  testing::UploadTestServer server("", "", {});
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/u";
  for (const char* token : {"abc\r\nX-Injected: yes", "abcdefgh\nX-Injected: yes", "abcdefgh\rX-Injected: yes"}) {
    auto [reply, err] = uploadOnlineReport("S-1", url, BearerToken(token), pdf, uploadedSnapshot());
    EXPECT_TRUE(err) << reply.reportID;
  }
  EXPECT_EQ(server.connections(), 0);
  EXPECT_TRUE(server.received().empty());
}

// A service that answers a byte at a time, each byte well within any one
// step's time: the whole exchange is limited (shortened here), so the upload
// fails while the service is still at its reply.
TEST(OnlineUpload, ASlowServiceIsCutOffAtTheLimitOfTheWholeExchange) {
  EXPECT_EQ(onlineUploadLimit(), kUploadLimit);
  testing::TempDir tmp("upload_slow");
  const auto pdf = tmp.path() / "TARNWICK_Tesla_Battery_Report_S-1.pdf";
  ASSERT_FALSE(writeFileAtomic(pdf, "%PDF-1.4 test report"));
  struct ShorterLimit {
    ShorterLimit() { setOnlineUploadLimitForTests(std::chrono::milliseconds(1500)); }
    ~ShorterLimit() { setOnlineUploadLimitForTests(std::nullopt); }
  } shorter;
  EXPECT_EQ(onlineUploadLimit(), std::chrono::milliseconds(1500));
  testing::CannedAnswer slow;
  slow.everyByte = std::chrono::milliseconds(100);  // some 25 s for the whole reply
  {
    testing::UploadTestServer server("", "", slow);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/u";
    auto [reply, err] = uploadOnlineReport("S-1", url, BearerToken("tok-slow-upload-1"), pdf, uploadedSnapshot());
    // Back while the service is still at its reply.
    EXPECT_EQ(server.wholeReplies(), 0);
    EXPECT_EQ(err.text().rfind("nie udało się przesłać raportu na serwer: ", 0), 0u) << err.text() << reply.reportID;
    EXPECT_EQ(server.received().size(), 1u);
    EXPECT_TRUE(server.waitForServed(1, std::chrono::seconds(60)));
  }
}

#ifndef _WIN32
using testing::kUploadTestData;

class OnlineUploadServer : public ::testing::Test {
 protected:
  testing::TempDir tmp{"upload"};
  testing::ScopedEnvironmentVariable trust{"SSL_CERT_FILE", kUploadTestData + "test_ca.pem"};
  std::filesystem::path pdf = tmp.path() / "TARNWICK_Tesla_Battery_Report_S-1.pdf";
  const BearerToken token{"tok-upload-31337"};

  void SetUp() override { ASSERT_FALSE(writeFileAtomic(pdf, "%PDF-1.4 test report")); }
};

TEST_F(OnlineUploadServer, Outcomes) {
  struct Case {
    const char* what;
    std::string cert;  // server certificate base name; empty: plain HTTP
    std::string host;
    testing::CannedAnswer answer;
    std::string error;  // beginning of the error; empty: success
    bool reachesService;
  };
  testing::CannedAnswer created;
  testing::CannedAnswer onlyID{201, {}, R"({"report_id":"R-2"})"};
  testing::CannedAnswer redirect{302, {{"Location", "https://localhost:1/steal"}}, "moved"};
  testing::CannedAnswer refused{403, {}, "forbidden: tok-upload-31337 " + std::string(2000, 'y')};
  testing::CannedAnswer garbage{200, {}, "<html>"};
  const Case cases[] = {
      {"https to localhost", "upload_server", "localhost", created, "", true},
      {"https to the loopback address", "upload_server", "127.0.0.1", created, "", true},
      {"plain http to the loopback address", "", "127.0.0.1", created, "", true},
      {"only a report id", "upload_server", "localhost", onlyID, "", true},
      {"untrusted certificate", "untrusted_server", "localhost", created, "nie udało się przesłać raportu na serwer: TLS", false},
      {"certificate of another name", "wrong_name_server", "localhost", created, "nie udało się przesłać raportu na serwer: TLS", false},
      {"redirect", "upload_server", "localhost", redirect, "serwer odrzucił raport (302 Found): moved", true},
      {"refused", "upload_server", "localhost", refused, "serwer odrzucił raport (403 Forbidden): forbidden: [redacted] yyy", true},
      {"reply that is no JSON", "upload_server", "localhost", garbage, "nieprawidłowa odpowiedź serwera raportów", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::UploadTestServer server(c.cert.empty() ? "" : kUploadTestData + c.cert + ".pem",
                                     c.cert.empty() ? "" : kUploadTestData + c.cert + ".key", c.answer);
    const std::string url =
        (c.cert.empty() ? "http://" : "https://") + c.host + ":" + std::to_string(server.port()) + "/api/upload?x=1";
    auto [reply, err] = uploadOnlineReport("S-1", url, token, pdf, uploadedSnapshot());
    EXPECT_EQ(err.text().substr(0, c.error.size()), c.error) << err.text();
    EXPECT_EQ(err.text().find("tok-upload-31337"), std::string::npos);
    if (c.error.empty()) {
      const bool onlyTheID = c.answer.body.find("report_url") == std::string::npos;
      EXPECT_EQ(reply.reportID, onlyTheID ? "R-2" : "R-1");
      EXPECT_EQ(reply.reportURL.empty(), onlyTheID);
    }
    const auto got = server.received();
    ASSERT_EQ(got.size(), c.reachesService ? 1u : 0u);
    if (!got.empty()) {
      EXPECT_EQ(got[0].target, "/api/upload?x=1");
      EXPECT_EQ(got[0].authorization, "Bearer tok-upload-31337");
      EXPECT_EQ(got[0].contentType.rfind("multipart/form-data; boundary=", 0), 0u);
      EXPECT_NE(got[0].body.find("filename=\"TARNWICK_Tesla_Battery_Report_S-1.pdf\""), std::string::npos);
      EXPECT_NE(got[0].body.find("%PDF-1.4 test report"), std::string::npos);
    }
  }
  // Nothing but loopback travels over plain http.
  EXPECT_TRUE(uploadOnlineReport("S-1", "http://reports.example.test/u", token, pdf, uploadedSnapshot()).error);
}
#endif

}  // namespace
}  // namespace twk
