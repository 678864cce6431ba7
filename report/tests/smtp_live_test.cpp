// The mail against a real SMTP server (aiosmtpd) on 127.0.0.1 with real TLS.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <optional>
#include <nlohmann/json.hpp>

#include "services/folders.h"
#include "common/base64.h"
#include "common/file_write.h"
#include "common/hex.h"
#include "common/path_text.h"
#include "platform/secure_random.h"
#include "report/mail_log.h"
#include "report/mail_recipient.h"
#include "report/mail_send.h"
#include "report/smtp_client.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"

extern char** environ;

namespace twk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The path is fixed when the test is built, so the script is read from the source tree wherever
// the test program runs.
const fs::path kServerScript = fs::path(TWK_SOURCE_DIR) / "report/tests/data/smtp_test_server.py";
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kSender = "raporty@tarnwick.test";

// Runs a program to its end; its exit status.
int runToEnd(std::vector<std::string> args) {
  // posix_spawn wants a null-terminated array of char*, so argv points into the strings of args,
  // which must stay alive and unchanged until the call returns. A spawn failure and an end by
  // signal both give -1, so a caller that expects 0 needs no other check.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The defaults describe a server that takes the mail on 587; a test names just the fields it
// bends. cert picks the pair <cert>.pem and <cert>.key from the certificate folder, while host
// changes only the name the client is given, so the two can be made to disagree.
struct ServerOptions {
  std::string cert = "localhost";
  std::string host = "localhost";  // the name the mail reaches it by
  bool noStartTLS = false;
  bool no8BitMime = false;
  bool hang = false;
  bool quitFail = false;
  bool echoLogin = false;
  std::optional<double> slowGreeting;  // seconds per greeting byte on 587; 0: 587 says nothing
};

// One server process with both listeners; it ends when its input closes.
class SmtpTestServer {
 public:
  // Starts the script with its input and output on two pipes and waits for its ready line. A
  // failure here throws nothing: the ports stay 0 and ready() tells the caller.
  SmtpTestServer(const fs::path& certs, const fs::path& out, const std::string& password, const ServerOptions& o) {
    std::vector<std::string> args = {kPython, utf8FromPath(kServerScript), "serve",
                                     "--cert", utf8FromPath(certs / (o.cert + ".pem")),
                                     "--key", utf8FromPath(certs / (o.cert + ".key")),
                                     "--out", utf8FromPath(out), "--user", kSender, "--password", password};
    if (o.noStartTLS) args.push_back("--no-starttls");
    if (o.no8BitMime) args.push_back("--no-8bitmime");
    if (o.hang) args.push_back("--hang");
    if (o.quitFail) args.push_back("--quit-fail");
    if (o.echoLogin) args.push_back("--echo-login");
    // The option tells "no slow greeting" from a value of 0: an engaged 0 still passes the switch,
    // and 587 then stays silent.
    if (o.slowGreeting) {
      args.push_back("--slow-greeting");
      args.push_back(std::to_string(*o.slowGreeting));
    }
    int in[2], outPipe[2];
    if (pipe(in) != 0 || pipe(outPipe) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    // The child must not keep the writing end of its own input. With a copy left open it would see
    // no end of input when the destructor closes ours, and the destructor's waitpid would hang.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // pid_ goes back to 0 on failure because posix_spawn leaves it unspecified then, and the
    // destructor waits for a pid above 0.
    if (posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // Our copy of the writing end has to go before the read loop: while it is open, a server that
    // dies early gives no end of file, and the loop would run to its 30 s deadline.
    close(outPipe[1]);
    input_ = in[1];
    // "ready <starttls> <tls>" once both listeners accept, within a deadline.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{outPipe[0], POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // A negative timeout makes poll wait without end, so the time left is held at 1 ms or more
      // even if the deadline passes between the loop's test and this call. A timeout or an
      // interrupted poll returns to the loop condition, which checks the deadline again.
      if (poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 1))) <= 0) continue;
      char buf[128];
      const ssize_t n = read(outPipe[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<size_t>(n));
    }
    close(outPipe[0]);
    unsigned a = 0, b = 0;
    // The line may arrive in pieces and is parsed once it is whole. "ready 40001 40002" gives
    // startTLSPort 40001 and implicitTLSPort 40002; a traceback, half a line or nothing leaves
    // both at 0.
    if (std::sscanf(line.c_str(), "ready %u %u", &a, &b) == 2) {
      startTLSPort = static_cast<uint16_t>(a);
      implicitTLSPort = static_cast<uint16_t>(b);
    }
  }
  // The order matters: closing the input is what tells the server to end, and waitpid then
  // collects it. Waiting first would block for good.
  ~SmtpTestServer() {
    if (input_ >= 0) close(input_);
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  bool ready() const { return startTLSPort != 0 && implicitTLSPort != 0; }

  uint16_t startTLSPort = 0;
  uint16_t implicitTLSPort = 0;

 private:
  pid_t pid_ = 0;
  int input_ = -1;
};

// Twelve random bytes as hex text. A password made this way does not turn up in a log by chance,
// so the searches for it in the log prove something.
std::string randomMailText() {
  std::array<uint8_t, 12> b{};
  EXPECT_FALSE(platform::secureRandom(b));
  return hexBytes(b, '\0');
}

// The certificates are made once for the suite; folder, password, environment and recorded status
// lines are new for each test. The members depend on their order: dir comes before appData, which
// points into it, and savedReports copies the global folder before SetUp changes it.
class SmtpLive : public ::testing::Test {
 protected:
  // The script's "certs" mode fills the folder that start() and caFile read later. It runs before
  // the first fixture object is built, which caFile needs, as its initialiser already dereferences
  // certs_.
  static void SetUpTestSuite() {
    certs_ = new testing::TempDir("smtp_certs");
    ASSERT_EQ(runToEnd({kPython, utf8FromPath(kServerScript), "certs", certs_->text()}), 0);
  }
  static void TearDownTestSuite() {
    delete certs_;
    certs_ = nullptr;
  }

  void SetUp() override {
    fs::create_directories(dir.path() / "reports");
    batteryReportsDir = dir.text("reports");
    pdf = dir.path() / "reports" / "TARNWICK_Battery_Report_5YJ3E7EB2KF000001_20260812_143000.pdf";
    std::string bytes = "%PDF-1.4\n";
    // 7 and 256 share no factor, so the bytes run through all 256 values: i = 36 gives 252, i = 37
    // gives 3. NUL, CR, LF and bytes above 127 are therefore in the attachment, and any text
    // conversion on the way would show.
    for (int i = 0; i < 4000; ++i) bytes += static_cast<char>(i * 7 % 256);
    bytes += "\n.\r\n..\r\n%%EOF\n";  // lines that DATA must stuff
    ASSERT_FALSE(writeFileAtomic(pdf, bytes));
    pdfBytes = bytes;
  }
  void TearDown() override {
    // Settings and reports folder are global to the program. Without this the next test would
    // inherit the ports of a server that has ended and a folder that is about to be deleted.
    installMailSettingsForTests({});
    batteryReportsDir = savedReports;
  }

  // Starts the server and points the mail at it.
  std::unique_ptr<SmtpTestServer> start(const ServerOptions& o = {}, std::chrono::milliseconds reply = 30s,
                                        std::optional<SmtpLimits> limits = std::nullopt) {
    auto server = std::make_unique<SmtpTestServer>(certs_->path(), dir.path() / "mail", password, o);
    // An EXPECT, because gtest's fatal assertions work only in functions that return void. After a
    // failed start the test goes on with port 0 and fails further down as well.
    EXPECT_TRUE(server->ready());
    MailSettings s;
    s.serverHost = o.host;
    s.senderAddress = kSender;
    s.defaultRecipient = "odbiorca@warsztat.test";
    // Differs from the default recipient, so a stored message shows which of the two addresses the
    // code chose.
    s.resetAddress = "reset@tarnwick.test";
    s.startTLSPort = server->startTLSPort;
    s.implicitTLSPort = server->implicitTLSPort;
    s.limits.reply = reply;
    // Replaces the whole set, the reply limit from the line above included. A caller that passes
    // limits must put its reply limit in there too.
    if (limits) s.limits = *limits;
    installMailSettingsForTests(s);
    // The server lives as long as this pointer, so a test has to keep it in a variable until its
    // last mail is sent.
    return server;
  }

  MailServices services(std::string pw) {
    MailServices m;
    // The callback holds its own copy of the password and gives it with an empty error, as a
    // successful read would. The status callback writes into the fixture, so the services must not
    // outlive the test.
    m.password = [pw] { return Result<SecretText>{SecretText(pw), {}}; };
    m.status = [this](std::string_view t) { statuses.emplace_back(t); };
    return m;
  }

  int storedMessages() const {
    int n = 0;
    std::error_code ec;
    // Counts the .json files alone, since a message may also leave an .eml and an .attachment. The
    // error code keeps a folder that does not exist yet from throwing; it counts as 0 messages.
    for (const auto& e : fs::directory_iterator(dir.path() / "mail", ec)) n += e.path().extension() == ".json";
    return n;
  }
  nlohmann::json stored(int n) const {
    return nlohmann::json::parse(readWholeFile(dir.path() / "mail" / (std::to_string(n) + ".json")).value);
  }
  std::string log() const { return readWholeFile(smtpLogPath()).value; }

  void sendReport(const std::string& pw) {
    BatteryReportSnapshot s;
    s.CreatedAt = Clock::from_time_t(1786545000);  // 2026-08-12
    s.VIN = "5YJ3E7EB2KF000001";
    s.Vehicle = "Tesla Model 3";
    s.HaveDirectSOH = true;
    s.DirectSOH = 87.26;
    deliverBatteryReportEmail(s, utf8FromPath(pdf), services(pw));
  }

  static testing::TempDir* certs_;
  testing::TempDir dir{"smtp_live"};
  // OpenSSL takes its default trusted roots from the file named here, so the client checks the
  // server against the test's own CA through its ordinary verification, with nothing switched off.
  testing::ScopedEnvironmentVariable caFile{"SSL_CERT_FILE", certs_->text("ca.pem")};
  testing::ScopedEnvironmentVariable appData{"APPDATA", dir.text("appdata")};
  std::string savedReports = batteryReportsDir;
  std::string password = randomMailText();
  fs::path pdf;
  std::string pdfBytes;
  std::vector<std::string> statuses;
};
testing::TempDir* SmtpLive::certs_ = nullptr;

TEST_F(SmtpLive, ReportGoesOverStartTLSAndParses) {
  auto server = start();
  sendReport(password);
  ASSERT_EQ(storedMessages(), 1) << log();
  const auto m = stored(1);
  EXPECT_EQ(m["listener"], "starttls");
  EXPECT_TRUE(m["tls"].get<bool>());
  EXPECT_EQ(m["login"], kSender);
  EXPECT_EQ(m["mail_from"], kSender);
  EXPECT_EQ(m["rcpt_tos"], nlohmann::json::array({"odbiorca@warsztat.test"}));
  // The client asks for 8-bit text only where the server offers it;
  // WithoutEightBitTheTextIsQuotedPrintable covers the other side.
  EXPECT_EQ(m["mail_options"], nlohmann::json::array({"BODY=8BITMIME"}));
  EXPECT_EQ(m["from"], std::string("Tarnwick Diagnostics <") + kSender + ">");
  EXPECT_EQ(m["subject"].get<std::string>().rfind("Tarnwick - raport baterii - 5YJ3E7EB2KF000001 - 2026-08-", 0), 0u);
  // The snapshot's 87.26 is rounded to one decimal.
  EXPECT_NE(m["text"].get<std::string>().find("SOH: 87.3%"), std::string::npos);
  EXPECT_NE(m["text"].get<std::string>().find("Pełny raport PDF znajduje się w załączniku."), std::string::npos);
  EXPECT_EQ(m["attachment_name"], utf8FromPath(pdf.filename()));
  EXPECT_EQ(readWholeFile(dir.path() / "mail" / "1.attachment").value, pdfBytes);
  EXPECT_NE(log().find(" | SENT-587-STARTTLS | " + utf8FromPath(pdf.filename()) + " | odbiorca@warsztat.test\r\n"),
            std::string::npos);
  EXPECT_EQ(statuses, std::vector<std::string>{"Raport zapisany i wysłany: odbiorca@warsztat.test"});
}

TEST_F(SmtpLive, WithoutStartTLSTheMailGoesOver465) {
  auto server = start({.noStartTLS = true});
  sendReport(password);
  ASSERT_EQ(storedMessages(), 1) << log();
  // The stored listener shows which port took the mail, and the single message shows that 587 did
  // not deliver it too.
  EXPECT_EQ(stored(1)["listener"], "implicit");
  EXPECT_NE(log().find(" | SENT-465-SSL | "), std::string::npos);
}

TEST_F(SmtpLive, WithoutEightBitTheTextIsQuotedPrintable) {
  auto server = start({.no8BitMime = true});
  // The send functions return an Error that is false on success.
  ASSERT_FALSE(sendSMTPTestEmail(services(password)));
  ASSERT_EQ(storedMessages(), 1);
  const auto m = stored(1);
  EXPECT_EQ(m["mail_options"], nlohmann::json::array());
  EXPECT_EQ(m["text_encoding"], "quoted-printable");
  EXPECT_EQ(m["subject"], "Tarnwick Diagnostics - test SMTP");
  EXPECT_NE(m["text"].get<std::string>().find("Odbiorca raportów: odbiorca@warsztat.test"), std::string::npos);
}

TEST_F(SmtpLive, ResetMailSubjectDecodes) {
  auto server = start();
  testing::ScopedEnvironmentVariable user{"USERNAME", "jan"};
  ASSERT_FALSE(sendAdminResetEmail("482913", services(password)));
  ASSERT_EQ(storedMessages(), 1);
  const auto m = stored(1);
  EXPECT_EQ(m["rcpt_tos"], nlohmann::json::array({"reset@tarnwick.test"}));
  EXPECT_EQ(m["subject"], "Tarnwick Diagnostics - reset hasła administratora");
  // The JSON holds the subject already decoded, which would look right even if raw UTF-8 had been
  // sent. The .eml is searched as well, to prove that the "ł" travelled as an encoded word.
  const std::string raw = readWholeFile(dir.path() / "mail" / "1.eml").value;
  EXPECT_NE(raw.find("Subject: =?UTF-8?Q?"), std::string::npos);
  EXPECT_NE(m["text"].get<std::string>().find("Kod jednorazowy: 482913\r\n"), std::string::npos);
  EXPECT_NE(m["text"].get<std::string>().find("Użytkownik Windows: jan\r\n"), std::string::npos);
}

TEST_F(SmtpLive, BadCertificatesAreRefusedOnBothPorts) {
  struct Case {
    ServerOptions server;
    const char* reason;
  };
  // Each case breaks one thing: the name in the certificate, the name the client connects by, or
  // the issuer. The first two must be refused although the chain is good.
  const Case cases[] = {
      {{.cert = "wrongname"}, "certyfikat nie pasuje do nazwy serwera localhost"},
      {{.host = "127.0.0.1"}, "certyfikat nie pasuje do nazwy serwera 127.0.0.1"},  // the certificate names localhost
      {{.cert = "untrusted"}, "unable to get local issuer certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server.cert + " at " + c.server.host);
    auto server = start(c.server);
    const Error err = sendSMTPTestEmail(services(password));
    EXPECT_EQ(storedMessages(), 0);
    // rfind with position 0 is a "starts with" test. The text opens with the reason from 587, and
    // the same reason must come again after " | " for 465, so neither port can accept the
    // certificate unnoticed.
    EXPECT_EQ(err.text().rfind(std::string("SMTP 587/465: TLS: certyfikat serwera odrzucony: ") + c.reason, 0), 0u)
        << err.text();
    EXPECT_NE(err.text().find(std::string(" | TLS: certyfikat serwera odrzucony: ") + c.reason), std::string::npos)
        << err.text();
  }
}

TEST_F(SmtpLive, WrongPasswordIsRefusedAndNeverShown) {
  auto server = start();
  const std::string wrong = "wrong-" + randomMailText();
  sendReport(wrong);
  EXPECT_EQ(storedMessages(), 0);
  const std::string l = log();
  EXPECT_NE(l.find(" | FAILED-SMTP | " + utf8FromPath(pdf.filename()) +
                   " | odbiorca@warsztat.test | 587/STARTTLS: logowanie SMTP odrzucone: 535"),
            std::string::npos)
      << l;
  // A refused login on 587 does not end the attempt: 465 is tried too, and the log line holds both
  // reasons.
  EXPECT_NE(l.find(" | 465/SSL: logowanie SMTP odrzucone: 535"), std::string::npos) << l;
  EXPECT_EQ(l.find(wrong), std::string::npos);
  EXPECT_EQ(statuses, std::vector<std::string>{
                          "Raport zapisany lokalnie, ale wysyłka do TARNWICK nie powiodła się. Szczegóły: email_delivery.log"});
}

// A server that repeats the login in a later reply, on both ports: the
// delivery log and the status line hold the refusal, never the login.
TEST_F(SmtpLive, ALoginTheServerRepeatsLaterNeverReachesTheLog) {
  auto server = start({.echoLogin = true});
  sendReport(password);
  EXPECT_EQ(storedMessages(), 0);
  // The login as SASL PLAIN sends it: NUL, user, NUL, password. The NULs are added as characters
  // because a "\0" literal would count as an empty string. The base64 form is searched for on its
  // own, as it gives the password away just as well.
  const std::string plain = std::string(1, '\0') + kSender + '\0' + password;
  const std::string token = base64Encode(std::span(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()));
  const std::string l = log();
  EXPECT_NE(l.find(" | 587/STARTTLS: MAIL FROM: 550 5.7.1 [redacted] is [redacted]: not allowed | "
                   "465/SSL: MAIL FROM: 550 5.7.1 [redacted] is [redacted]: not allowed\r\n"),
            std::string::npos)
      << l;
  EXPECT_EQ(l.find(password), std::string::npos) << l;
  EXPECT_EQ(l.find(token), std::string::npos) << l;
  // The test mail returns its error to the caller and does not go through the report's log line,
  // so the redaction has to hold on this path too.
  const Error plainMail = sendSMTPTestEmail(services(password));
  EXPECT_EQ(plainMail.text(), "SMTP 587/465: MAIL FROM: 550 5.7.1 [redacted] is [redacted]: not allowed | "
                              "MAIL FROM: 550 5.7.1 [redacted] is [redacted]: not allowed");
}

TEST_F(SmtpLive, MissingOrBlankPasswordSendsNothing) {
  auto server = start();
  sendReport("   ");
  EXPECT_NE(log().find(" | FAILED-CREDENTIAL | " + utf8FromPath(pdf.filename()) +
                       " | odbiorca@warsztat.test | brak hasła SMTP\r\n"),
            std::string::npos);
  EXPECT_EQ(sendSMTPTestEmail(services(" ")).text(), "brak hasła SMTP");
  // The live password source: no protected file.
  MailServices live = services(password);
  // With no callback the code turns to its own password source, which finds nothing under this
  // test's APPDATA. That is reported as a missing configuration, unlike a blank password.
  live.password = nullptr;
  EXPECT_EQ(sendSMTPTestEmail(live).text(), "brak konfiguracji SMTP");
  EXPECT_EQ(storedMessages(), 0);
}

TEST_F(SmtpLive, AServerThatStopsAnsweringEndsAtTheLimit) {
  auto server = start({.hang = true}, 1500ms);
  const Error err = sendSMTPTestEmail(services(password));
  // The message stands twice, once for each port: the limit ends the wait on 587, and 465 then
  // runs into its own.
  EXPECT_EQ(err.text(),
            "SMTP 587/465: przekroczono czas oczekiwania na odpowiedź serwera SMTP | "
            "przekroczono czas oczekiwania na odpowiedź serwera SMTP");
}

// A port 587 that trickles its greeting or says nothing takes no more than its
// own share of the mail's time: the reply limit holds for the whole reply, and
// port 465 keeps the time it needs.
TEST_F(SmtpLive, ASlowPort587LeavesPort465ItsTime) {
  // The first case sends a byte every 0.1 s against a reply limit of 500 ms: a limit that
  // restarted with each byte would not expire. In the second the 60 s reply limit cannot help; 12
  // s for the mail less the 10 s share of 465 leaves 587 about 2 s.
  const struct {
    const char* name;
    double secondsPerByte;
    SmtpLimits limits;
  } cases[] = {
      // One byte well within the reply limit, the whole greeting never; nothing
      // kept for 465 but what the reply limit leaves.
      {"greeting a byte at a time", 0.1, {.reply = 500ms, .send = 10s, .implicitTLSShare = 0s}},
      // No reply limit before the mail's own: 587 ends where 465's share begins.
      {"no greeting", 0, {.reply = 60s, .send = 12s, .implicitTLSShare = 10s}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Both cases share the fixture's folders. Without the clean-up the first case's message and
    // SENT line would answer for the second.
    fs::remove_all(dir.path() / "mail", ec);
    fs::remove(smtpLogPath(), ec);
    auto server = start({.slowGreeting = c.secondsPerByte}, c.limits.reply, c.limits);
    sendReport(password);
    ASSERT_EQ(storedMessages(), 1) << log();
    EXPECT_EQ(stored(1)["listener"], "implicit");
    EXPECT_NE(log().find(" | SENT-465-SSL | "), std::string::npos) << log();
  }
}

TEST_F(SmtpLive, QuitFailingAfterAcceptanceCountsAsSentOnce) {
  auto server = start({.quitFail = true});
  sendReport(password);
  // Once the server has accepted the data the mail counts as delivered. Treating the failed QUIT
  // as an error would send it again over 465, and the recipient would get it twice.
  EXPECT_EQ(storedMessages(), 1);
  EXPECT_NE(log().find(" | SENT-587-STARTTLS | "), std::string::npos);
  EXPECT_EQ(log().find("465"), std::string::npos);
}

}  // namespace
}  // namespace twk
#endif
