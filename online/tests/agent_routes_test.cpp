/*
 * Drives the request routes of the two local listeners directly, without a socket: a test builds
 * an AgentRequest, passes it to serve and examines the AgentReply. The jobs behind the routes are
 * mostly fakes that record what they were given, which shows both what reached a job and what was
 * refused before it. The agent and the bridge have separate states, and a running job occupies
 * only its own listener's state. Log output goes to a temporary folder, so tests can read
 * connector.log back and look for tokens in it.
 */
#include "online/agent_routes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "common/file_write.h"
#include "online/commander_accumulator.h"
#include "online/log_redaction.h"
#include "online/commander_transport.h"
#include "online/online_messages.h"
#include "online/technical_log.h"
#include "online/tests/log_secrets_scope.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

using nlohmann::json;

constexpr int kTestPort = 40123;
constexpr const char* kOrigin = "http://localhost:5173";
// Asks for "commander" even though most tests send it to the agent's port, which must answer with
// j2534 all the same. Its token is the text later searched for in replies and in the log.
const std::string kGoodRun =
    R"({"session_id":"S-1","upload_url":"https://reports.example.test/u","token":"tok-secret-1","language":1,"interface":"commander"})";

struct Recorder {
  std::mutex mu;
  std::vector<OnlineRunRequest> runs;
  std::vector<std::pair<std::string, std::string>> probes;
};

// The jobs hold a reference to the recorder, so it must outlive the routes that own them. They
// return the interface they were called with, which lets a reply reveal the link the route chose.
OnlineJobs fakeJobs(Recorder& rec) {
  OnlineJobs jobs;
  jobs.run = [&rec](const OnlineRunRequest& r) -> Result<OnlineRunResult> {
    std::lock_guard lock(rec.mu);
    rec.runs.push_back(r);
    OnlineRunResult res;
    res.ok = true;
    res.message = "done";
    res.interface = r.interface;
    return {res, {}};
  };
  jobs.probe = [&rec](const std::string& i, const std::string& s) -> Result<std::string> {
    std::lock_guard lock(rec.mu);
    rec.probes.emplace_back(i, s);
    return {R"({"ok":true,"interface":")" + i + "\"}", {}};
  };
  jobs.compatibleJ2534Drivers = [] { return 2; };
  jobs.commanderReportsEnabled = [] { return false; };
  jobs.currentSSID = [] { return std::string("S3XY_OBD"); };
  jobs.originAllowed = [](std::string_view o) { return o == "http://localhost:5173" || o == "https://tarnwick.app"; };
  return jobs;
}

// The defaults pass the host and origin checks, so a test changes just the part it is about;
// std::nullopt leaves the Origin header out altogether. Header names are stored in lower case.
AgentRequest request(std::string method, std::string target, std::string body = {},
                     std::optional<std::string> origin = std::string(kOrigin)) {
  AgentRequest r;
  r.method = std::move(method);
  r.target = std::move(target);
  r.body = std::move(body);
  r.headers["host"] = "127.0.0.1:" + std::to_string(kTestPort);
  if (origin) r.headers["origin"] = *origin;
  return r;
}

json bodyJSON(const AgentReply& r) { return json::parse(r.body); }

class AgentRoutes : public ::testing::Test {
 protected:
  // Declaration order matters from here on: the folder must exist before LOCALAPPDATA is pointed
  // at it, and the recorder and states before the routes that refer to them. Destruction runs the
  // other way round.
  testing::TempDir tmp{"agent_routes"};
  testing::ScopedEnvironmentVariable localAppData{"LOCALAPPDATA", tmp.text()};
  testing::ScopedLogSecrets secrets;
  Recorder rec;
  OnlineAgentState usb, bridge;
  OnlineListenerRoutes agent{kAgentPort, kTestPort, usb, fakeJobs(rec)};
  OnlineListenerRoutes bridgeRoutes{kBridgePort, kTestPort, bridge, fakeJobs(rec)};
};

TEST_F(AgentRoutes, RefusalsWithTheirStatusAndBody) {
  struct Case {
    const char* what;
    AgentRequest req;
    int status;
    std::string body;  // exact text, or the JSON "message" when it starts with '{'
  };
  AgentRequest rebound = request("POST", "/run", kGoodRun);
  // The port is right and the origin allowed, so only the foreign host name can cause the refusal.
  rebound.headers["host"] = "attacker.example.test:" + std::to_string(kTestPort);
  AgentRequest otherPort = request("GET", "/health");
  // Host must carry the port actually bound, kTestPort here, and not the listener's nominal one.
  otherPort.headers["host"] = "127.0.0.1:17631";
  AgentRequest noHost = request("GET", "/health");
  noHost.headers.erase("host");
  const std::string oversized(kRunBodyLimit, ' ');
  AgentRequest tooLarge = request("POST", "/run", oversized);
  // No server runs in this test, so the flag is set by hand. The size message must then win over
  // any complaint about the blank text.
  tooLarge.bodyTooLarge = true;
  // The server hands on a body cut at its cap as an empty one.
  AgentRequest tooLargeProbe = request("POST", "/probe", "");
  // An empty probe body is otherwise accepted, so the flag alone tells this request from a valid
  // one.
  tooLargeProbe.bodyTooLarge = true;
  // A body that cannot be parsed yields no language, so its refusal comes in language 0; the blank
  // session row, which does parse, is answered in its own language 2.
  const std::string polishBadRequest = onlineMsg(0, "bad_request") + ": ";
  // The syntax error row carries the token unquoted, exactly where a parser's message would tend
  // to quote its input, so the search for it at the end of the loop has something to catch.
  const Case cases[] = {
      {"rebinding host", rebound, 403, "host not allowed\n"},
      {"other port in Host", otherPort, 403, "host not allowed\n"},
      {"no Host", noHost, 403, "host not allowed\n"},
      {"foreign origin on /run", request("POST", "/run", kGoodRun, "https://evil.example.test"), 403, "origin not allowed\n"},
      {"foreign origin on /probe", request("GET", "/probe", {}, "null"), 403, "origin not allowed\n"},
      {"missing origin on /run", request("POST", "/run", kGoodRun, std::nullopt), 403, "origin required\n"},
      {"missing origin on /probe", request("POST", "/probe", {}, std::nullopt), 403, "origin required\n"},
      {"missing origin on POST /interface", request("POST", "/interface", {}, std::nullopt), 403, "origin required\n"},
      {"unknown path", request("GET", "/admin"), 404, "404 page not found\n"},
      {"GET /run", request("GET", "/run"), 405, "method not allowed\n"},
      {"PUT /probe", request("PUT", "/probe"), 405, "method not allowed\n"},
      {"POST /health", request("POST", "/health"), 405, "method not allowed\n"},
      {"empty body", request("POST", "/run", ""), 400, "{" + polishBadRequest + "unexpected end of JSON input"},
      {"cut body", request("POST", "/run", R"({"session_id":"S)"), 400, "{" + polishBadRequest + "unexpected end of JSON input"},
      {"syntax error", request("POST", "/run", R"({"token":tok-secret-1})"), 400, "{" + polishBadRequest + "invalid JSON"},
      {"not an object", request("POST", "/run", "[1]"), 400, "{" + polishBadRequest + "the request is not a JSON object"},
      {"wrong type", request("POST", "/run", R"({"language":"en"})"), 400, "{" + polishBadRequest + "a field of the request has the wrong type"},
      {"oversized body", tooLarge, 400, "{" + polishBadRequest + "the request is larger than allowed"},
      {"blank session", request("POST", "/run", R"({"session_id":"  ","token":"tok-other-2","upload_url":"https://h","language":2})"), 400,
       "{" + onlineMsg(2, "missing_session")},
      {"plain http elsewhere", request("POST", "/run", R"({"session_id":"S","token":"tok-other-2","upload_url":"http://h.example.test/u"})"), 400,
       "{" + onlineMsg(0, "https_required")},
      {"probe body not JSON", request("POST", "/probe", "{"), 400, "{invalid probe request"},
      {"probe body over the cap", tooLargeProbe, 400, "{invalid probe request"},
      {"probe body of blanks", request("POST", "/probe", " \r\n\t "), 400, "{invalid probe request"},
      {"token too short", request("POST", "/run", R"({"session_id":"S","token":"tok","upload_url":"https://h"})"), 400,
       "{" + onlineMsg(0, "bad_request")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AgentReply r = agent.serve(c.req);
    EXPECT_EQ(r.status, c.status);
    if (c.body.front() == '{') {
      // Compared after parsing, so neither key order nor escaping in the reply matters; substr(1)
      // drops the marker brace.
      const json j = bodyJSON(r);
      EXPECT_EQ(j["ok"], false);
      EXPECT_EQ(j["message"], c.body.substr(1));
      EXPECT_EQ(*r.header("Content-Type"), "application/json; charset=utf-8");
      EXPECT_EQ(*r.header("Cache-Control"), "no-store");
    } else {
      EXPECT_EQ(r.body, c.body);
    }
    // The reply never quotes the request, whose token could be in it.
    EXPECT_EQ(r.body.find("tok-secret-1"), std::string::npos);
  }
  // Checked once after the loop: none of the refused requests may have started a job.
  EXPECT_TRUE(rec.runs.empty());
  EXPECT_TRUE(rec.probes.empty());
}

// Only the token of a request that is taken is registered for the log: a
// page's refused one, short or not, never is, nor one refused as busy.
TEST_F(AgentRoutes, OnlyAnAcceptedRequestsTokenIsKeptOutOfTheLog) {
  // The first token is too short. The second is long enough to be registered, so it shows that a
  // request refused for its address alone leaves nothing behind.
  for (const char* body : {R"({"session_id":"S","token":"o","upload_url":"https://h"})",
                           R"({"session_id":"S","token":"tok-refused-long","upload_url":"ftp://h"})"}) {
    EXPECT_EQ(agent.serve(request("POST", "/run", body)).status, 400) << body;
  }
  // Marks the state busy directly, which gives the 409 replies without a second thread.
  ASSERT_TRUE(beginOnlineSession(usb));  // a job of the listener runs
  for (int i = 0; i < 3; ++i) {
    const std::string busy = R"({"session_id":"S-2","upload_url":"https://reports.example.test/u","token":"tok-busy-)" +
                             std::to_string(1000 + i) + R"("})";
    EXPECT_EQ(agent.serve(request("POST", "/run", busy)).status, 409) << busy;
  }
  // Without this the good request below would be refused as busy as well.
  endOnlineSession(usb);
  // Covers the five refusals above and has to come before the accepted request, which does
  // register its token.
  EXPECT_TRUE(registeredLogSecrets().empty());
  ASSERT_EQ(agent.serve(request("POST", "/run", kGoodRun)).status, 200);
  // The job has ended by now, yet its token stays registered, so lines written afterwards are
  // scrubbed too.
  EXPECT_EQ(registeredLogSecrets(), std::vector<std::string>{"tok-secret-1"});
  // Both values go in as outside texts and are therefore quoted; only the token inside the second
  // is replaced, and the words around it stay.
  onlineTechnicalLog("session {}: echo {}", fromOutside("S-1"), fromOutside("token tok-secret-1 to"));
  const std::string log = readWholeFile(onlineConnectorDir() / "connector.log").value;
  EXPECT_NE(log.find("session \"S-1\": echo \"token [redacted] to\""), std::string::npos) << log;
  EXPECT_NE(log.find("route locked listener=\"127.0.0.1:17631\""), std::string::npos) << log;
}

TEST_F(AgentRoutes, HostCheckComesBeforeCORSAndNotFoundSkipsIt) {
  AgentRequest r = request("OPTIONS", "/run");
  r.headers["host"] = "localhost:1";
  const AgentReply refused = agent.serve(r);
  EXPECT_EQ(refused.status, 403);
  // The origin is an allowed one, so the missing header shows that the host was refused before any
  // CORS header was set.
  EXPECT_EQ(refused.header("Access-Control-Allow-Origin"), nullptr);
  const AgentReply missing = agent.serve(request("GET", "/nothing"));
  EXPECT_EQ(missing.status, 404);
  // Host and origin are both good here, and still an unknown path gets no CORS headers.
  EXPECT_EQ(missing.header("Access-Control-Allow-Methods"), nullptr);
  AgentRequest named = request("GET", "/health");
  named.headers["host"] = "LOCALHOST:" + std::to_string(kTestPort);
  EXPECT_EQ(agent.serve(named).status, 200);
}

TEST_F(AgentRoutes, PreflightAnswersWithTheAllowHeaders) {
  AgentRequest pre = request("OPTIONS", "/run");
  // The upper case is deliberate: the value is compared without regard to case.
  pre.headers["access-control-request-private-network"] = "TRUE";
  const AgentReply r = agent.serve(pre);
  EXPECT_EQ(r.status, 204);
  EXPECT_TRUE(r.body.empty());
  EXPECT_EQ(*r.header("Access-Control-Allow-Origin"), kOrigin);
  // The allowed origin is echoed rather than given as "*", so a cache must keep the answers for
  // different origins apart.
  EXPECT_EQ(*r.header("Vary"), "Origin");
  EXPECT_EQ(*r.header("Access-Control-Allow-Headers"), "Content-Type, Authorization");
  EXPECT_EQ(*r.header("Access-Control-Allow-Methods"), "GET, POST, OPTIONS");
  EXPECT_EQ(*r.header("Access-Control-Allow-Private-Network"), "true");
  EXPECT_EQ(agent.serve(request("OPTIONS", "/run", {}, "https://evil.example.test")).status, 403);
  // Without an Origin the preflight still succeeds, but no origin is granted, and the private
  // network header is absent because it was not asked for.
  const AgentReply plain = agent.serve(request("OPTIONS", "/health", {}, std::nullopt));
  EXPECT_EQ(plain.status, 204);
  EXPECT_EQ(plain.header("Access-Control-Allow-Origin"), nullptr);
  EXPECT_EQ(plain.header("Access-Control-Allow-Private-Network"), nullptr);
}

TEST_F(AgentRoutes, ThePortDecidesTheLink) {
  const AgentReply viaAgent = agent.serve(request("POST", "/run", kGoodRun));
  ASSERT_EQ(viaAgent.status, 200);
  EXPECT_EQ(bodyJSON(viaAgent)["interface"], "j2534");
  // The mirror of kGoodRun: it asks for j2534 and goes to the bridge, which must run commander.
  const std::string asksJ2534 =
      R"({"session_id":"S-2","upload_url":"https://reports.example.test/u","token":"tok-other-2","interface":"j2534"})";
  const AgentReply viaBridge = bridgeRoutes.serve(request("POST", "/run", asksJ2534));
  ASSERT_EQ(viaBridge.status, 200);
  EXPECT_EQ(bodyJSON(viaBridge)["interface"], "commander");
  ASSERT_EQ(rec.runs.size(), 2u);
  EXPECT_EQ(rec.runs[0].token.secretValue(), "tok-secret-1");
  EXPECT_EQ(rec.runs[0].language, 1);

  // The query names the other link and is overruled too. With an empty body the job gets an empty
  // read session id.
  const AgentReply probe = agent.serve(request("POST", "/probe?interface=commander", ""));
  EXPECT_EQ(probe.status, 200);
  const AgentReply bridgeProbe =
      bridgeRoutes.serve(request("POST", "/probe", R"({"read_session_id":"  Abc-1  "})"));
  EXPECT_EQ(bridgeProbe.status, 200);
  ASSERT_EQ(rec.probes.size(), 2u);
  EXPECT_EQ(rec.probes[0], std::make_pair(std::string("j2534"), std::string()));
  EXPECT_EQ(rec.probes[1].first, "commander");
  // The expected value comes from the same normalizing function, so this proves that the route
  // applies it, not what it does to the text.
  EXPECT_EQ(rec.probes[1].second, normalizeCommanderReadSessionID("  Abc-1  "));

  const AgentReply iface = agent.serve(request("POST", "/interface", R"({"interface":"commander"})"));
  // Asking for another link is no error: the reply is ok and reports the link as locked to the one
  // the port stands for.
  EXPECT_EQ(bodyJSON(iface), json::parse(R"({"interface":"j2534","listen":"127.0.0.1:17631","locked":true,"ok":true})"));
  // The list of interfaces is served by the agent alone; its driver count of 2 below comes from
  // fakeJobs.
  EXPECT_EQ(bridgeRoutes.serve(request("GET", "/interfaces")).status, 404);
  EXPECT_EQ(bodyJSON(agent.serve(request("GET", "/interfaces")))["j2534"]["driver_candidates"], 2);
}

TEST_F(AgentRoutes, HealthNeedsNoOriginAndNamesTheListener) {
  const AgentReply a = agent.serve(request("GET", "/health", {}, std::nullopt));
  ASSERT_EQ(a.status, 200);
  const json ja = bodyJSON(a);
  EXPECT_EQ(ja["mode"], "usb_j2534_isolated");
  // The reply names the listener's nominal port, although the routes were bound to kTestPort.
  EXPECT_EQ(ja["listen"], "127.0.0.1:17631");
  EXPECT_EQ(ja["supported_interfaces"], json::array({"j2534"}));
  EXPECT_EQ(a.body.front(), '{');
  EXPECT_EQ(a.body.back(), '\n');
  // Looked up in the raw text, since a parsed json object sorts its keys and would hide the order
  // sent.
  EXPECT_LT(a.body.find("\"commander_bridge\""), a.body.find("\"interface_preference\""));  // keys in order
  const json jb = bodyJSON(bridgeRoutes.serve(request("GET", "/health")));
  EXPECT_EQ(jb["mode"], "commander_isolated");
  EXPECT_EQ(jb["commander"], "192.168.4.1:1338");
  EXPECT_EQ(jb["wifi_ssid"], "S3XY_OBD");
  EXPECT_EQ(jb["report_capable"], false);
}

TEST_F(AgentRoutes, OneJobPerListenerAndFaultsReleaseTheLock) {
  std::mutex mu;
  std::condition_variable cv;
  bool started = false, release = false;
  OnlineJobs jobs = fakeJobs(rec);
  int calls = 0;
  // Scripted by call number: the first run blocks until released, the second throws and the third
  // returns an error. A request refused as busy must not reach this function, or the numbering
  // below would shift.
  jobs.run = [&](const OnlineRunRequest&) -> Result<OnlineRunResult> {
    std::unique_lock lock(mu);
    ++calls;
    // Unwinding releases mu, so the next call can lock it again.
    if (calls == 2) throw std::runtime_error("handler fault");
    if (calls == 3) return {{}, Error(onlineMsg(1, "worker_crash"))};
    started = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
    return {OnlineRunResult{true, "done"}, {}};
  };
  jobs.probe = [](const std::string&, const std::string&) -> Result<std::string> {
    throw std::logic_error("probe fault");
  };
  OnlineAgentState state;
  OnlineListenerRoutes routes(kAgentPort, kTestPort, state, jobs);

  AgentReply first;
  // serve returns only when its job ends, so the blocking run needs its own thread. The reply it
  // writes is read only after the join.
  std::thread t([&] { first = routes.serve(request("POST", "/run", kGoodRun)); });
  {
    std::unique_lock lock(mu);
    // The busy checks mean something only once the job is really inside; the time limit turns a
    // job that never starts into a failure instead of a hang.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return started; }));
  }
  const AgentReply busyRun = routes.serve(request("POST", "/run", kGoodRun));
  EXPECT_EQ(busyRun.status, 409);
  // The run is refused in the language of its body, 1, while the probe below has none and gets 0.
  EXPECT_EQ(bodyJSON(busyRun)["message"], onlineMsg(1, "busy"));
  const AgentReply busyProbe = routes.serve(request("GET", "/probe"));
  EXPECT_EQ(busyProbe.status, 409);
  EXPECT_EQ(bodyJSON(busyProbe)["message"], onlineMsg(0, "busy"));
  // Health and the link state answer while a job runs.
  EXPECT_EQ(routes.serve(request("GET", "/health")).status, 200);
  {
    std::lock_guard lock(mu);
    release = true;
  }
  cv.notify_all();
  t.join();
  EXPECT_EQ(first.status, 200);

  // Second call of the job, the one that throws. A status other than 409 also shows that the
  // finished first run gave the listener back.
  const AgentReply fault = routes.serve(request("POST", "/run", kGoodRun));
  EXPECT_EQ(fault.status, 500);
  EXPECT_EQ(bodyJSON(fault)["message"],
            "TWK VUZI Vodavarad przerwał odczyt. Uruchom Vodavarad ponownie i spróbuj jeszcze raz.");
  // Third call: an error returned by the job gives 502 with its text as the message, where an
  // exception gives 500. The 409 that a lock left behind by the exception would cause must not
  // appear.
  const AgentReply crash = routes.serve(request("POST", "/run", kGoodRun));
  EXPECT_EQ(crash.status, 502);
  EXPECT_EQ(bodyJSON(crash), json::parse(encodeOnlineRunResult({false, onlineMsg(1, "worker_crash")})));
  const AgentReply probeFault = routes.serve(request("GET", "/probe"));
  EXPECT_EQ(probeFault.status, 500);
  // The last fault was the throwing probe, so this covers the release on the probe's path too.
  EXPECT_FALSE(state.running);
  const std::string log = readWholeFile(onlineConnectorDir() / "connector.log").value;
  EXPECT_NE(log.find("PANIC during online run listener=\"127.0.0.1:17631\" transport=\"j2534\""), std::string::npos) << log;
  // The fault was logged while a request with this token was being served, and the token must not
  // have come along.
  EXPECT_EQ(log.find("tok-secret-1"), std::string::npos);
}

// The bridge's "/health" with the agent's own jobs, while the query of the
// Wi-Fi network has not answered (netsh may take its 5 s): the answer comes at
// once without the name, and names it once the query is back.
TEST_F(AgentRoutes, BridgeHealthNeverWaitsForTheNetworkQuery) {
  struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    bool open = false;
    bool answered = false;
  } gate;
  setOnlineSSIDQueryForTests([&gate] {
    std::unique_lock lock(gate.mu);
    // If /health did wait, the query would give up after 20 s and set answered, so the test would
    // fail below rather than hang.
    gate.cv.wait_for(lock, std::chrono::seconds(20), [&] { return gate.open; });  // a guard, should /health wait
    gate.answered = true;
    return std::string("S3XY_OBD");
  });
  OnlineAgentState state;
  OnlineListenerRoutes live(kBridgePort, kTestPort, state, liveOnlineJobs());
  const AgentReply first = live.serve(request("GET", "/health"));
  {
    std::lock_guard lock(gate.mu);
    // Read under the gate's lock before opening it; afterwards the query may finish at any moment.
    EXPECT_FALSE(gate.answered) << "/health waited for the network query";
    gate.open = true;
  }
  gate.cv.notify_all();
  ASSERT_EQ(first.status, 200);
  // An empty name stands for a network not known yet, and the status is still 200.
  EXPECT_EQ(bodyJSON(first)["wifi_ssid"], "");
  json later;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The query finishes on another thread at an unknown time, so /health is asked every 10 ms until
  // the name appears or 30 s have passed.
  while ((later = bodyJSON(live.serve(request("GET", "/health"))))["wifi_ssid"] == "" &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(later["wifi_ssid"], "S3XY_OBD");
  // The replaced query refers to the local gate, so it must be taken out before the test returns.
  setOnlineSSIDQueryForTests(nullptr);
}

TEST(AgentQuery, ParametersArePercentDecoded) {
  EXPECT_EQ(queryParameter("a=1&interface=enhance%20commander", "interface"), "enhance commander");
  EXPECT_EQ(queryParameter("interface=j+2534", "interface"), "j 2534");
  // A missing parameter and one without "=" both read as empty, so callers cannot tell them apart.
  EXPECT_EQ(queryParameter("x=1", "interface"), "");
  EXPECT_EQ(queryParameter("interface", "interface"), "");
  // An escape that is not two hex digits stays as written instead of failing the request.
  EXPECT_EQ(queryParameter("interface=%zz", "interface"), "%zz");
}

}  // namespace
}  // namespace twk
