#include "report/smtp_client.h"

#include <algorithm>

#include "common/base64.h"
#include "common/errorf.h"
#include "common/text.h"
#include "report/mail_recipient.h"
#include "report/smtp_reply.h"

namespace twk {

namespace {

using platform::Deadline;
using SteadyClock = std::chrono::steady_clock;

Deadline within(std::chrono::milliseconds limit, Deadline outer) { return std::min(SteadyClock::now() + limit, outer); }

// Hides the login's bytes should a server repeat them in its reply.
std::string redacted(std::string text, std::string_view secret) {
  if (secret.empty()) return text;
  for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
    text.replace(at, secret.size(), "***");
  }
  return text;
}

class Conversation {
 public:
  Conversation(std::unique_ptr<platform::MailConnection> connection, const SmtpRoute& route)
      : connection_(std::move(connection)), route_(route) {}
  ~Conversation() { connection_->close(); }

  Result<SmtpReply> reply() {
    while (true) {
      if (auto r = reader_.next()) return {std::move(*r), {}};
      auto [bytes, err] = connection_->readSome(within(route_.settings.limits.reply, route_.sendDeadline));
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
      return {{}, errorf("{}: {}", step, r.text())};
    }
    return {std::move(r), {}};
  }

  // The greeting and EHLO (HELO when EHLO is refused).
  Result<SmtpReply> open() {
    auto [greeting, err] = reply();
    if (err) return {{}, err};
    if (greeting.code != 220) return {{}, errorf("powitanie serwera SMTP: {}", greeting.text())};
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
  SmtpReplyReader reader_;
};

// The login and the transfer on an encrypted conversation; ehlo is the reply after TLS.
Error smtpSendWithClient(Conversation& c, const SmtpReply& ehlo, const SmtpRoute& route, const SecretText& password,
                         const MailMessage& message, std::string_view recipient) {
  const MailSettings& s = route.settings;
  if (!ehlo.offers("AUTH")) return Error("serwer SMTP nie udostępnia AUTH");
  const auto mechanisms = ehlo.parameters("AUTH");
  if (std::find(mechanisms.begin(), mechanisms.end(), "PLAIN") == mechanisms.end()) {
    return Error("serwer SMTP nie udostępnia AUTH PLAIN");
  }
  {
    std::string plain;
    plain += '\0';
    plain += s.senderAddress;
    plain += '\0';
    plain += password.reveal();
    SecretText token(base64Encode(std::span(reinterpret_cast<const uint8_t*>(plain.data()), plain.size())));
    wipeText(plain);
    SecretText line("AUTH PLAIN " + token.reveal() + "\r\n");
    if (Error err = c.send(line.reveal())) return err;
    auto [r, err] = c.reply();
    if (err) return err;
    if (r.code != 235) {
      return Error("logowanie SMTP odrzucone: " + redacted(redacted(r.text(), token.reveal()), password.reveal()));
    }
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
  if (r.code != 250) return errorf("koniec danych: {}", r.text());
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
  Conversation c(std::move(connection), route);
  auto [plainHello, helloError] = c.open();
  if (helloError) return helloError;
  if (!plainHello.offers("STARTTLS")) return Error("serwer SMTP na porcie 587 nie udostępnia STARTTLS");
  if (Error tlsError = c.startTLS()) return tlsError;
  auto [ehlo, ehloError] = c.hello();
  if (ehloError) return ehloError;
  return smtpSendWithClient(c, ehlo, route, password, message, recipient);
}

Error smtpSendSSL(const SmtpRoute& route, const SecretText& password, const MailMessage& message,
                  std::string_view recipient) {
  if (Error err = checkAddresses(route.settings, recipient)) return err;
  auto [connection, err] = connectRoute(route, route.settings.implicitTLSPort, true);
  if (err) return err;
  Conversation c(std::move(connection), route);
  auto [ehlo, helloError] = c.open();
  if (helloError) return helloError;
  return smtpSendWithClient(c, ehlo, route, password, message, recipient);
}

}  // namespace twk
