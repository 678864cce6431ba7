#pragma once
// A report web service for the upload tests: on 127.0.0.1, one canned
// answer, every request kept. Natively also HTTPS with a test certificate
// (the Windows build has no TLS server library: its tests use plain HTTP).
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#ifndef _WIN32
#include <boost/asio/ssl.hpp>
#include <boost/beast/ssl.hpp>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace twk::testing {

// The folder of the test certificate authority and the upload server's certificate and key.
inline const std::string kUploadTestData = std::string(TWK_SOURCE_DIR) + "/online/tests/data/";

struct ReceivedUpload {
  std::string target;
  std::string authorization;
  std::string contentType;
  std::string body;
  std::vector<std::string> headerNames;  // every field, in the order sent
};

struct CannedAnswer {
  int status = 201;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body = R"({"report_id":"R-1","report_url":"https://reports.example.test/r/R-1"})";
  // Above zero: the reply goes out one byte at a time with this pause before each.
  std::chrono::milliseconds everyByte{0};
  std::string reason;  // empty: the status's own
  // The reply waits until release() (at most a minute): a run held at its
  // upload for as long as a test needs it, however slow the machine.
  bool heldUntilReleased = false;
};

class UploadTestServer {
 public:
  // certificate and key: PEM files; empty for plain HTTP.
  UploadTestServer(std::string certificate, std::string key, CannedAnswer answer)
      : tls_(!certificate.empty()), answer_(std::move(answer)) {
#ifndef _WIN32
    if (tls_) {
      ctx_.use_certificate_chain_file(certificate);
      ctx_.use_private_key_file(key, boost::asio::ssl::context::pem);
    }
#else
    (void)key;
#endif
    acceptor_.open(boost::asio::ip::tcp::v4());
    acceptor_.bind({boost::asio::ip::make_address_v4("127.0.0.1"), 0});
    acceptor_.listen();
    thread_ = std::thread([this] { loop(); });
  }
  ~UploadTestServer() {
    boost::system::error_code ec;
    stopping_ = true;
    release();
    // Wakes the blocking accept.
    boost::asio::ip::tcp::socket poke(ioc_);
    poke.connect(acceptor_.local_endpoint(), ec);
    thread_.join();
  }
  int port() const { return acceptor_.local_endpoint().port(); }
  std::vector<ReceivedUpload> received() {
    std::lock_guard lock(mu_);
    return received_;
  }
  // Connections that began a TLS handshake or a request at all.
  int connections() {
    std::lock_guard lock(mu_);
    return connections_;
  }
  // Replies written to the end; a client that gave up before got none.
  int wholeReplies() {
    std::lock_guard lock(mu_);
    return wholeReplies_;
  }
  void release() {
    std::lock_guard lock(mu_);
    released_ = true;
    releasedCv_.notify_all();
  }
  // True once n connections were served to their end, a whole reply or not,
  // within the limit.
  bool waitForServed(int n, std::chrono::seconds limit) {
    std::unique_lock lock(mu_);
    return servedCv_.wait_for(lock, limit, [&] { return served_ >= n; });
  }

 private:
  template <class Stream>
  void serve(Stream& stream) {
    namespace http = boost::beast::http;
    boost::beast::flat_buffer buffer;
    http::request<http::string_body> req;
    boost::system::error_code ec;
    http::read(stream, buffer, req, ec);
    if (ec) return;
    {
      std::vector<std::string> names;
      for (const auto& field : req) names.emplace_back(field.name_string());
      std::lock_guard lock(mu_);
      received_.push_back({std::string(req.target()), std::string(req[http::field::authorization]),
                           std::string(req[http::field::content_type]), req.body(), std::move(names)});
    }
    http::response<http::string_body> res{static_cast<http::status>(answer_.status), 11};
    if (!answer_.reason.empty()) res.reason(answer_.reason);
    for (const auto& [k, v] : answer_.headers) res.set(k, v);
    res.set(http::field::content_type, "application/json");
    res.body() = answer_.body;
    res.keep_alive(false);
    res.prepare_payload();
    if (answer_.heldUntilReleased) {
      std::unique_lock lock(mu_);
      releasedCv_.wait_for(lock, std::chrono::minutes(1), [&] { return released_; });
    }
    if (answer_.everyByte.count() > 0) {
      std::ostringstream text;
      text << res;
      for (const char c : text.str()) {
        std::this_thread::sleep_for(answer_.everyByte);
        if (boost::asio::write(stream, boost::asio::buffer(&c, 1), ec) != 1 || ec) return;
      }
    } else {
      http::write(stream, res, ec);
      if (ec) return;
    }
    std::lock_guard lock(mu_);
    ++wholeReplies_;
  }

  void loop() {
    for (;;) {
      boost::asio::ip::tcp::socket socket(ioc_);
      boost::system::error_code ec;
      acceptor_.accept(socket, ec);
      if (stopping_ || ec) return;
      {
        std::lock_guard lock(mu_);
        ++connections_;
      }
#ifndef _WIN32
      if (tls_) {
        boost::asio::ssl::stream<boost::asio::ip::tcp::socket&> stream(socket, ctx_);
        stream.handshake(boost::asio::ssl::stream_base::server, ec);
        if (!ec) {
          serve(stream);
          stream.shutdown(ec);
        }
        socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
        std::lock_guard lock(mu_);
        ++served_;
        servedCv_.notify_all();
        continue;
      }
#endif
      serve(socket);
      socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
      std::lock_guard lock(mu_);
      ++served_;
      servedCv_.notify_all();
    }
  }

  bool tls_;
  CannedAnswer answer_;
  boost::asio::io_context ioc_;
#ifndef _WIN32
  boost::asio::ssl::context ctx_{boost::asio::ssl::context::tls_server};
#endif
  boost::asio::ip::tcp::acceptor acceptor_{ioc_};
  std::thread thread_;
  std::mutex mu_;
  std::vector<ReceivedUpload> received_;
  int connections_ = 0;
  int wholeReplies_ = 0;
  int served_ = 0;
  std::condition_variable servedCv_;
  bool released_ = false;
  std::condition_variable releasedCv_;
  std::atomic<bool> stopping_{false};
};

}  // namespace twk::testing
