// Any reply of a report service to the upload, status line, headers and body,
// sent by a server on 127.0.0.1 to the real upload, and echoing the run's
// token: "@T" in the input is the token as sent, "@J" JSON-escaped, "@P" and
// "@p" percent-encoded (capital or small hex digits), "@F" form-encoded. The
// failure, the refusal's texts and the log lines they give hold the token in
// none of those forms.
#include <utility>  // Boost 1.74's Asio needs it before itself under C++20

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "common/file_write.h"
#include "common/fuzz/fuzz_input.h"
#include "online/log_redaction.h"
#include "online/report_upload.h"
#include "online/technical_log.h"

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// Visible ASCII, as every accepted token is, with what each form escapes:
// a quote, a backslash, the mark, "/", "+", "%", "&" and "=". No blank can be
// in a token, so its form encoding is its percent encoding.
const std::string kToken = R"(tok"q\[redacted]/+-%42&=~)";
const std::string kJSON = R"(tok\"q\\[redacted]\/+-%42&=~)";
const std::string kPercentUpper = "tok%22q%5C%5Bredacted%5D%2F%2B-%2542%26%3D~";
const std::string kPercentLower = "tok%22q%5c%5bredacted%5d%2f%2b-%2542%26%3d~";
const std::string kForm = kPercentUpper;

std::string withToken(std::string_view input) {
  return twk::fuzz::withForms(input, {{'T', kToken}, {'J', kJSON}, {'P', kPercentUpper}, {'p', kPercentLower}, {'F', kForm}});
}

// Reads each request whole and answers it with the bytes of the current input, then closes.
class ReplyServer {
 public:
  ReplyServer() : acceptor_(ioc_, {asio::ip::make_address_v4("127.0.0.1"), 0}) {
    std::thread([this] { serve(); }).detach();
  }
  int port() const { return acceptor_.local_endpoint().port(); }
  void answer(std::string bytes) {
    std::lock_guard lock(mu_);
    reply_ = std::move(bytes);
  }

 private:
  void serve() {
    for (;;) {
      tcp::socket s(ioc_);
      boost::system::error_code ec;
      acceptor_.accept(s, ec);
      if (ec) continue;
      boost::beast::flat_buffer buffer;
      http::request<http::string_body> req;
      http::read(s, buffer, req, ec);
      std::string reply;
      {
        std::lock_guard lock(mu_);
        reply = reply_;
      }
      asio::write(s, asio::buffer(reply), ec);
      s.shutdown(tcp::socket::shutdown_both, ec);
    }
  }

  asio::io_context ioc_;
  tcp::acceptor acceptor_;
  std::mutex mu_;
  std::string reply_;  // guarded by mu_
};

void expectNoToken(std::string_view text, const char* where) {
  for (const std::string* form : {&kToken, &kJSON, &kPercentUpper, &kPercentLower, &kForm}) {
    if (text.find(*form) != std::string_view::npos) {
      std::fprintf(stderr, "the token reached the %s: %.*s\n", where, static_cast<int>(text.size()), text.data());
      std::abort();
    }
  }
}

struct Setting {
  ReplyServer server;
  std::filesystem::path pdf = std::filesystem::temp_directory_path() / "twk_upload_reply_fuzz.pdf";
  twk::BearerToken token{kToken};
  Setting() {
    // A token the run's checks refuse never reaches the upload at all.
    if (!token.visibleAscii() || !token.longEnough() || !token.authorizationHeader().error.ok()) std::abort();
    if (twk::writeFileAtomic(pdf, "%PDF-1.4 fuzz")) std::abort();
    // A reply that stops short is cut off soon; the log line scrubs as a worker's does.
    twk::setOnlineUploadLimitForTests(std::chrono::milliseconds(2000));
    token.keepOutOfLog();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Never destroyed: the server's thread serves until the process ends.
  static Setting& setting = *new Setting;
  setting.server.answer(withToken(std::string_view(reinterpret_cast<const char*>(data), size)));
  const std::string url = "http://127.0.0.1:" + std::to_string(setting.server.port()) + "/upload";
  auto [reply, err] = twk::uploadOnlineReport("S-1", url, setting.token, setting.pdf, twk::BatteryReportSnapshot{});
  expectNoToken(err.text(), "failure");
  expectNoToken(twk::formatLogLine("upload error: {}", {err}).text(), "log line");
  if (reply.refusal) {
    // The service's texts as the log gets them: whole, each a value of its own.
    expectNoToken(reply.refusal->reason, "refusal's reason");
    expectNoToken(reply.refusal->body, "refusal's body");
    expectNoToken(twk::formatLogLine("refused ({} {}): {}", {reply.refusal->status, twk::fromOutside(reply.refusal->reason),
                                                             twk::fromOutside(reply.refusal->body)})
                      .text(),
                  "refusal's log line");
  }
  if (!err) expectNoToken(twk::formatLogLine("COMPLETE report_id={}", {twk::fromOutside(reply.reportID)}).text(), "log line");
  return 0;
}
