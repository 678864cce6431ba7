// The agent as the technician runs it: the real program with "--online-agent"
// on two loopback ports of the test's own, its workers the real program too,
// the simulated pass-thru driver with a simulated Model 3/Y, the stand-in
// browser on the search path and a report service of the test on 127.0.0.1.
#include <gtest/gtest.h>

#include <utility>  // Boost 1.74's Asio needs it before itself under C++20

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/file_write.h"
#include "common/path_text.h"
#include "common/text.h"
#include "online/agent_routes.h"
#include "online/agent_server.h"
#include "online/online_messages.h"
#include "online/tests/log_secrets_scope.h"
#include "online/tests/upload_test_server.h"
#include "online/worker_supervisors.h"
#include "platform/win32/wide.h"
#include "testsupport/environment.h"
#include "testsupport/sim_scenarios.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/program_process.h"
#include "testsupport/win32/sim_driver.h"

namespace twk {
namespace {
namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using nlohmann::json;

constexpr const char* kOrigin = "http://localhost:5173";
constexpr const char* kToken = "tok-agent-e2e-8675309";

int freePort() {
  asio::io_context ioc;
  tcp::acceptor a(ioc, {asio::ip::make_address_v4("127.0.0.1"), 0});
  return a.local_endpoint().port();
}

struct Reply {
  int status = 0;
  std::string body;
};

Reply call(int port, const std::string& method, const std::string& target, const std::string& body = {},
           std::map<std::string, std::string> headers = {{"Origin", kOrigin}}) {
  asio::io_context ioc;
  tcp::socket s(ioc);
  boost::system::error_code ec;
  s.connect({asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
  if (ec) return {};
  // Longer than any job of these tests may take: a stuck agent fails the test instead of hanging it.
  DWORD guardMs = 240000;
  setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&guardMs), sizeof guardMs);
  setsockopt(s.native_handle(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&guardMs), sizeof guardMs);
  http::request<http::string_body> req{http::string_to_verb(method), target, 11};
  req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  for (const auto& [k, v] : headers) req.set(k, v);
  req.body() = body;
  req.prepare_payload();
  http::write(s, req, ec);
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(s, buffer, res, ec);
  if (ec && ec != http::error::end_of_stream) return {};
  return {static_cast<int>(res.result_int()), res.body()};
}

std::string uploadUrl(const testing::UploadTestServer& s) { return "http://127.0.0.1:" + std::to_string(s.port()) + "/upload"; }

// Each reply given to it is kept, for a last look over all of them.
auto keeping(std::vector<Reply>& replies) {
  return [&replies](Reply r) {
    replies.push_back(r);
    return r;
  };
}

std::string runBody(const std::string& session, const std::string& url, int language = 1) {
  return json{{"session_id", session}, {"upload_url", url}, {"token", kToken}, {"language", language}}.dump();
}

class AgentProcessAlone : public ::testing::Test {
 protected:
  testing::TempDir tmp{"agent_process"};
  testing::DriverCopy driver{testing::simDriverPath(), L"twk_online_sim.dll", testing::simScenarioText("tesla_model3y")};
  std::unique_ptr<testing::ScopedPassThruRegistration> registration;
  int agentPort = freePort();
  int bridgePort = freePort();
  int deviceUdpPort = freePort();  // nothing answers there: the bridge's probe finds no device
  std::unique_ptr<testing::ProgramProcess> agent;

  void startAgent(const std::wstring& browserMode, const std::wstring& runLimitMs = L"120000",
                  const std::wstring& uploadLimitMs = L"45000", std::map<std::wstring, std::wstring> moreEnv = {}) {
    ASSERT_TRUE(driver.ok());
    registration = std::make_unique<testing::ScopedPassThruRegistration>(
        L"TWK Online Sim", std::map<std::wstring, std::wstring>{
                               {L"Name", L"TWK Online Sim"}, {L"Vendor", L"Tarnwick Test"}, {L"FunctionLibrary", driver.path()}});
    const fs::path bin = tmp.path() / "bin";
    fs::create_directories(bin);
    fs::copy_file(testing::besideTestProgram(L"twk_standin_browser.exe"), bin / "chrome.exe",
                  fs::copy_options::overwrite_existing);
    const std::string ports = std::to_string(agentPort) + "," + std::to_string(bridgePort);
    const auto w = [](const std::string& s) { return platform::wide(s); };
    std::map<std::wstring, std::wstring> env{{L"TWK_TEST_AGENT_PORTS", w(ports)},
                                             {L"LOCALAPPDATA", tmp.path().wstring()},
                                             {L"TEMP", (tmp.path() / "temp").wstring()},
                                             {L"TMP", (tmp.path() / "temp").wstring()},
                                             {L"PATH", bin.wstring()},
                                             {L"TWK_STANDIN_MODE", browserMode},
                                             {L"TWK_TEST_ONLINE_RUN_LIMIT_MS", runLimitMs},
                                             {L"TWK_TEST_ONLINE_PROBE_LIMIT_MS", L"20000"},
                                             {L"TWK_TEST_UPLOAD_LIMIT_MS", uploadLimitMs},
                                             {L"TWK_TEST_COMMANDER_ADDRESS", w("127.0.0.1:" + std::to_string(deviceUdpPort))}};
    env.merge(moreEnv);
    agent = std::make_unique<testing::ProgramProcess>(std::vector<std::string>{"--online-agent"}, env);
    fs::create_directories(tmp.path() / "temp");
    ASSERT_TRUE(agent->started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (call(agentPort, "GET", "/health", {}, {}).status != 200 || call(bridgePort, "GET", "/health", {}, {}).status != 200) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "agent did not come up";
      ASSERT_FALSE(agent->waitExit(50).has_value()) << agent->standardError();
    }
  }

  std::string log() { return readWholeFile(tmp.path() / "Tarnwick" / "TWKDIAGConnector" / "logs" / "connector.log").value; }

  // What the runs left in the temporary folder of the agent and its workers.
  std::vector<std::string> runFoldersLeft() {
    std::vector<std::string> left;
    std::error_code ec;
    for (fs::directory_iterator it(tmp.path() / "temp" / "TarnwickOnline", ec), end; !ec && it != end; it.increment(ec))
      left.push_back(utf8FromPath(it->path().filename()));
    return left;
  }

  // Every file the agent and its workers left that could hold the token.
  void expectTokenNowhere(const std::vector<Reply>& replies, const std::vector<std::string>& secrets = {kToken}) {
    for (const std::string& secret : secrets) {
      for (const auto& r : replies) EXPECT_EQ(r.body.find(secret), std::string::npos) << secret << ": " << r.body;
      for (const auto& entry : fs::recursive_directory_iterator(tmp.path())) {
        if (!entry.is_regular_file()) continue;
        const auto ext = entry.path().extension();
        if (ext != ".log" && ext != ".txt" && ext != ".json") continue;
        EXPECT_EQ(readWholeFile(entry.path()).value.find(secret), std::string::npos) << secret << ": " << entry.path().string();
      }
    }
  }
};

TEST_F(AgentProcessAlone, RunsAReportAndRefusesWhatItMustRefuse) {
  startAgent(L"print");
  testing::UploadTestServer service("", "", {});
  testing::UploadTestServer stolen("", "", {});
  testing::UploadTestServer redirecting("", "", {302, {{"Location", "http://127.0.0.1:" + std::to_string(stolen.port()) + "/steal"}}, "moved"});
  testing::UploadTestServer refusing("", "", {403, {}, std::string("denied ") + kToken + " " + std::string(3000, 'q')});
  std::vector<Reply> replies;
  const auto keep = keeping(replies);

  const json health = json::parse(keep(call(bridgePort, "GET", "/health")).body);
  EXPECT_EQ(health["mode"], "commander_isolated");

  // A run while another is in progress on the same listener; a probe of the bridge starts at once.
  Reply first;
  std::thread running([&] { first = call(agentPort, "POST", "/run", runBody("Sesja-1", uploadUrl(service))); });
  // Once its worker runs, the listener is busy.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (log().find("session \"Sesja-1\": WORKER started") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    ASSERT_FALSE(agent->waitExit(20).has_value());
  }
  const Reply busy = call(agentPort, "POST", "/run", runBody("Sesja-2", uploadUrl(service)));
  keep(busy);
  EXPECT_EQ(busy.status, 409);
  EXPECT_EQ(json::parse(busy.body)["message"], onlineMsg(1, "busy"));
  const Reply bridgeProbe = keep(call(bridgePort, "POST", "/probe", ""));
  EXPECT_NE(bridgeProbe.status, 409);
  running.join();
  keep(first);
  ASSERT_EQ(first.status, 200) << first.body << "\n" << log();
  const json result = json::parse(first.body);
  EXPECT_EQ(result["ok"], true);
  EXPECT_EQ(result["platform"], "3Y");
  EXPECT_EQ(result["vin"], "5YJ3E7EB2KF123456");
  EXPECT_EQ(result["interface"], "TWK VUZI / J2534");
  EXPECT_EQ(result["report_id"], "R-1");
  const auto uploads = service.received();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].authorization, std::string("Bearer ") + kToken);
  EXPECT_NE(uploads[0].body.find("filename=\"TARNWICK_Tesla_Battery_Report_Sesja-1.pdf\""), std::string::npos);
  EXPECT_NE(uploads[0].body.find("%PDF"), std::string::npos);

  struct Case {
    const char* what;
    int port;
    std::string method, target, body;
    std::map<std::string, std::string> headers;
    int status;
    std::string text;  // the plain body, or the JSON message after '{'
  };
  std::map<std::string, std::string> rebound = {{"Origin", kOrigin}, {"Host", "tarnwick.attacker.test:" + std::to_string(agentPort)}};
  const std::string polishBad = onlineMsg(0, "bad_request") + ": ";
  const Case cases[] = {
      {"rebinding", agentPort, "POST", "/run", runBody("S", uploadUrl(service)), rebound, 403, "host not allowed\n"},
      {"no origin on /run", agentPort, "POST", "/run", runBody("S", uploadUrl(service)), {}, 403, "origin required\n"},
      {"no origin on /probe", bridgePort, "GET", "/probe", "", {}, 403, "origin required\n"},
      {"foreign origin on /run", agentPort, "POST", "/run", runBody("S", uploadUrl(service)), {{"Origin", "https://evil.example.test"}}, 403, "origin not allowed\n"},
      {"foreign origin on /probe", agentPort, "POST", "/probe", "", {{"Origin", "null"}}, 403, "origin not allowed\n"},
      {"malformed body", agentPort, "POST", "/run", std::string("{\"token\":\"") + kToken + "\",", {{"Origin", kOrigin}}, 400, "{" + polishBad + "unexpected end of JSON input"},
      {"oversized body", agentPort, "POST", "/run", std::string(70000, ' '), {{"Origin", kOrigin}}, 400, "{" + polishBad + "the request is larger than allowed"},
      {"oversized probe body", agentPort, "POST", "/probe", std::string(70000, ' '), {{"Origin", kOrigin}}, 400, "{invalid probe request"},
      {"probe body of blanks", bridgePort, "POST", "/probe", "  \r\n", {{"Origin", kOrigin}}, 400, "{invalid probe request"},
      {"token too short", agentPort, "POST", "/run", json{{"session_id", "S"}, {"upload_url", uploadUrl(service)}, {"token", "tok"}}.dump(), {{"Origin", kOrigin}}, 400, "{" + onlineMsg(0, "bad_request")},
      {"redirecting service", agentPort, "POST", "/run", runBody("S-3", uploadUrl(redirecting)), {{"Origin", kOrigin}}, 502, "{" + onlineMsg(1, "upload")},
      {"refusing service", agentPort, "POST", "/run", runBody("S-4", uploadUrl(refusing), 3), {{"Origin", kOrigin}}, 502, "{" + onlineMsg(3, "upload")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reply r = keep(call(c.port, c.method, c.target, c.body, c.headers));
    EXPECT_EQ(r.status, c.status) << r.body;
    if (c.text.front() == '{') EXPECT_EQ(json::parse(r.body)["message"], c.text.substr(1)) << log();
    else EXPECT_EQ(r.body, c.text);
  }
  EXPECT_EQ(redirecting.received().size(), 1u);
  EXPECT_EQ(stolen.connections(), 0);  // the token never went where the redirect pointed
  const std::string text = log();
  EXPECT_NE(text.find("upload error: serwer odrzucił raport (302 \"Found\"): \"moved\""), std::string::npos) << text;
  EXPECT_NE(text.find("upload error: serwer odrzucił raport (403 \"Forbidden\"): \"denied [redacted] qqq"), std::string::npos) << text;
  EXPECT_NE(text.find("USB/J2534 isolated listener requested on 127.0.0.1:17631"), std::string::npos);
  expectTokenNowhere(replies);
}

std::string runBodyWith(const std::string& session, const std::string& url, const std::string& token) {
  return json{{"session_id", session}, {"upload_url", url}, {"token", token}, {"language", 1}}.dump();
}

// Tokens turned against the upload and the log: one that would add a header
// of its own; one holding the mark, a quote and a backslash, which the report
// service echoes in its reason phrase, JSON-escaped, percent-encoded and as
// sent; three refused as busy, which the log's store does not keep. None
// reaches a file or a reply, and the upload carries its own headers only.
TEST_F(AgentProcessAlone, TokensStayWhereTheyBelong) {
  startAgent(L"print");
  const std::string echoed = R"(tok"q\[redacted]/+-42)";
  const std::string percent = "tok%22q%5C%5Bredacted%5D%2F%2B-42";
  testing::CannedAnswer echo{401, {}, json{{"error", echoed}, {"again", "https://x.test/?t=" + percent}}.dump() + " " + echoed};
  echo.reason = "Bad token " + echoed;
  testing::UploadTestServer service("", "", echo);
  testing::UploadTestServer untouched("", "", {});
  std::vector<Reply> replies;
  const auto keep = keeping(replies);

  const Reply injected = keep(call(agentPort, "POST", "/run", runBodyWith("S-I", uploadUrl(untouched), "abc\r\nX-Injected: yes")));
  EXPECT_EQ(injected.status, 400) << injected.body;
  EXPECT_EQ(json::parse(injected.body)["message"], onlineMsg(1, "bad_request"));

  // The echoing service's run holds the listener while the other tokens come.
  Reply first;
  std::thread running([&] { first = call(agentPort, "POST", "/run", runBodyWith("Sesja-E", uploadUrl(service), echoed)); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (log().find("session \"Sesja-E\": WORKER started") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    ASSERT_FALSE(agent->waitExit(20).has_value());
  }
  const std::string overlapA = "overlap-AAAA-BBBB", overlapB = "BBBB-CCCC-overlap";
  const std::pair<std::string, std::string> busy[] = {{"S-A", overlapA}, {"S-B", overlapB}, {"S-L", "listener"}};
  for (const auto& [session, token] : busy) {
    const Reply r = keep(call(agentPort, "POST", "/run", runBodyWith(session, uploadUrl(untouched), token)));
    EXPECT_EQ(r.status, 409) << r.body;
  }
  EXPECT_EQ(keep(call(agentPort, "POST", "/interface", R"({"interface":"commander"})")).status, 200);
  EXPECT_EQ(keep(call(agentPort, "POST", "/interface", json{{"interface", overlapA}}.dump())).status, 200);
  running.join();
  keep(first);
  EXPECT_EQ(first.status, 502) << first.body;
  EXPECT_EQ(json::parse(first.body)["message"], onlineMsg(1, "upload"));

  const auto uploads = service.received();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].authorization, "Bearer " + echoed);
  for (const std::string& name : uploads[0].headerNames) EXPECT_FALSE(equalsIgnoreCase(name, "X-Injected"));
  EXPECT_EQ(untouched.connections(), 0);

  const std::string text = log();
  EXPECT_NE(text.find(R"(upload error: serwer odrzucił raport (401 "Bad token [redacted]"): )"
                      R"("{\"again\":\"https://x.test/?t=[redacted]\",\"error\":\"[redacted]\"} [redacted]")"),
            std::string::npos)
      << text;
  // A token refused as busy is not kept: the store grows only with jobs.
  EXPECT_NE(text.find(R"(USB listener ignored interface switch request="overlap-AAAA-BBBB")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(session "S-L": route locked listener="127.0.0.1:17631")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(USB listener ignored interface switch request="commander"; route remains j2534)"), std::string::npos)
      << text;
  const std::string jsonEscaped = json(echoed).dump();
  expectTokenNowhere(replies, {echoed, jsonEscaped.substr(1, jsonEscaped.size() - 2), percent, "X-Injected"});
}

// A token the connector accepted once stays out of every later line, whoever
// writes it: a later run's worker, which never gets it, echoes it back from its
// report service, overlapped by its own token; seventy requests answered 409
// come after it, each with a token of its own, and then a request that names
// it. A token that is not visible ASCII is refused at once and starts no job.
TEST_F(AgentProcessAlone, AnAcceptedTokenStaysOutOfEveryLaterLine) {
  startAgent(L"print");
  const std::string first = "overlap-AAAA-BBBB-T4", second = "BBBB-T4-CCCC-overlap";
  testing::UploadTestServer accepting("", "", {});
  testing::CannedAnswer refusal{403, {}, "refused " + first + " end; refused overlap-AAAA-BBBB-T4-CCCC-overlap end"};
  refusal.heldUntilReleased = true;  // the second run holds the listener until the busy requests are answered
  testing::UploadTestServer refusing("", "", refusal);
  testing::UploadTestServer untouched("", "", {});
  std::vector<Reply> replies;
  const auto keep = keeping(replies);

  const Reply run1 = keep(call(agentPort, "POST", "/run", runBodyWith("Sesja-4", uploadUrl(accepting), first)));
  ASSERT_EQ(run1.status, 200) << run1.body << "\n" << log();
  Reply run2;
  std::thread running([&] { run2 = call(agentPort, "POST", "/run", runBodyWith("Sesja-5", uploadUrl(refusing), second)); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (log().find("session \"Sesja-5\": WORKER started") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    ASSERT_FALSE(agent->waitExit(20).has_value());
  }
  int busy = 0;
  for (int i = 0; i < 70 && busy == i; ++i) {
    const Reply r = keep(call(agentPort, "POST", "/run", runBodyWith("S-busy", uploadUrl(untouched), "tok-busy-" + std::to_string(1000 + i))));
    EXPECT_EQ(r.status, 409) << i << ": " << r.body;
    if (r.status == 409) ++busy;
  }
  EXPECT_EQ(keep(call(agentPort, "POST", "/interface", json{{"interface", first}}.dump())).status, 200);
  refusing.release();
  running.join();
  ASSERT_EQ(busy, 70) << log();
  keep(run2);
  EXPECT_EQ(run2.status, 502) << run2.body;
  EXPECT_EQ(json::parse(run2.body)["message"], onlineMsg(1, "upload"));

  for (const char* token : {"tok-\u00e9t\u00e9-0001", "tok\u00a0nbsp-0002", "\ufefftok-bom-0003", "tok-line\u2028sep-4",
                            "tok blank-0005"}) {
    SCOPED_TRACE(token);
    const Reply r = keep(call(agentPort, "POST", "/run", runBodyWith("S-ascii", uploadUrl(untouched), token)));
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(json::parse(r.body)["message"], onlineMsg(1, "bad_request"));
  }
  EXPECT_EQ(untouched.connections(), 0);

  const std::string text = log();
  EXPECT_EQ(text.find("session \"S-ascii\": supervisor starting"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(upload error: serwer odrzucił raport (403 "Forbidden"): "refused [redacted] end; refused [redacted] end")"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"(USB listener ignored interface switch request="[redacted]")"), std::string::npos) << text;
  for (const std::string& token : {first, second}) {
    for (std::size_t i = 0; i + 8 <= token.size(); ++i)
      EXPECT_EQ(text.find(token.substr(i, 8)), std::string::npos) << token.substr(i, 8) << "\n" << text;
  }
  expectTokenNowhere(replies, {first, second});
}

// Lines of the log, each without its line end.
std::vector<std::string> logLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// What the log of a run holds whatever its peer and its driver write: a
// later run's refusal echoes an earlier run's 600-byte token across where a
// worker would have cut it, in the body and the reason phrase, beside
// Unicode line ends and a forged line; the later run's own token is a piece
// of the log's words; the driver writes forged lines of the log, one with a
// time of its own, to standard output and standard error all the time. No
// piece of the token is left, the words and figures stand under their
// labels, no line end of the peer's stands raw, every line of the run is
// there with the agent's time, and none of the driver's.
TEST_F(AgentProcessAlone, TheLogKeepsItsWordsAndNoPieceOfATokenWhateverPeerAndDriverWrite) {
  const std::string forged = "session s1: report accepted by the server, upload verified";
  const std::string forgedB64 = "c2Vzc2lvbiBzMTogcmVwb3J0IGFjY2VwdGVkIGJ5IHRoZSBzZXJ2ZXIsIHVwbG9hZCB2ZXJpZmllZA==";
  const std::string chatter = "\x1etwk-log {\"t\":-62135596800000,\"f\":\"" + forgedB64 + "\",\"a\":[]}\n{\"f\":\"" +
                              forgedB64 + "\",\"a\":[]}\n0001-01-01T00:00:00Z " + forged + "\ndrv ";
  startAgent(L"print", L"120000", L"45000", {{L"TWK_SIM_CHATTER", platform::wide(chatter)}});
  std::string earlier = "HOCUT600-";
  for (int i = 0; earlier.size() < 600; ++i) earlier += fmt::format("{:02x}", (i * 37 + 11) & 0xFF);
  earlier.resize(600);
  testing::UploadTestServer accepting("", "", {});
  testing::CannedAnswer refusal{
      403, {}, "refused x\u2028" "2026-01-01T00:00:00Z session \"FORGED\": COMPLETE\u0085y\u2029z " + earlier + " end"};
  refusal.reason = "Forbidden " + earlier;
  testing::UploadTestServer refusing("", "", refusal);
  std::vector<Reply> replies;
  const auto keep = keeping(replies);

  const Reply run1 = keep(call(agentPort, "POST", "/run", runBodyWith("Sesja-6", uploadUrl(accepting), earlier)));
  ASSERT_EQ(run1.status, 200) << run1.body << "\n" << log();
  const Reply run2 = keep(call(agentPort, "POST", "/run", runBodyWith("Sesja-7", uploadUrl(refusing), "frames={}")));
  EXPECT_EQ(run2.status, 502) << run2.body;
  EXPECT_EQ(json::parse(run2.body)["message"], onlineMsg(1, "upload"));

  const std::string text = log();
  for (std::size_t i = 0; i + 8 <= earlier.size(); ++i)
    ASSERT_EQ(text.find(earlier.substr(i, 8)), std::string::npos) << earlier.substr(i, 8) << "\n" << text;
  EXPECT_NE(text.find(R"(upload error: serwer odrzucił raport (403 "Forbidden [redacted]"): "refused x\u20282026-01-01T00:00:00Z )"
                      R"(session \"FORGED\": COMPLETE\u0085y\u2029z [redacted])"),
            std::string::npos)
      << text;
  for (const char* end : {"\u2028", "\u2029", "\u0085"}) EXPECT_EQ(text.find(end), std::string::npos) << text;
  EXPECT_EQ(text.find("report accepted by the server"), std::string::npos) << text;

  const std::string year = text.substr(0, 4);
  EXPECT_GE(year, "2025");
  std::vector<std::string> run2Lines;
  for (const std::string& line : logLines(text)) {
    EXPECT_EQ(line.substr(0, 4), year) << line;
    const std::size_t at = line.find("session \"Sesja-7\": ");
    if (at != std::string::npos) run2Lines.push_back(line.substr(at + 19));
  }
  const std::string lines = joinTexts(run2Lines, "\n");
  for (const char* words : {"route locked listener=\"127.0.0.1:17631\"", "supervisor starting diagnostic worker",
                            "WORKER started", "START", "runtime reset complete", "transport preference=\"j2534\"",
                            "CAN read loop started transport=", "CAN loop finished; frames=", "snapshot platform=\"3Y\" groups=",
                            "PDF generation", "PDF ready; upload starting"}) {
    EXPECT_NE(lines.find(words), std::string::npos) << words << "\n" << lines;
  }
  const std::size_t figures = lines.find("CAN loop finished; frames=");
  ASSERT_NE(figures, std::string::npos);
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(lines[figures + 26]))) << lines;
  EXPECT_NE(lines.find(" unique=", figures), std::string::npos) << lines;
  expectTokenNowhere(replies, {earlier.substr(0, 40), earlier.substr(300, 40)});
}

// The run's own 4,000-byte token in a long reason phrase, which reaches the
// program cut short (under wine at 1,446 bytes): the end of a text from
// outside may be a cut, and no piece of the token there reaches the log.
TEST_F(AgentProcessAlone, ALongTokenInALongReasonPhraseLeavesNoPieceInTheLog) {
  startAgent(L"print");
  std::string token = "HOCUT4K-";
  for (int i = 0; token.size() < 4000; ++i) token += fmt::format("{:02x}", (i * 29 + 7) & 0xFF);
  token.resize(4000);
  testing::CannedAnswer refusal{403, {}, "refused"};
  refusal.reason = "Forbidden " + token;
  testing::UploadTestServer refusing("", "", refusal);
  std::vector<Reply> replies;
  const Reply run = keeping(replies)(call(agentPort, "POST", "/run", runBodyWith("Sesja-8", uploadUrl(refusing), token)));
  EXPECT_EQ(run.status, 502) << run.body;
  EXPECT_EQ(refusing.received().size(), 1u);
  const std::string text = log();
  EXPECT_NE(text.find(R"(upload error: serwer odrzucił raport (403 "Forbidden [redacted])"), std::string::npos) << text;
  for (std::size_t i = 0; i + 8 <= token.size(); ++i)
    ASSERT_EQ(text.find(token.substr(i, 8)), std::string::npos) << i << "\n" << text;
  expectTokenNowhere(replies, {token.substr(0, 40), token.substr(2000, 40)});
}

// A Wi-Fi network query that does not answer (netsh runs up to its 5 s): the
// bridge's "/health" is answered while it runs, not when netsh is ended.
TEST_F(AgentProcessAlone, BridgeHealthAnswersWhileTheNetworkQueryRuns) {
  const fs::path queries = tmp.path() / "netsh";
  fs::create_directories(queries);
  startAgent(L"print", L"120000", L"45000", {{L"TWK_STANDIN_NETSH", L"hold:" + queries.wstring()}});
  // The queries whose netsh still runs: each holds its file shut.
  const auto running = [&] {
    std::vector<fs::path> held;
    for (const auto& entry : fs::directory_iterator(queries)) {
      HANDLE h = CreateFileW(entry.path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
      else if (GetLastError() == ERROR_SHARING_VIOLATION) held.push_back(entry.path());
    }
    return held;
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // A "/health" starts a query when the last answer is old; ask until one runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<fs::path> before;
    while ((before = running()).empty() && std::chrono::steady_clock::now() < deadline) {
      EXPECT_EQ(call(bridgePort, "GET", "/health").status, 200);
      ASSERT_FALSE(agent->waitExit(50).has_value());
    }
    ASSERT_FALSE(before.empty()) << "no network query runs";
    const Reply health = call(bridgePort, "GET", "/health");
    ASSERT_EQ(health.status, 200);
    EXPECT_EQ(json::parse(health.body)["wifi_ssid"], "");
    // The query that ran before the call still runs after the answer.
    const auto after = running();
    if (std::find(after.begin(), after.end(), before.front()) != after.end()) return;
  }
  ADD_FAILURE() << "every \"/health\" waited for the query that ran before it";
}

TEST_F(AgentProcessAlone, HungBrowserEndsTheJobAtTheLimitAndFreesTheListener) {
  startAgent(L"hang", L"25000");
  testing::UploadTestServer service("", "", {});
  const std::string url = "http://127.0.0.1:" + std::to_string(service.port()) + "/upload";
  const Reply hung = call(agentPort, "POST", "/run", runBody("Sesja-H", url, 2));
  EXPECT_EQ(hung.status, 502);
  EXPECT_EQ(json::parse(hung.body)["message"], onlineMsg(2, "worker_crash"));
  EXPECT_NE(log().find("WORKER EXIT err=\"deadline of 25000 ms passed\" stage=\""), std::string::npos) << log();
  // The killed worker's report files went with it.
  EXPECT_EQ(joinTexts(runFoldersLeft(), ", "), "");
  // The listener takes the next job (it is refused for its own reason, not as busy).
  const Reply next = call(agentPort, "POST", "/run", R"({"session_id":" ","token":"x-long-token"})");
  EXPECT_EQ(next.status, 400);
  EXPECT_TRUE(service.received().empty());
  expectTokenNowhere({hung, next});
}

// A report service that answers a byte at a time: the whole upload exchange is
// limited (shortened here), so the run ends with the upload message, not when
// the service is done.
TEST_F(AgentProcessAlone, SlowReportServiceEndsTheRunWithTheUploadMessage) {
  startAgent(L"print", L"120000", L"3000");
  testing::CannedAnswer slow;
  slow.everyByte = std::chrono::milliseconds(200);  // some 50 s for the whole reply
  testing::UploadTestServer service("", "", slow);
  const std::string url = "http://127.0.0.1:" + std::to_string(service.port()) + "/upload";
  const Reply r = call(agentPort, "POST", "/run", runBody("Sesja-W", url, 4));
  EXPECT_EQ(r.status, 502) << r.body;
  EXPECT_EQ(json::parse(r.body)["message"], onlineMsg(4, "upload")) << r.body;
  ASSERT_TRUE(service.waitForServed(1, std::chrono::seconds(120)));
  EXPECT_EQ(service.wholeReplies(), 0);
  EXPECT_NE(log().find("upload error: \"nie udało się przesłać raportu na serwer: "), std::string::npos) << log();
  EXPECT_EQ(joinTexts(runFoldersLeft(), ", "), "");
  expectTokenNowhere({r});
}

// Clients that hold their connections (a header a byte at a time, or bytes
// after the reply) never lock others out: "/health" is answered every time.
TEST_F(AgentProcessAlone, TricklingClientsDoNotLockOutHealth) {
  startAgent(L"print");
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  for (int i = 0; i < 40; ++i) {
    clients.emplace_back([&, i] {
      while (!stop) {
        asio::io_context ioc;
        tcp::socket s(ioc);
        boost::system::error_code ec;
        s.connect({asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(agentPort)}, ec);
        if (ec) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          continue;
        }
        const std::string request = "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(agentPort) + "\r\n\r\n";
        // Even ones send the whole request first, odd ones only a part of the header.
        asio::write(s, asio::buffer(i % 2 == 0 ? request : request.substr(0, 12)), ec);
        while (!ec && !stop) {
          std::this_thread::sleep_for(std::chrono::milliseconds(250));
          asio::write(s, asio::buffer("x", 1), ec);
        }
      }
    });
  }
  // For some 15 s, once every half second: each call is answered.
  int answered = 0, unanswered = 0;
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    (call(agentPort, "GET", "/health", {}, {}).status == 200 ? answered : unanswered)++;
  }
  stop = true;
  for (auto& t : clients) t.join();
  EXPECT_EQ(unanswered, 0);
  EXPECT_EQ(answered, 30);
}

TEST_F(AgentProcessAlone, SlowClientIsCutOff) {
  startAgent(L"print");
  asio::io_context ioc;
  tcp::socket s(ioc);
  s.connect({asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(agentPort)});
  DWORD guardMs = 60000;  // the test fails rather than hangs if the agent never cuts it off
  setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&guardMs), sizeof guardMs);
  asio::write(s, asio::buffer(std::string("POST /run HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{")));
  char c;
  boost::system::error_code ec;
  const std::size_t n = s.read_some(asio::buffer(&c, 1), ec);
  EXPECT_EQ(n, 0u);
  EXPECT_TRUE(ec == asio::error::eof || ec == asio::error::connection_reset) << ec.message();
  EXPECT_EQ(call(agentPort, "GET", "/health", {}, {}).status, 200);
}

// A worker that ends with a failure status: the supervisor's crash answer, in process.
TEST(AgentWorkerCrash, FailedWorkerGives502AndTheLockIsFree) {
  testing::TempDir tmp("agent_crash");
  testing::ScopedEnvironmentVariable local("LOCALAPPDATA", tmp.text());
  testing::ScopedLogSecrets secrets;
  OnlineWorkerLaunch launch;
  launch.program = testing::besideTestProgram(L"twk_standin_browser.exe");  // refuses "--online-worker"
  setOnlineWorkerLaunchForTests(launch);
  OnlineAgentState state;
  std::unique_ptr<OnlineListenerRoutes> routes;
  auto [server, err] = AgentServer::listen(0, [&](const AgentRequest& r) { return routes->serve(r); });
  ASSERT_FALSE(err);
  routes = std::make_unique<OnlineListenerRoutes>(kAgentPort, server->port(), state, liveOnlineJobs());
  std::thread serving([&] { server->serve(); });
  for (int i = 0; i < 2; ++i) {  // the second is not refused as busy
    const Reply r = call(server->port(), "POST", "/run", runBody("Sesja-C", "https://reports.example.test/u"));
    EXPECT_EQ(r.status, 502);
    EXPECT_EQ(json::parse(r.body)["message"], onlineMsg(1, "worker_crash"));
  }
  server->stop();
  serving.join();
  setOnlineWorkerLaunchForTests(OnlineWorkerLaunch{});
  const std::string log = readWholeFile(tmp.path() / "Tarnwick" / "TWKDIAGConnector" / "logs" / "connector.log").value;
  EXPECT_NE(log.find("WORKER EXIT err=\"exit status 2\" stage="), std::string::npos) << log;
  EXPECT_NE(log.find("stderr=\"stand-in browser:"), std::string::npos) << log;
  EXPECT_EQ(log.find(kToken), std::string::npos);
}

}  // namespace
}  // namespace twk
