// The upload's HTTP client against a local server of the test that answers
// slowly: natively the portable client, under wine WinHTTP.
#include "platform/http_post.h"

#include <gtest/gtest.h>

#include <utility>  // Boost 1.74's Asio needs it before itself under C++20

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <future>
#include <string>
#include <thread>

namespace twk::platform {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

enum class Pace { Whole, TrickledHeader, TrickledBody, Silent };

constexpr const char* kBody = R"({"report_id":"R-1","report_url":"https://reports.example.test/r/R-1"})";

// Serves one request on 127.0.0.1 at the given pace. A trickle sends one byte
// every 150 ms of a reply that never ends, and silence says nothing, until the
// client goes, the test ends, or the server's own guard of 90 s passes: a
// client that returned before the guard cut the exchange off itself.
class PacedServer {
 public:
  explicit PacedServer(Pace pace) : pace_(pace) {
    acceptor_.open(tcp::v4());
    acceptor_.bind({asio::ip::make_address_v4("127.0.0.1"), 0});
    acceptor_.listen();
    done_ = std::async(std::launch::async, [this] { serve(); });
  }
  ~PacedServer() {
    stop_ = true;
    boost::system::error_code ec;
    acceptor_.close(ec);
    done_.wait();
  }
  int port() const { return acceptor_.local_endpoint().port(); }
  // The guard passed while the client still held the exchange.
  bool gaveUp() const { return gaveUp_; }

 private:
  // False once the server is to stop talking.
  bool goOn(std::chrono::steady_clock::time_point guard) {
    if (stop_) return false;
    if (std::chrono::steady_clock::now() < guard) return true;
    gaveUp_ = true;
    return false;
  }

  void serve() {
    tcp::socket s(ioc_);
    boost::system::error_code ec;
    acceptor_.accept(s, ec);
    if (ec) return;
    boost::beast::flat_buffer buffer;
    http::request<http::string_body> req;
    http::read(s, buffer, req, ec);
    if (ec) return;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    const std::string body = kBody;
    const auto trickleForEver = [&](const std::string& first) {
      if (asio::write(s, asio::buffer(first), ec) != first.size() || ec) return;
      while (goOn(guard)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        if (asio::write(s, asio::buffer("p", 1), ec) != 1 || ec) return;
      }
    };
    switch (pace_) {
      case Pace::Whole:
        asio::write(s, asio::buffer("HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: " +
                                    std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body),
                    ec);
        break;
      case Pace::TrickledHeader:
        trickleForEver("HTTP/1.1 201 Created\r\nX-Pad: ");
        break;
      case Pace::TrickledBody:
        trickleForEver("HTTP/1.1 201 Created\r\nContent-Length: 100000000\r\nConnection: close\r\n\r\n{");
        break;
      case Pace::Silent: {
        s.non_blocking(true);
        while (goOn(guard)) {
          char c;
          s.read_some(asio::buffer(&c, 1), ec);
          if (ec && ec != asio::error::would_block) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        break;
      }
    }
  }

  Pace pace_;
  asio::io_context ioc_;
  tcp::acceptor acceptor_{ioc_};
  std::atomic<bool> stop_{false};
  std::atomic<bool> gaveUp_{false};
  std::future<void> done_;
};

// The limit holds for the whole exchange, reply body included: a server that
// sends a byte now and then, each well within any one step's time, is cut off.
TEST(HttpPost, TheLimitHoldsForTheWholeExchange) {
  struct Case {
    const char* what;
    Pace pace;
    bool succeeds;
  };
  const Case cases[] = {
      {"whole reply at once", Pace::Whole, true},
      {"header a byte at a time", Pace::TrickledHeader, false},
      {"body a byte at a time", Pace::TrickledBody, false},
      {"no answer at all", Pace::Silent, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PacedServer server(c.pace);
    HttpPost post;
    post.https = false;
    post.host = "127.0.0.1";
    post.port = server.port();
    post.target = "/upload";
    post.headers = {{"Content-Type", "application/json"}};
    post.body = "{}";
    post.limit = std::chrono::milliseconds(1500);
    auto [reply, err] = httpPost(post);
    EXPECT_FALSE(server.gaveUp());
    if (c.succeeds) {
      ASSERT_FALSE(err) << err.text();
      EXPECT_EQ(reply.status, 201);
      EXPECT_EQ(reply.body, kBody);
    } else {
      EXPECT_TRUE(err) << reply.status << " " << reply.body;
    }
  }
}

// A header line is written as the caller gives it: a name or value that would
// end it early, and begin a header of the caller's text, fails the POST
// before anything is sent, whoever the caller.
TEST(HttpPost, AHeaderThatWouldEndItsLineSendsNothing) {
  const HttpHeaders refused[] = {
      {{"Authorization", "Bearer abc\r\nX-Injected: yes"}},
      {{"Authorization", "Bearer abc\nX-Injected: yes"}},
      {{"Authorization", "Bearer abc\rX-Injected: yes"}},
      {{"Authorization", std::string("Bearer abc\0def", 14)}},
      {{"Content-Type", "application/json"}, {"X-Injected: yes\r\nX-Other", "1"}},
      {{"X Name", "1"}},
      {{"", "1"}},
  };
  for (const HttpHeaders& headers : refused) {
    // A listener no one accepts on: a connection would wait in its backlog.
    asio::io_context ioc;
    tcp::acceptor listener(ioc, {asio::ip::make_address_v4("127.0.0.1"), 0});
    HttpPost post;
    post.https = false;
    post.host = "127.0.0.1";
    post.port = listener.local_endpoint().port();
    post.target = "/upload";
    post.headers = headers;
    post.body = "{}";
    post.limit = std::chrono::milliseconds(1500);
    auto [reply, err] = httpPost(post);
    EXPECT_TRUE(err) << headers.back().first << ": " << reply.status;
    listener.non_blocking(true);
    tcp::socket waiting(ioc);
    boost::system::error_code ec;
    listener.accept(waiting, ec);
    EXPECT_EQ(ec, asio::error::would_block) << headers.back().first;
  }
  EXPECT_FALSE(checkHttpHeaders({{"Content-Type", "multipart/form-data; boundary=x"}, {"Authorization", "Bearer a\tb c"}}));
}

}  // namespace
}  // namespace twk::platform
