#include "report/smtp_client.h"

#include <gtest/gtest.h>

#include <deque>
#include <span>
#include <utility>

#include "common/base64.h"
#include "report/smtp_reply.h"

namespace twk {
namespace {

TEST(SmtpReplyReader, ReadsRepliesInAnyPieces) {
  const std::string input = "220 ready\r\n250-localhost\r\n250-AUTH PLAIN LOGIN\r\n250-8BITMIME\r\n250 HELP\r\n354\n";
  for (size_t piece : {1u, 3u, 7u, 1000u}) {
    SmtpReplyReader r;
    for (size_t i = 0; i < input.size(); i += piece) ASSERT_FALSE(r.feed(input.substr(i, piece)));
    const auto a = r.next(), b = r.next(), c = r.next();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->code, 220);
    EXPECT_EQ(b->code, 250);
    EXPECT_TRUE(b->offers("auth"));
    EXPECT_TRUE(b->offers("8BITMIME"));
    EXPECT_FALSE(b->offers("localhost"));  // the greeting line names the host, not an extension
    EXPECT_EQ(b->parameters("AUTH"), (std::vector<std::string>{"PLAIN", "LOGIN"}));
    EXPECT_EQ(c->code, 354);
    EXPECT_FALSE(r.next());
  }
}

TEST(SmtpReplyReader, RefusesBrokenReplies) {
  const std::string tooLong = "250 " + std::string(kSmtpMaxReplyLine, 'x') + "\r\n";
  for (const std::string& bad : {std::string("abc\r\n"), std::string("250-a\r\n251 b\r\n"), std::string("25\r\n"),
                                 std::string("250x\r\n"), std::string("150 go\r\n"), tooLong}) {
    SmtpReplyReader r;
    EXPECT_TRUE(r.feed(bad)) << bad.substr(0, 20);
    EXPECT_TRUE(r.feed("250 ok\r\n"));  // stays failed
  }
  // A line without its end is bounded too.
  SmtpReplyReader r;
  Error err;
  for (int i = 0; i < 5000 && !err; ++i) err = r.feed("x");
  EXPECT_EQ(err.text(), "odpowiedź serwera SMTP przekracza 4096 bajtów w wierszu");
}

// A server that answers each client write with its next scripted bytes.
class ScriptedServer : public platform::MailConnection {
 public:
  struct Shared {
    std::deque<std::string> replies;
    std::vector<std::string> written;
    bool tls = false;
    std::vector<platform::Deadline> readDeadlines;  // what each read was given
  };
  explicit ScriptedServer(Shared& s) : s_(s) {}
  Result<std::string> readSome(platform::Deadline deadline) override {
    s_.readDeadlines.push_back(deadline);
    if (s_.replies.empty()) return {{}, Error("serwer SMTP zamknął połączenie")};
    std::string r = std::move(s_.replies.front());
    s_.replies.pop_front();
    return {r, {}};
  }
  Error writeAll(std::string_view bytes, platform::Deadline) override {
    s_.written.emplace_back(std::string(s_.tls ? "tls:" : "plain:") + std::string(bytes));
    return {};
  }
  Error startTLS(std::string_view, platform::Deadline) override {
    s_.tls = true;
    return {};
  }
  void close() override {}

 private:
  Shared& s_;
};

SmtpRoute routeTo(ScriptedServer::Shared& shared) {
  MailSettings s;
  s.serverHost = "mail.example.com";
  s.senderAddress = "raporty@example.com";
  SmtpRoute route = smtpRouteNow(s);
  route.connect = [&shared](std::string_view, uint16_t, bool implicitTLS, platform::Deadline) {
    shared.tls = implicitTLS;
    return Result<std::unique_ptr<platform::MailConnection>>{std::make_unique<ScriptedServer>(shared), {}};
  };
  return route;
}

bool wroteAuth(const ScriptedServer::Shared& s) {
  for (const auto& w : s.written) {
    if (w.find("AUTH") != std::string::npos) return true;
  }
  return false;
}

TEST(SmtpDialogue, WhatCameBeforeTheHandshakeNeverCounts) {
  ScriptedServer::Shared s;
  s.replies = {"220 hi\r\n", "250-x\r\n250 STARTTLS\r\n",
               // A go-ahead with a forged extension list behind it, in the clear.
               "220 go\r\n250-x\r\n250 AUTH PLAIN\r\n",
               // The real reply after TLS offers no login.
               "250-x\r\n250 STARTTLS\r\n"};
  const SecretText password("sekret");
  const Error err = smtpSendSTARTTLS(routeTo(s), password, {"m", "m"}, "a@example.com");
  EXPECT_EQ(err.text(), "serwer SMTP nie udostępnia AUTH");
  EXPECT_FALSE(wroteAuth(s));
  EXPECT_EQ(s.written.back(), "tls:EHLO localhost\r\n");
}

TEST(SmtpDialogue, NoLoginWithoutTLS) {
  ScriptedServer::Shared s;
  s.replies = {"220 hi\r\n", "250-x\r\n250 AUTH PLAIN\r\n"};
  EXPECT_EQ(smtpSendSTARTTLS(routeTo(s), SecretText("sekret"), {"m", "m"}, "a@example.com").text(),
            "serwer SMTP na porcie 587 nie udostępnia STARTTLS");
  EXPECT_FALSE(wroteAuth(s));
}

TEST(SmtpDialogue, ALoginRefusalNeverRepeatsTheSecret) {
  ScriptedServer::Shared s;
  // "AHJhcG9ydHlAZXhhbXBsZS5jb20Ac2VrcmV0" is the PLAIN token of this login.
  s.replies = {"220 hi\r\n", "250-x\r\n250 AUTH PLAIN\r\n",
               "535 bad AHJhcG9ydHlAZXhhbXBsZS5jb20Ac2VrcmV0 sekret\r\n"};
  const Error err = smtpSendSSL(routeTo(s), SecretText("sekret"), {"m", "m"}, "a@example.com");
  EXPECT_EQ(err.text(), "logowanie SMTP odrzucone: 535 bad [redacted] [redacted]");
  EXPECT_EQ(s.written[1], "tls:AUTH PLAIN AHJhcG9ydHlAZXhhbXBsZS5jb20Ac2VrcmV0\r\n");
}

// A server may repeat the login in any reply after it, or greet the second
// port with it: as typed, as the AUTH PLAIN token, the password alone in
// Base64, escaped; no error text holds any of it.
TEST(SmtpDialogue, NoLaterReplyRepeatsTheSecret) {
  const std::string ok220 = "220 hi\r\n", ehlo = "250-x\r\n250 AUTH PLAIN\r\n", authOK = "235 ok\r\n";
  const std::string token = "AHJhcG9ydHlAZXhhbXBsZS5jb20Ac2VrcmV0LWhhc2xv";  // the PLAIN token of this login
  struct Case {
    const char* what;
    std::deque<std::string> replies;
    std::string error;
  };
  const Case cases[] = {
      {"MAIL FROM", {ok220, ehlo, authOK, "550 no sekret-haslo for " + token + "\r\n"},
       "MAIL FROM: 550 no [redacted] for [redacted]"},
      {"RCPT TO", {ok220, ehlo, authOK, "250 ok\r\n", "550-c2VrcmV0LWhhc2xv\r\n550 x%73ekret-haslo\r\n"},
       "RCPT TO: 550 [redacted] x[redacted]"},
      {"end of data", {ok220, ehlo, authOK, "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "554 {\"p\":\"sekret\\u002dhaslo\"}\r\n"},
       "koniec danych: 554 {\"p\":\"[redacted]\"}"},
      {"greeting", {"554 sekret-haslo\r\n"}, "powitanie serwera SMTP: 554 [redacted]"},
  };
  for (const Case& c : cases) {
    ScriptedServer::Shared s;
    s.replies = c.replies;
    const Error err = smtpSendSSL(routeTo(s), SecretText("sekret-haslo"), {"m", "m"}, "a@example.com");
    EXPECT_EQ(err.text(), c.error) << c.what;
  }
  // A control character where the password has a blank: the delivery log would show it as one.
  ScriptedServer::Shared s;
  s.replies = {"554 sekret\x16haslo 2\r\n"};
  EXPECT_EQ(smtpSendSSL(routeTo(s), SecretText("sekret haslo 2"), {"m", "m"}, "a@example.com").text(),
            "powitanie serwera SMTP: 554 [redacted]");
}

// Sends one after another, each with its own login or password, each
// refused with its own secrets: none is scrubbed with the forms of another.
TEST(SmtpDialogue, EachSendFindsTheSecretsOfItsOwnLogin) {
  const std::pair<const char*, const char*> sends[] = {
      {"raporty@example.com", "sekret-haslo"}, {"inny@example.com", "sekret-haslo"},
      {"inny@example.com", "drugie-haslo"}, {"raporty@example.com", "sekret-haslo"}};
  for (const auto& [login, password] : sends) {
    const std::string plain = std::string(1, '\0') + login + '\0' + password;
    const std::string token = base64Encode(std::span(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()));
    ScriptedServer::Shared s;
    s.replies = {"220 hi\r\n", "250-x\r\n250 AUTH PLAIN\r\n", "535 bad " + token + " " + password + "\r\n"};
    SmtpRoute route = routeTo(s);
    route.settings.senderAddress = login;
    const Error err = smtpSendSSL(route, SecretText(password), {"m", "m"}, "a@example.com");
    EXPECT_EQ(err.text(), "logowanie SMTP odrzucone: 535 bad [redacted] [redacted]") << login << " " << password;
    EXPECT_EQ(s.written[1], "tls:AUTH PLAIN " + token + "\r\n");
  }
}

// A password holding a control character, repeated by the server, is found
// as the error shows it, its control character a blank; and of a long reply
// only the beginning goes into the error, a password written across the cut
// under its mark whole.
TEST(SmtpDialogue, APasswordWithAControlCharacterAndALongReplyLeaveNothingOfIt) {
  {
    ScriptedServer::Shared s;
    s.replies = {"220 hi\r\n", "250-x\r\n250 AUTH PLAIN\r\n", "535 bad password Hunter2\tpass!xyz\r\n"};
    const Error err = smtpSendSSL(routeTo(s), SecretText("Hunter2\tpass!xyz"), {"m", "m"}, "a@example.com");
    EXPECT_EQ(err.text(), "logowanie SMTP odrzucone: 535 bad password [redacted]");
  }
  std::string reply = "554-" + std::string(500, 'z') + " sekret-haslo-42 \r\n";
  for (int i = 0; i < 254; ++i) reply += "554-" + std::string(4000, 'q') + "\r\n";
  reply += "554 end\r\n";
  ScriptedServer::Shared s;
  s.replies = {reply};
  const Error err = smtpSendSSL(routeTo(s), SecretText("sekret-haslo-42"), {"m", "m"}, "a@example.com");
  EXPECT_EQ(err.text(), "powitanie serwera SMTP: 554 " + std::string(500, 'z') + " [redacted]\xE2\x80\xA6");
}

// A reply that comes in pieces is read against the one deadline it began
// with: a server that trickles it cannot keep the conversation waiting.
TEST(SmtpDialogue, EveryPieceOfAReplyHasTheDeadlineOfTheWholeReply) {
  ScriptedServer::Shared s;
  s.replies = {"2", "2", "0 h", "i\r\n", "554 no\r\n", "554 no\r\n"};
  EXPECT_EQ(smtpSendSSL(routeTo(s), SecretText("x"), {"m", "m"}, "a@example.com").text(), "HELO: 554 no");
  ASSERT_EQ(s.readDeadlines.size(), 6u);  // the greeting in four pieces, EHLO, HELO
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(s.readDeadlines[i], s.readDeadlines[0]) << "piece " << i;
}

TEST(SmtpDialogue, AnUnsafeRecipientNeverReachesTheServer) {
  ScriptedServer::Shared s;
  for (const char* rcpt : {"a@example.com> NOTIFY=NEVER", "a@example.com\r\nRSET", " a@example.com"}) {
    EXPECT_EQ(smtpSendSSL(routeTo(s), SecretText("x"), {"m", "m"}, rcpt).text(),
              "nieprawidłowy adres e-mail odbiorcy raportów");
  }
  EXPECT_TRUE(s.written.empty());
}

}  // namespace
}  // namespace twk
