// The Windows mail road (Winsock, SChannel, data protection) against the real
// SMTP server of the native tests. Under wine the server runs on the host and
// the test CA goes into the prefix's root store; elsewhere the suite is skipped.
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "services/folders.h"
#include "common/base64.h"
#include "common/file_write.h"
#include "common/hex.h"
#include "common/path_text.h"
#include "platform/secure_random.h"
#include "report/mail_log.h"
#include "report/mail_password.h"
#include "report/mail_recipient.h"
#include "report/mail_send.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/host_programs.h"

namespace twk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kSender = "raporty@tarnwick.test";
const std::string kServerScript = std::string(TWK_SOURCE_DIR) + "/report/tests/data/smtp_test_server.py";

using testing::canRunHostPrograms;
using testing::runOnHost;
using testing::waitForFile;

using testing::hostPath;

// Puts the test CA into the machine's root store (the prefix is the test's own).
bool trustTestCA(const fs::path& pem) {
  const std::string text = readWholeFile(pem).value;
  const size_t b = text.find("-----BEGIN CERTIFICATE-----"), e = text.find("-----END CERTIFICATE-----");
  if (b == std::string::npos || e == std::string::npos) return false;
  std::string body;
  for (char c : text.substr(b + 27, e - b - 27)) {
    if (c != '\r' && c != '\n') body += c;
  }
  const auto der = base64Decode(body);
  if (!der) return false;
  HMODULE crypt32 = LoadLibraryW(L"crypt32.dll");
  const auto open = reinterpret_cast<decltype(&CertOpenStore)>(reinterpret_cast<void*>(GetProcAddress(crypt32, "CertOpenStore")));
  const auto add = reinterpret_cast<decltype(&CertAddEncodedCertificateToStore)>(
      reinterpret_cast<void*>(GetProcAddress(crypt32, "CertAddEncodedCertificateToStore")));
  const auto closeStore =
      reinterpret_cast<decltype(&CertCloseStore)>(reinterpret_cast<void*>(GetProcAddress(crypt32, "CertCloseStore")));
  if (!open || !add || !closeStore) return false;
  HCERTSTORE store = open(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!store) return false;
  const BOOL ok = add(store, X509_ASN_ENCODING, der->data(),
                                                   static_cast<DWORD>(der->size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                                   nullptr);
  closeStore(store, 0);
  return ok != FALSE;
}

std::string randomWineMailText() {
  std::array<uint8_t, 12> b{};
  EXPECT_FALSE(platform::secureRandom(b));
  return hexBytes(b, '\0');
}

class HostSmtpServer {
 public:
  HostSmtpServer(const fs::path& certs, const fs::path& work, const std::string& password, const std::string& cert,
                 bool noStartTLS) {
    ready_ = work / "ready.txt";
    stop_ = work / "stop.txt";
    fs::create_directories(work / "mail");
    std::vector<std::string> args = {"/usr/bin/python3", kServerScript, "serve",
                                     "--cert", hostPath(certs / (cert + ".pem")),
                                     "--key", hostPath(certs / (cert + ".key")),
                                     "--out", hostPath(work / "mail"),
                                     "--user", kSender, "--password", password,
                                     "--ready-file", hostPath(work) + "/ready.txt",
                                     "--stop-file", hostPath(work) + "/stop.txt"};
    if (noStartTLS) args.push_back("--no-starttls");
    if (!runOnHost(args, false) || !waitForFile(ready_, 30s)) return;
    unsigned a = 0, b = 0;
    if (std::sscanf(readWholeFile(ready_).value.c_str(), "ready %u %u", &a, &b) == 2) {
      startTLSPort = static_cast<uint16_t>(a);
      implicitTLSPort = static_cast<uint16_t>(b);
    }
  }
  ~HostSmtpServer() { (void)writeFileAtomic(stop_, "stop"); }

  uint16_t startTLSPort = 0;
  uint16_t implicitTLSPort = 0;

 private:
  fs::path ready_, stop_;
};

class WineSmtp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!canRunHostPrograms()) return;
    certs_ = new testing::TempDir("smtp_certs");
    ASSERT_TRUE(runOnHost({"/usr/bin/python3", kServerScript, "certs", hostPath(certs_->path())}, true));
    ASSERT_TRUE(trustTestCA(certs_->path() / "ca.pem"));
  }
  static void TearDownTestSuite() {
    delete certs_;
    certs_ = nullptr;
  }
  void SetUp() override {
    if (!canRunHostPrograms()) GTEST_SKIP() << "needs wine's host programs";
    fs::create_directories(dir.path() / "reports");
    batteryReportsDir = dir.text("reports");
  }
  void TearDown() override {
    installMailSettingsForTests({});
    batteryReportsDir = savedReports;
  }

  std::unique_ptr<HostSmtpServer> start(const std::string& cert = "localhost", bool noStartTLS = false) {
    auto server = std::make_unique<HostSmtpServer>(certs_->path(), dir.path() / ("srv" + std::to_string(++servers_)),
                                                   password, cert, noStartTLS);
    EXPECT_NE(server->startTLSPort, 0);
    MailSettings s;
    s.serverHost = "localhost";
    s.senderAddress = kSender;
    s.defaultRecipient = "odbiorca@warsztat.test";
    s.resetAddress = "reset@tarnwick.test";
    s.startTLSPort = server->startTLSPort;
    s.implicitTLSPort = server->implicitTLSPort;
    installMailSettingsForTests(s);
    return server;
  }
  fs::path mailDir() const { return dir.path() / ("srv" + std::to_string(servers_)) / "mail"; }
  bool stored(int n) const { return fs::exists(mailDir() / (std::to_string(n) + ".json")); }
  nlohmann::json message(int n) const {
    return nlohmann::json::parse(readWholeFile(mailDir() / (std::to_string(n) + ".json")).value);
  }
  MailServices services(std::string pw) {
    MailServices m;
    m.password = [pw] { return Result<SecretText>{SecretText(pw), {}}; };
    m.status = [this](std::string_view t) { statuses.emplace_back(t); };
    return m;
  }

  static testing::TempDir* certs_;
  int servers_ = 0;
  testing::TempDir dir{"wine_smtp"};
  testing::ScopedEnvironmentVariable appData{"APPDATA", dir.text("appdata")};
  std::string savedReports = batteryReportsDir;
  std::string password = randomWineMailText();
  std::vector<std::string> statuses;
};
testing::TempDir* WineSmtp::certs_ = nullptr;

TEST_F(WineSmtp, ReportGoesOverStartTLSWithItsAttachment) {
  auto server = start();
  const fs::path pdf = dir.path() / "reports" / "TARNWICK_Battery_Report_5YJ3E7EB2KF000001_20260812_143000.pdf";
  std::string bytes = "%PDF-1.4\n";
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 13 % 256);  // several TLS records
  bytes += "\n.\r\n%%EOF\n";
  ASSERT_FALSE(writeFileAtomic(pdf, bytes));
  BatteryReportSnapshot s;
  s.CreatedAt = now();
  s.VIN = "5YJ3E7EB2KF000001";
  s.Vehicle = "Tesla Model 3";
  deliverBatteryReportEmail(s, utf8FromPath(pdf), services(password));
  ASSERT_TRUE(waitForFile(mailDir() / "1.json", 10s)) << readWholeFile(smtpLogPath()).value;
  const auto m = message(1);
  EXPECT_EQ(m["listener"], "starttls");
  EXPECT_TRUE(m["tls"].get<bool>());
  EXPECT_EQ(m["login"], kSender);
  EXPECT_EQ(m["subject"].get<std::string>().rfind("Tarnwick - raport baterii - 5YJ3E7EB2KF000001 - ", 0), 0u);
  EXPECT_EQ(readWholeFile(mailDir() / "1.attachment").value, bytes);
  EXPECT_NE(readWholeFile(smtpLogPath()).value.find(" | SENT-587-STARTTLS | "), std::string::npos);
}

TEST_F(WineSmtp, WithoutStartTLSTheResetMailGoesOver465) {
  auto server = start("localhost", true);
  ASSERT_FALSE(sendAdminResetEmail("482913", services(password)));
  ASSERT_TRUE(waitForFile(mailDir() / "1.json", 10s));
  const auto m = message(1);
  EXPECT_EQ(m["listener"], "implicit");
  EXPECT_EQ(m["subject"], "Tarnwick Diagnostics - reset hasła administratora");
}

TEST_F(WineSmtp, BadCertificatesAndAWrongPasswordAreRefused) {
  const std::pair<const char*, const char*> cases[] = {{"wrongname", ""},
                                                       {"untrusted", "nieznany wystawca certyfikatu"}};
  for (const auto& [cert, reason] : cases) {
    auto server = start(cert);
    const Error err = sendSMTPTestEmail(services(password));
    const std::string refused = std::string("TLS: certyfikat serwera odrzucony: ") + reason;
    EXPECT_EQ(err.text().rfind("SMTP 587/465: " + refused, 0), 0u) << err.text();
    EXPECT_NE(err.text().find(" | " + refused), std::string::npos) << err.text();
    EXPECT_FALSE(stored(1)) << cert << ": " << err.text();
  }
  auto server = start();
  const std::string wrong = "wrong-" + randomWineMailText();
  const Error err = sendSMTPTestEmail(services(wrong));
  EXPECT_EQ(err.text().rfind("SMTP 587/465: logowanie SMTP odrzucone: 535", 0), 0u) << err.text();
  EXPECT_EQ(err.text().find(wrong), std::string::npos);
  EXPECT_FALSE(stored(1));
}

TEST_F(WineSmtp, ProtectedPasswordSavesLoadsAndAnUnreadableFileFallsBack) {
  EXPECT_EQ(smtpPasswordState(), SmtpPasswordState::NotConfigured);
  ASSERT_FALSE(saveSMTPPassword("   "));  // blanks are content for the file
  ASSERT_FALSE(saveSMTPPassword(password));
  EXPECT_EQ(smtpPasswordState(), SmtpPasswordState::Readable);
  auto [loaded, err] = loadSMTPPassword();
  ASSERT_FALSE(err);
  EXPECT_EQ(loaded.reveal(), password);
  const std::string file = readWholeFile(smtpCredentialPath()).value;
  EXPECT_EQ(file.find(password), std::string::npos);
  EXPECT_EQ(file.find('\n'), std::string::npos);
  // Damaged protected bytes (as from another user or computer): unreadable, no password.
  auto sealed = *base64Decode(file);
  sealed[sealed.size() - 8] ^= 0x5a;  // inside the checked data
  ASSERT_FALSE(writeFileAtomic(smtpCredentialPath(), base64Encode(sealed)));
  EXPECT_EQ(smtpPasswordState(), SmtpPasswordState::Unreadable);
  EXPECT_EQ(loadSMTPPassword().error.text(), "brak konfiguracji SMTP");
  // With the live password source the mail goes once the file is readable again.
  ASSERT_FALSE(saveSMTPPassword(password));
  auto server = start();
  MailServices live = services(password);
  live.password = nullptr;
  ASSERT_FALSE(sendSMTPTestEmail(live));
  EXPECT_TRUE(waitForFile(mailDir() / "1.json", 10s));
}

}  // namespace
}  // namespace twk
