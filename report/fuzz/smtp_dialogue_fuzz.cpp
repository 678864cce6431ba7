// A whole SMTP dialogue with a server of any replies, in pieces of any size,
// that may echo the login back: "@P" in the input is the password as typed,
// "@T" the AUTH PLAIN token, "@B" the password in Base64, "@J" the password
// JSON-escaped and "@E" percent-encoded. Whatever the server says, the login
// goes only over TLS, and the error (and the delivery log line made of it)
// holds the login in none of those forms.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <span>
#include <string>
#include <string_view>

#include "common/base64.h"
#include "common/fuzz/fuzz_input.h"
#include "report/mail_log.h"
#include "report/smtp_client.h"

namespace {

constexpr std::string_view kSender = "raporty@example.com";
const std::string kPassword = "pa\"ss\\w\xC3\xB6rd 1+/%";  // "pa\"ss\\wörd 1+/%"

std::string base64Of(std::string_view text) {
  return twk::base64Encode(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

const std::string kToken = base64Of(std::string(1, '\0') + std::string(kSender) + '\0' + kPassword);
const std::string kBase64 = base64Of(kPassword);
const std::string kJSON = R"(pa\"ss\\w\u00f6rd 1+\/%)";
const std::string kPercent = "pa%22ss%5Cw%C3%B6rd%201%2B%2F%25";

std::string withLogin(std::string_view piece) {
  return twk::fuzz::withForms(piece, {{'P', kPassword}, {'T', kToken}, {'B', kBase64}, {'J', kJSON}, {'E', kPercent}});
}

// Answers every read with the script's next piece; the connection closes after the last.
class ScriptedServer : public twk::platform::MailConnection {
 public:
  ScriptedServer(std::deque<std::string>& replies, bool& tls, bool& loginInClear)
      : replies_(replies), tls_(tls), loginInClear_(loginInClear) {}
  twk::Result<std::string> readSome(twk::platform::Deadline) override {
    if (replies_.empty()) return {{}, twk::Error("serwer SMTP zamknął połączenie")};
    std::string r = std::move(replies_.front());
    replies_.pop_front();
    return {std::move(r), {}};
  }
  twk::Error writeAll(std::string_view bytes, twk::platform::Deadline) override {
    if (!tls_ && (bytes.find(kToken) != std::string_view::npos || bytes.find("AUTH") != std::string_view::npos))
      loginInClear_ = true;
    return {};
  }
  twk::Error startTLS(std::string_view, twk::platform::Deadline) override {
    tls_ = true;
    return {};
  }
  void close() override {}

 private:
  std::deque<std::string>& replies_;
  bool& tls_;
  bool& loginInClear_;
};

void expectNoLogin(std::string_view text, const char* where) {
  for (const std::string* form : {&kPassword, &kToken, &kBase64, &kJSON, &kPercent}) {
    if (text.find(*form) != std::string_view::npos) {
      std::fprintf(stderr, "the login reached the %s: %.*s\n", where, static_cast<int>(text.size()), text.data());
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  twk::fuzz::Input in(data, size);
  const bool implicitTLS = in.flag();
  // The replies: pieces separated by a 0xFF byte, each read at once.
  std::deque<std::string> replies;
  std::string_view rest = in.text(in.left());
  while (!rest.empty()) {
    const std::size_t cut = rest.find('\xFF');
    replies.push_back(withLogin(rest.substr(0, cut)));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  }
  bool tls = false, loginInClear = false;
  twk::MailSettings settings;
  settings.serverHost = "mail.example.com";
  settings.senderAddress = std::string(kSender);
  twk::SmtpRoute route = twk::smtpRouteNow(settings);
  route.connect = [&](std::string_view, uint16_t, bool implicit, twk::platform::Deadline) {
    tls = implicit;
    return twk::Result<std::unique_ptr<twk::platform::MailConnection>>{
        std::make_unique<ScriptedServer>(replies, tls, loginInClear), {}};
  };
  const twk::SecretText password(kPassword);
  const twk::MailMessage message{"Subject: x\r\n\r\n.\r\nm\r\n", "Subject: x\r\n\r\n.\r\nm\r\n"};
  const twk::Error err = implicitTLS ? twk::smtpSendSSL(route, password, message, "a@example.com")
                                     : twk::smtpSendSTARTTLS(route, password, message, "a@example.com");
  if (loginInClear) {
    std::fprintf(stderr, "the login went out before TLS\n");
    std::abort();
  }
  expectNoLogin(err.text(), "error");
  expectNoLogin(twk::smtpLogLine({}, "FAILED-SMTP", "r.pdf", "a@example.com", err.text()), "delivery log");
  return 0;
}
