#include "online/agent_server.h"

#include <gtest/gtest.h>

#include <utility>

#include <boost/asio.hpp>

#include <atomic>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/sync.h"
#include "online/agent_routes.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// A server on a free loopback port, served on a thread of its own. A request
// for "/hold" is answered only once release() was called.
class RunningServer {
 public:
  explicit RunningServer(AgentServerLimits limits = {}) {
    auto [s, err] = AgentServer::listen(0, [this](const AgentRequest& r) { return handle(r); }, limits);
    EXPECT_FALSE(err) << err.text();
    server_ = std::move(s);
    thread_ = std::thread([this] { server_->serve(); });
  }
  ~RunningServer() {
    release();
    server_->stop();
    thread_.join();
  }
  void release() {
    std::lock_guard lock(holdMu_);
    released_ = true;
    holdCv_.notify_all();
  }
  // True once n requests for "/hold" are being served.
  bool waitForHeld(int n) {
    std::unique_lock lock(holdMu_);
    return holdCv_.wait_for(lock, std::chrono::seconds(30), [&] { return held_ >= n; });
  }
  int port() const { return server_->port(); }
  bool waitForNoConnections() { return server_->waitForNoConnections(std::chrono::seconds(10)); }
  std::atomic<int> requests{0};

 private:
  AgentReply handle(const AgentRequest& r) {
    if (r.target == "/hold") {
      std::unique_lock lock(holdMu_);
      ++held_;
      holdCv_.notify_all();
      holdCv_.wait(lock, [&] { return released_; });
    }
    ++requests;
    return onlineJSONReply(200, "{\"size\":" + std::to_string(r.body.size()) + ",\"too_large\":" +
                                    (r.bodyTooLarge ? "true" : "false") + "}");
  }
  std::unique_ptr<AgentServer> server_;
  std::thread thread_;
  std::mutex holdMu_;
  std::condition_variable holdCv_;
  int held_ = 0;           // guarded by holdMu_
  bool released_ = false;  // guarded by holdMu_
};

// Sends the bytes, then reads until the server closes; an empty answer when it closed without one.
std::string roundTrip(int port, const std::string& bytes) {
  asio::io_context ioc;
  tcp::socket s(ioc);
  s.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)));
  boost::system::error_code ec;
  asio::write(s, asio::buffer(bytes), ec);
  std::string answer;
  char buffer[4096];
  for (;;) {
    const std::size_t n = s.read_some(asio::buffer(buffer), ec);
    if (ec) break;
    answer.append(buffer, n);
  }
  return answer;
}

std::string statusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

std::string get(int port, const std::string& extraHeaders = {}) {
  return "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + extraHeaders + "\r\n";
}

TEST(AgentServer, LimitsOfHeadersAndBodies) {
  RunningServer server;
  const int port = server.port();
  std::string manyLines;
  for (int i = 0; i < 64; ++i) manyLines += "X-Line-" + std::to_string(i) + ": v\r\n";
  const std::string bigHeader = "X-Big: " + std::string(9000, 'a') + "\r\n";
  const std::string cap(kRunBodyLimit, 'b');
  const auto post = [&](const std::string& headers, const std::string& body) {
    return "POST /run HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + headers + "\r\n" + body;
  };
  const auto chunked = [](const std::string& body) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx", body.size());
    return std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::string status;
    std::string bodyPart;
  };
  const Case cases[] = {
      {"plain request", get(port), "HTTP/1.1 200 OK", "\"too_large\":false"},
      {"63 more header lines", get(port, manyLines.substr(0, manyLines.rfind("X-Line-63"))), "HTTP/1.1 200 OK", ""},
      {"65 header lines", get(port, manyLines), "HTTP/1.1 431 Request Header Fields Too Large", ""},
      {"header over 8 KiB", get(port, bigHeader), "HTTP/1.1 431 Request Header Fields Too Large", ""},
      {"body at the cap", post("Content-Length: " + std::to_string(cap.size()) + "\r\n", cap), "HTTP/1.1 200 OK",
       "\"size\":65536,\"too_large\":false"},
      {"body over the cap", post("Content-Length: " + std::to_string(cap.size() + 1) + "\r\n", cap + "b"),
       "HTTP/1.1 200 OK", "\"too_large\":true"},
      {"chunked over the cap", post("Transfer-Encoding: chunked\r\n", chunked(cap + "b")), "HTTP/1.1 200 OK",
       "\"too_large\":true"},
      {"chunked under the cap", post("Transfer-Encoding: chunked\r\n", chunked("{}")), "HTTP/1.1 200 OK", "\"size\":2,"},
      {"not HTTP", "HELLO\r\n\r\n", "HTTP/1.1 400 Bad Request", "malformed request"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answer = roundTrip(port, c.bytes);
    EXPECT_EQ(statusLine(answer), c.status);
    EXPECT_NE(answer.find(c.bodyPart), std::string::npos) << answer;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
  }
}

TEST(AgentServer, SlowClientIsCutOffAtTheReadLimit) {
  AgentServerLimits limits;
  limits.readLimit = std::chrono::milliseconds(300);
  RunningServer server(limits);
  // Half a request, then nothing: the server ends the connection without serving it.
  const std::string answer =
      roundTrip(server.port(), "POST /run HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\n{");
  EXPECT_EQ(answer, "");
  EXPECT_EQ(server.requests.load(), 0);
  EXPECT_EQ(statusLine(roundTrip(server.port(), get(server.port()))), "HTTP/1.1 200 OK");
}

struct Received {
  std::string text;
  bool ended = false;  // the server closed (or ended its sending) within the limit
};

// What the server sends until it ends its side, waiting at most the limit.
Received readUntilEnd(asio::io_context& ioc, tcp::socket& s, std::chrono::seconds limit) {
  Received r;
  char buffer[4096];
  bool done = false;
  std::function<void()> next = [&] {
    s.async_read_some(asio::buffer(buffer), [&](boost::system::error_code ec, std::size_t n) {
      if (ec) {
        done = true;
        return;
      }
      r.text.append(buffer, n);
      next();
    });
  };
  ioc.restart();
  next();
  ioc.run_for(limit);
  r.ended = done;
  if (!done) {
    s.cancel();
    ioc.restart();
    ioc.run();
  }
  return r;
}

// A client that sends its first bytes and then one byte every so often, from
// a thread of its own, until it is let go or the server has closed on it.
class Trickler {
 public:
  Trickler(int port, std::string first, std::chrono::milliseconds every) : socket(ioc) {
    socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)));
    thread_ = std::thread([this, first = std::move(first), every] {
      boost::system::error_code ec;
      asio::write(socket, asio::buffer(first), ec);
      while (!ec && !stop_.waitFor(every)) asio::write(socket, asio::buffer("x", 1), ec);
    });
  }
  ~Trickler() {
    stop_.close();
    thread_.join();
  }
  asio::io_context ioc;
  tcp::socket socket;

 private:
  StopSignal stop_;
  std::thread thread_;
};

// Neither a header sent a byte at a time nor bytes after the reply keep a
// connection: the header has its deadline, the time after the reply a total
// of its own, and no byte of the client extends either.
TEST(AgentServer, TricklingClientsAreLetGo) {
  AgentServerLimits limits;
  limits.readLimit = std::chrono::milliseconds(500);
  RunningServer server(limits);
  const std::string request = get(server.port());
  {
    Trickler header(server.port(), request.substr(0, 20), std::chrono::milliseconds(50));
    const Received r = readUntilEnd(header.ioc, header.socket, std::chrono::seconds(30));
    EXPECT_TRUE(r.ended);
    EXPECT_EQ(r.text, "");
    EXPECT_TRUE(server.waitForNoConnections());
  }
  {
    // The whole request, then a byte every 200 ms (the usual 2 s after the
    // reply would otherwise start anew with each): the reply comes, then the
    // server lets the connection go while the client is still sending.
    Trickler afterReply(server.port(), request, std::chrono::milliseconds(200));
    const Received r = readUntilEnd(afterReply.ioc, afterReply.socket, std::chrono::seconds(30));
    EXPECT_EQ(statusLine(r.text), "HTTP/1.1 200 OK");
    EXPECT_TRUE(server.waitForNoConnections());
  }
  EXPECT_EQ(server.requests.load(), 1);
}

// A full table lets a newcomer in by closing the oldest connection that only
// waits on its client; connections being served are never closed for it.
TEST(AgentServer, AFullTableClosesItsOldestIdleConnection) {
  AgentServerLimits limits;
  limits.maxConnections = 3;
  limits.readLimit = std::chrono::minutes(2);  // only the newcomer can end an idle one here
  RunningServer server(limits);
  const int port = server.port();
  asio::io_context ioc;
  const tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port));
  std::vector<tcp::socket> idle;
  for (int i = 0; i < 3; ++i) {
    idle.emplace_back(ioc);
    idle.back().connect(ep);
    // A byte each, so that the server has surely accepted it before the next.
    asio::write(idle.back(), asio::buffer("G", 1));
  }
  // The newcomer is served, and the oldest goes for it...
  EXPECT_EQ(statusLine(roundTrip(port, get(port))), "HTTP/1.1 200 OK");
  const Received pushedOut = readUntilEnd(ioc, idle[0], std::chrono::seconds(30));
  EXPECT_TRUE(pushedOut.ended);
  EXPECT_EQ(pushedOut.text, "");
  // ... while the younger ones are still there to finish their requests.
  for (int i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    asio::write(idle[i], asio::buffer(get(port).substr(1)));
    const Received answer = readUntilEnd(ioc, idle[i], std::chrono::seconds(30));
    EXPECT_EQ(statusLine(answer.text), "HTTP/1.1 200 OK");
  }
  idle.clear();
  ASSERT_TRUE(server.waitForNoConnections());

  // Three being served: a fourth finds no one to push out and is closed unheard.
  std::vector<std::thread> holders;
  std::vector<std::string> held(3);
  for (int i = 0; i < 3; ++i) {
    holders.emplace_back([&, i] { held[i] = roundTrip(port, "GET /hold HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"); });
  }
  ASSERT_TRUE(server.waitForHeld(3));
  EXPECT_EQ(roundTrip(port, get(port)), "");
  server.release();
  for (auto& t : holders) t.join();
  for (const std::string& answer : held) EXPECT_EQ(statusLine(answer), "HTTP/1.1 200 OK");
}

TEST(AgentServer, ThePortIsExclusive) {
  RunningServer server;
  auto [second, err] = AgentServer::listen(server.port(), [](const AgentRequest&) { return AgentReply{}; });
  EXPECT_TRUE(err);
  EXPECT_EQ(second, nullptr);
}

// A probe body past the server's cap reaches the route empty, flagged as too
// large: it is refused, and no probe runs.
TEST(AgentServer, OversizedProbeBodyIsRefusedAndRunsNoProbe) {
  testing::TempDir tmp("agent_server_probe");
  testing::ScopedEnvironmentVariable local("LOCALAPPDATA", tmp.text());
  OnlineAgentState state;
  std::atomic<int> probes{0};
  OnlineJobs jobs;
  jobs.probe = [&](const std::string&, const std::string&) -> Result<std::string> {
    ++probes;
    return {R"({"ok":true})", {}};
  };
  jobs.originAllowed = [](std::string_view) { return true; };
  std::unique_ptr<OnlineListenerRoutes> routes;
  auto listened = AgentServer::listen(0, [&](const AgentRequest& r) { return routes->serve(r); });
  ASSERT_FALSE(listened.error) << listened.error.text();
  auto& server = listened.value;
  const int port = server->port();
  routes = std::make_unique<OnlineListenerRoutes>(kAgentPort, port, state, jobs);
  std::thread serving([&] { server->serve(); });
  const auto probe = [&](const std::string& body) {
    return roundTrip(port, "POST /probe HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nOrigin: http://localhost:5173\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\n\r\n" + body);
  };
  struct Case {
    const char* what;
    std::string body;
    std::string status;
  };
  const Case cases[] = {
      {"over the cap", "{\"read_session_id\":\"" + std::string(kRunBodyLimit, 'a') + "\"}", "HTTP/1.1 400 Bad Request"},
      {"blanks over the cap", std::string(kRunBodyLimit + 1, ' '), "HTTP/1.1 400 Bad Request"},
      {"only blanks", "   ", "HTTP/1.1 400 Bad Request"},
      {"empty", "", "HTTP/1.1 200 OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answer = probe(c.body);
    EXPECT_EQ(statusLine(answer), c.status);
    if (c.status != "HTTP/1.1 200 OK") {
      EXPECT_NE(answer.find("\"message\":\"invalid probe request\""), std::string::npos) << answer;
    }
  }
  EXPECT_EQ(probes.load(), 1);
  server->stop();
  serving.join();
}

}  // namespace
}  // namespace twk
