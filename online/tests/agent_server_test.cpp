#include "online/agent_server.h"

#include <gtest/gtest.h>

#include <utility>

#include <boost/asio.hpp>

#include <atomic>
#include <thread>

namespace twk {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// A server on a free loopback port, served on a thread of its own.
class RunningServer {
 public:
  explicit RunningServer(AgentServerLimits limits = {}) {
    auto [s, err] = AgentServer::listen(0, [this](const AgentRequest& r) { return handle(r); }, limits);
    EXPECT_FALSE(err) << err.text();
    server_ = std::move(s);
    thread_ = std::thread([this] { server_->serve(); });
  }
  ~RunningServer() {
    server_->stop();
    thread_.join();
  }
  int port() const { return server_->port(); }
  bool waitForNoConnections() { return server_->waitForNoConnections(std::chrono::seconds(10)); }
  std::atomic<int> requests{0};
  AgentRequest last;  // written before the reply is sent

 private:
  AgentReply handle(const AgentRequest& r) {
    last = r;
    ++requests;
    return onlineJSONReply(200, "{\"size\":" + std::to_string(r.body.size()) + ",\"too_large\":" +
                                    (r.bodyTooLarge ? "true" : "false") + "}");
  }
  std::unique_ptr<AgentServer> server_;
  std::thread thread_;
};

// Sends the bytes, then reads until the server closes; an empty answer when it closed without one.
std::string exchange(int port, const std::string& bytes) {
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
    const std::string answer = exchange(port, c.bytes);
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
      exchange(server.port(), "POST /run HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\n{");
  EXPECT_EQ(answer, "");
  EXPECT_EQ(server.requests.load(), 0);
  EXPECT_EQ(statusLine(exchange(server.port(), get(server.port()))), "HTTP/1.1 200 OK");
}

TEST(AgentServer, AtMostTheConnectionLimitAndThePortIsExclusive) {
  AgentServerLimits limits;
  limits.maxConnections = 3;
  RunningServer server(limits);
  asio::io_context ioc;
  std::vector<tcp::socket> idle;
  const tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(server.port()));
  for (int i = 0; i < 3; ++i) {
    idle.emplace_back(ioc);
    idle.back().connect(ep);
    // A byte each, so that the server has surely accepted it before the next.
    asio::write(idle.back(), asio::buffer("G", 1));
  }
  // One more than the limit is closed at once, with nothing said.
  EXPECT_EQ(exchange(server.port(), get(server.port())), "");
  idle.clear();
  // Once the server has let them go, requests are served again.
  ASSERT_TRUE(server.waitForNoConnections());
  EXPECT_EQ(statusLine(exchange(server.port(), get(server.port()))), "HTTP/1.1 200 OK");

  auto [second, err] = AgentServer::listen(server.port(), [](const AgentRequest&) { return AgentReply{}; });
  EXPECT_TRUE(err);
  EXPECT_EQ(second, nullptr);
}

}  // namespace
}  // namespace twk
