#include "report/smtp_client.h"

#include <algorithm>

#include "common/errorf.h"
#include "common/secret_redaction.h"
#include "common/text.h"
#include "report/mail_recipient.h"
#include "report/smtp_password_forms.h"
#include "report/smtp_reply.h"

namespace twk {

namespace {

using platform::Deadline;
using SteadyClock = std::chrono::steady_clock;

Deadline within(std::chrono::milliseconds limit, Deadline outer) { return std::min(SteadyClock::now() + limit, outer); }

// What is kept of a reply in an error: enough for any server's words.
constexpr std::size_t kSaidReplyBytes = 512;

class Conversation {
 public:
  Conversation(std::unique_ptr<platform::MailConnection> connection, const SmtpRoute& route, const SecretText& password)
      : connection_(std::move(connection)),
        route_(route),
        forms_(password, route.settings.senderAddress) {}
  ~Conversation() { connection_->close(); }

  const SecretText& loginToken() const { return forms_.loginToken; }

  // A reply as it may go into an error, and from there into the delivery log
  // or a message box: a server may repeat the login in any later reply, on
  // either port, so every reply text loses it. Its control characters become
  // blanks first, as the delivery log would make them: a login written with
  // one in place of a blank, or a password holding one, is found as the log
  // would show it. Only the beginning of a long reply is kept.
  std::string said(const SmtpReply& r) const {
    std::string text = r.text();
    for (char& c : text) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    RedactedPrefix kept = forms_.redactor.redactPrefix(text, kSaidReplyBytes);
    if (kept.textBytes < text.size()) kept.text += "\xE2\x80\xA6";  // an ellipsis
    return std::move(kept.text);
  }

  Result<SmtpReply> reply() {
    // The limit holds for the whole reply: a server that sends it a byte at a
    // time does not start it again with every byte.
    const Deadline until = within(route_.settings.limits.reply, route_.sendDeadline);
    while (true) {
      if (auto r = reader_.next()) return {std::move(*r), {}};
      auto [bytes, err] = connection_->readSome(until);
      if (err) return {{}, err};
      if (Error e = reader_.feed(bytes)) return {{}, e};
    }
  }

  Error send(std::string_view bytes) {
    return connection_->writeAll(bytes, within(route_.settings.limits.reply, route_.sendDeadline));
  }

  // Sends one command line and reads its reply; an error unless the code is one of those expected.
  Result<SmtpReply> command(std::string_view line, std::initializer_list<int> expected, std::string_view step) {
    if (Error err = send(std::string(line) + "\r\n")) return {{}, err};
    auto [r, err] = reply();
    if (err) return {{}, err};
    if (std::find(expected.begin(), expected.end(), r.code) == expected.end()) {
      return {{}, errorf("{}: {}", step, said(r))};
    }
    return {std::move(r), {}};
  }

  // The greeting and EHLO (HELO when EHLO is refused).
  Result<SmtpReply> open() {
    auto [greeting, err] = reply();
    if (err) return {{}, err};
    if (greeting.code != 220) return {{}, errorf("powitanie serwera SMTP: {}", said(greeting))};
    return hello();
  }

  Result<SmtpReply> hello() {
    if (Error err = send("EHLO localhost\r\n")) return {{}, err};
    auto [r, err] = reply();
    if (err) return {{}, err};
    if (r.code == 250) return {std::move(r), {}};
    return command("HELO localhost", {250}, "HELO");
  }

  Error startTLS() {
    if (auto [r, err] = command("STARTTLS", {220}, "STARTTLS"); err) return err;
    // Whatever came with or after the go-ahead was sent in the clear: it must not count.
    reader_.discard();
    return connection_->startTLS(route_.settings.serverHost,
                                 within(route_.settings.limits.handshake, route_.sendDeadline));
  }

 private:
  std::unique_ptr<platform::MailConnection> connection_;
  const SmtpRoute& route_;
  const SmtpPasswordForms forms_;
  SmtpReplyReader reader_;
};

// The login and the transfer on an encrypted conversation; ehlo is the reply after TLS.
Error smtpSendWithClient(Conversation& c, const SmtpReply& ehlo, const SmtpRoute& route, const MailMessage& message,
                         std::string_view recipient) {
  const MailSettings& s = route.settings;
  if (!ehlo.offers("AUTH")) return Error("serwer SMTP nie udostępnia AUTH");
  const auto mechanisms = ehlo.parameters("AUTH");
  if (std::find(mechanisms.begin(), mechanisms.end(), "PLAIN") == mechanisms.end()) {
    return Error("serwer SMTP nie udostępnia AUTH PLAIN");
  }
  {
    const SecretText line = SecretText::joined({"AUTH PLAIN ", c.loginToken().reveal(), "\r\n"});
    if (Error err = c.send(line.reveal())) return err;
    auto [r, err] = c.reply();
    if (err) return err;
    if (r.code != 235) return Error("logowanie SMTP odrzucone: " + c.said(r));
  }
  const bool eightBit = ehlo.offers("8BITMIME");
  const std::string mailFrom = "MAIL FROM:<" + s.senderAddress + ">" + (eightBit ? " BODY=8BITMIME" : "");
  if (auto [r, err] = c.command(mailFrom, {250}, "MAIL FROM"); err) return err;
  if (auto [r, err] = c.command("RCPT TO:<" + std::string(recipient) + ">", {250, 251}, "RCPT TO"); err) return err;
  if (auto [r, err] = c.command("DATA", {354}, "DATA"); err) return err;
  const std::string data = dotStuffMailData(eightBit ? message.eightBit : message.sevenBit) + ".\r\n";
  if (Error err = c.send(data)) return err;
  auto [r, err] = c.reply();
  if (err) return err;
  if (r.code != 250) return errorf("koniec danych: {}", c.said(r));
  // Accepted: the end of the conversation can no longer change the outcome.
  (void)c.command("QUIT", {221}, "QUIT");
  return {};
}

Error checkAddresses(const MailSettings& s, std::string_view recipient) {
  if (!validReportRecipient(s.senderAddress)) return Error("nieprawidłowy adres nadawcy e-mail");
  if (!validReportRecipient(recipient) || trimSpace(recipient) != recipient) {
    return Error("nieprawidłowy adres e-mail odbiorcy raportów");
  }
  if (s.serverHost.empty()) return Error("brak serwera SMTP");
  return {};
}

Result<std::unique_ptr<platform::MailConnection>> connectRoute(const SmtpRoute& route, uint16_t port,
                                                                bool implicitTLS) {
  const MailConnector& connect = route.connect ? route.connect : MailConnector(platform::connectMailServer);
  return connect(route.settings.serverHost, port, implicitTLS, within(route.settings.limits.connect, route.sendDeadline));
}

}  // namespace

SmtpRoute smtpRouteNow(const MailSettings& settings) {
  return {settings, {}, SteadyClock::now() + settings.limits.send};
}

Error smtpSendSTARTTLS(const SmtpRoute& route, const SecretText& password, const MailMessage& message,
                       std::string_view recipient) {
  if (Error err = checkAddresses(route.settings, recipient)) return err;
  auto [connection, err] = connectRoute(route, route.settings.startTLSPort, false);
  if (err) return err;
  Conversation c(std::move(connection), route, password);
  auto [plainHello, helloError] = c.open();
  if (helloError) return helloError;
  if (!plainHello.offers("STARTTLS")) return Error("serwer SMTP na porcie 587 nie udostępnia STARTTLS");
  if (Error tlsError = c.startTLS()) return tlsError;
  auto [ehlo, ehloError] = c.hello();
  if (ehloError) return ehloError;
  return smtpSendWithClient(c, ehlo, route, message, recipient);
}

Error smtpSendSSL(const SmtpRoute& route, const SecretText& password, const MailMessage& message,
                  std::string_view recipient) {
  if (Error err = checkAddresses(route.settings, recipient)) return err;
  auto [connection, err] = connectRoute(route, route.settings.implicitTLSPort, true);
  if (err) return err;
  Conversation c(std::move(connection), route, password);
  auto [ehlo, helloError] = c.open();
  if (helloError) return helloError;
  return smtpSendWithClient(c, ehlo, route, message, recipient);
}

}  // namespace twk
