// The Windows mail road (Winsock, SChannel, data protection) against the real
// SMTP server of the native tests. Under wine the server runs on the host and
// the test CA goes into the prefix's root store; elsewhere the suite is skipped.
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "services/folders.h"
#include "common/base64.h"
#include "common/file_write.h"
#include "common/hex.h"
#include "common/path_text.h"
#include "platform/data_protection.h"
#include "platform/secure_random.h"
#include "platform/win32/wide.h"
#include "report/mail_log.h"
#include "report/mail_password.h"
#include "report/mail_recipient.h"
#include "report/mail_send.h"
#include "services/installation_settings.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/host_programs.h"

namespace twk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Given to the server as its login name and to the mail settings as the sender, so both sides must
// use this one constant; the tests compare the login the server noted with it.
constexpr const char* kSender = "raporty@tarnwick.test";
// Passed to the host's Python as it stands: the source folder is already a host path, while
// folders made by the test go through hostPath first.
const std::string kServerScript = std::string(TWK_SOURCE_DIR) + "/report/tests/data/smtp_test_server.py";

using testing::canRunHostPrograms;
using testing::runOnHost;
using testing::waitForFile;

using testing::hostPath;

// Puts the test CA into the machine's root store (the prefix is the test's own).
bool trustTestCA(const fs::path& pem) {
  const std::string text = readWholeFile(pem).value;
  // The opening marker is 27 characters long, which is the 27 used below to cut out the text
  // between the markers. A file that lacks either marker gives false, and no store is touched.
  const size_t b = text.find("-----BEGIN CERTIFICATE-----"), e = text.find("-----END CERTIFICATE-----");
  if (b == std::string::npos || e == std::string::npos) return false;
  std::string body;
  for (char c : text.substr(b + 27, e - b - 27)) {
    if (c != '\r' && c != '\n') body += c;
  }
  const auto der = base64Decode(body);
  if (!der) return false;
  // The three functions are looked up at run time, and decltype takes their types from wincrypt.h,
  // so the signatures cannot drift from the header. If one is missing the function returns false
  // before a store is opened.
  HMODULE crypt32 = LoadLibraryW(L"crypt32.dll");
  const auto open = reinterpret_cast<decltype(&CertOpenStore)>(reinterpret_cast<void*>(GetProcAddress(crypt32, "CertOpenStore")));
  const auto add = reinterpret_cast<decltype(&CertAddEncodedCertificateToStore)>(
      reinterpret_cast<void*>(GetProcAddress(crypt32, "CertAddEncodedCertificateToStore")));
  const auto closeStore =
      reinterpret_cast<decltype(&CertCloseStore)>(reinterpret_cast<void*>(GetProcAddress(crypt32, "CertCloseStore")));
  if (!open || !add || !closeStore) return false;
  // The machine's store, not the user's: what is added here counts for every process in the prefix
  // and stays there after the test has ended.
  HCERTSTORE store = open(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!store) return false;
  // Replacing an existing entry lets a repeated run succeed where the same certificate is already
  // in the store. The null at the end asks for no certificate context back, so only the store
  // itself has to be closed.
  const BOOL ok = add(store, X509_ASN_ENCODING, der->data(),
                                                   static_cast<DWORD>(der->size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                                   nullptr);
  closeStore(store, 0);
  return ok != FALSE;
}

// A fresh password for each test: because it is random, finding it in a log, a status or a file
// can only mean that it leaked there. The function returns a value, so a failing random source is
// recorded with EXPECT, as ASSERT would need a void function.
std::string randomWineMailText() {
  std::array<uint8_t, 12> b{};
  EXPECT_FALSE(platform::secureRandom(b));
  return hexBytes(b, '\0');
}

// One run of the Python server on the host. The two sides talk through files in the work folder:
// the server reports its ports in ready.txt, leaves accepted mails in mail, and is told to end by
// stop.txt. The object must live as long as the test sends mail.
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
    // Started with false because the server keeps running; the certs command gets true, as its
    // files are read right after it. On failure or after 30 seconds the constructor just returns,
    // and the ports left at 0 tell the caller.
    if (!runOnHost(args, false) || !waitForFile(ready_, 30s)) return;
    unsigned a = 0, b = 0;
    // The text "ready 40001 40002" gives 40001 for STARTTLS and 40002 for implicit TLS. Both are
    // set or neither is, so testing one of them for 0 is enough.
    if (std::sscanf(readWholeFile(ready_).value.c_str(), "ready %u %u", &a, &b) == 2) {
      startTLSPort = static_cast<uint16_t>(a);
      implicitTLSPort = static_cast<uint16_t>(b);
    }
  }
  // Only asks the server to stop and does not wait for it. A failed write is dropped, since a
  // destructor has nobody to report it to.
  ~HostSmtpServer() { (void)writeFileAtomic(stop_, "stop"); }

  uint16_t startTLSPort = 0;
  uint16_t implicitTLSPort = 0;

 private:
  fs::path ready_, stop_;
};

// The fixture gives each test its own folder, APPDATA and password, so no saved credential or log
// passes from one test to the next. Only the certificates are shared. A test calls start(), sends
// through services(), then reads what arrived with stored() and message().
class WineSmtp : public ::testing::Test {
 protected:
  // One test CA for the whole process: the system keeps the chains it has
  // built, so a second CA of the same name would not be trusted.
  static void SetUpTestSuite() {
    // WineSmtpAlone inherits this function, so it runs once for each suite in the process; the
    // check on certs_ makes the second suite keep the first one's CA.
    if (!canRunHostPrograms() || certs_) return;
    certs_ = new testing::TempDir("smtp_certs");
    ASSERT_TRUE(runOnHost({"/usr/bin/python3", kServerScript, "certs", hostPath(certs_->path())}, true));
    ASSERT_TRUE(trustTestCA(certs_->path() / "ca.pem"));
    // Deleted at process exit and not at the end of a suite, because the next suite still needs
    // the same certificates.
    std::atexit([] {
      delete certs_;
      certs_ = nullptr;
    });
  }
  void SetUp() override {
    // A skip here leaves out the test body, but TearDown still runs. That does no harm:
    // savedReports was filled when the fixture was constructed, before this function could change
    // the folder.
    if (!canRunHostPrograms()) GTEST_SKIP() << "needs wine's host programs";
    fs::create_directories(dir.path() / "reports");
    batteryReportsDir = dir.text("reports");
  }
  void TearDown() override {
    // The mail settings and the reports folder are global to the process, so both are put back for
    // the tests that follow.
    installMailSettingsForTests({});
    batteryReportsDir = savedReports;
  }

  // Starts a server in a new folder and points the mail settings at it: cert picks the certificate
  // it shows, host the name the client connects to. Keep the returned pointer, since destroying it
  // stops the server.
  std::unique_ptr<HostSmtpServer> start(const std::string& cert = "localhost", bool noStartTLS = false,
                                        const std::string& host = "localhost") {
    // The counter goes up before the folder is named, so the first server works in srv1 and the
    // next in srv2. mailDir(), stored() and message() follow the counter and look only at the
    // newest server.
    auto server = std::make_unique<HostSmtpServer>(certs_->path(), dir.path() / ("srv" + std::to_string(++servers_)),
                                                   password, cert, noStartTLS);
    EXPECT_NE(server->startTLSPort, 0);
    MailSettings s;
    s.serverHost = host;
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
  // Call it only once waitForFile has seen the file: parsing an empty text throws.
  nlohmann::json message(int n) const {
    return nlohmann::json::parse(readWholeFile(mailDir() / (std::to_string(n) + ".json")).value);
  }
  // The password is captured by value, so the services do not depend on the caller's string. The
  // status function captures the fixture and copies each text into statuses, so the services must
  // not outlive the test.
  MailServices services(std::string pw) {
    MailServices m;
    m.password = [pw] { return Result<SecretText>{SecretText(pw), {}}; };
    m.status = [this](std::string_view t) { statuses.emplace_back(t); };
    return m;
  }

  static testing::TempDir* certs_;
  int servers_ = 0;
  // Declared before appData, whose initialiser uses this folder. Members are destroyed in reverse
  // order, so appData goes before the folder it points into.
  testing::TempDir dir{"wine_smtp"};
  testing::ScopedEnvironmentVariable appData{"APPDATA", dir.text("appdata")};
  std::string savedReports = batteryReportsDir;
  std::string password = randomWineMailText();
  std::vector<std::string> statuses;
};
testing::TempDir* WineSmtp::certs_ = nullptr;

TEST_F(WineSmtp, ReportGoesOverStartTLSWithItsAttachment) {
  // Otherwise unused, but it must be held to the end of the test: its destructor tells the server
  // to stop.
  auto server = start();
  const fs::path pdf = dir.path() / "reports" / "TARNWICK_Battery_Report_5YJ3E7EB2KF000001_20260812_143000.pdf";
  std::string bytes = "%PDF-1.4\n";
  // 13 and 256 share no factor, so each run of 256 bytes holds every byte value once, among them
  // zero, CR, LF and those above 127. A TLS record carries at most 16384 bytes, so 70000 need at
  // least five.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>(i * 13 % 256);  // several TLS records
  // A line holding a single dot ends a message in SMTP. Within the attachment it must arrive as
  // content, which the byte comparison below proves.
  bytes += "\n.\r\n%%EOF\n";
  ASSERT_FALSE(writeFileAtomic(pdf, bytes));
  BatteryReportSnapshot s;
  s.CreatedAt = now();
  s.VIN = "5YJ3E7EB2KF000001";
  s.Vehicle = "Tesla Model 3";
  // Delivery returns no error to test, so its outcome is read from what the server stored and from
  // the mail log.
  deliverBatteryReportEmail(s, utf8FromPath(pdf), services(password));
  ASSERT_TRUE(waitForFile(mailDir() / "1.json", 10s)) << readWholeFile(smtpLogPath()).value;
  const auto m = message(1);
  EXPECT_EQ(m["listener"], "starttls");
  EXPECT_TRUE(m["tls"].get<bool>());
  EXPECT_EQ(m["login"], kSender);
  EXPECT_EQ(m["subject"].get<std::string>().rfind("Tarnwick - raport baterii - 5YJ3E7EB2KF000001 - ", 0), 0u);
  EXPECT_EQ(readWholeFile(mailDir() / "1.attachment").value, bytes);
  // The log names the standard port 587, although the connection went to the port the server
  // reported.
  EXPECT_NE(readWholeFile(smtpLogPath()).value.find(" | SENT-587-STARTTLS | "), std::string::npos);
}

// The server gets --no-starttls, so the first road fails and the mail has to arrive at the
// listener where TLS starts with the connection.
TEST_F(WineSmtp, WithoutStartTLSTheResetMailGoesOver465) {
  auto server = start("localhost", true);
  ASSERT_FALSE(sendAdminResetEmail("482913", services(password)));
  ASSERT_TRUE(waitForFile(mailDir() / "1.json", 10s));
  const auto m = message(1);
  EXPECT_EQ(m["listener"], "implicit");
  EXPECT_EQ(m["subject"], "Tarnwick Diagnostics - reset hasła administratora");
}

// A certificate for another name, or a server reached by its address while
// its certificate names localhost, is refused with a sentence that says so.
TEST_F(WineSmtp, BadCertificatesAndAWrongPasswordAreRefused) {
  struct Case {
    const char* cert;
    const char* host;
    const char* reason;
  };
  // The third server's certificate has an issuer other than the CA placed in the root store, so
  // the name fits but the chain does not.
  const Case cases[] = {
      {"wrongname", "localhost", "certyfikat nie pasuje do nazwy serwera localhost"},
      {"localhost", "127.0.0.1", "certyfikat nie pasuje do nazwy serwera 127.0.0.1"},
      {"untrusted", "localhost", "nieznany wystawca certyfikatu"},
  };
  for (const auto& [cert, host, reason] : cases) {
    SCOPED_TRACE(std::string(cert) + " at " + host);
    // Each pass has its own server and folder, so stored(1) below speaks of this case alone.
    auto server = start(cert, false, host);
    const Error err = sendSMTPTestEmail(services(password));
    const std::string refused = std::string("TLS: certyfikat serwera odrzucony: ") + reason;
    // The error holds one reason for each port, joined by " | ". The first check finds the refusal
    // at the start, the second finds it again after the separator, so neither port let the mail
    // through.
    EXPECT_EQ(err.text().rfind("SMTP 587/465: " + refused, 0), 0u) << err.text();
    EXPECT_NE(err.text().find(" | " + refused), std::string::npos) << err.text();
    EXPECT_FALSE(stored(1)) << cert << ": " << err.text();
  }
  auto server = start();
  // The prefix guarantees a difference from the real password, which is plain hex text.
  const std::string wrong = "wrong-" + randomWineMailText();
  const Error err = sendSMTPTestEmail(services(wrong));
  // 535 is the server's reply to failed authentication. Getting that far means that TLS was
  // accepted, unlike in the cases above.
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
  // XOR with a non-zero value is certain to change the byte, where writing a fixed value might
  // leave it as it was.
  sealed[sealed.size() - 8] ^= 0x5a;  // inside the checked data
  ASSERT_FALSE(writeFileAtomic(smtpCredentialPath(), base64Encode(sealed)));
  EXPECT_EQ(smtpPasswordState(), SmtpPasswordState::Unreadable);
  EXPECT_EQ(loadSMTPPassword().error.text(), "brak konfiguracji SMTP");
  // With the live password source the mail goes once the file is readable again.
  ASSERT_FALSE(saveSMTPPassword(password));
  auto server = start();
  MailServices live = services(password);
  // services() would hand over the password directly; with no function set, it has to come from
  // the saved file.
  live.password = nullptr;
  ASSERT_FALSE(sendSMTPTestEmail(live));
  EXPECT_TRUE(waitForFile(mailDir() / "1.json", 10s));
}

// The installation's mail settings in the prefix's registry, as an installer
// writes them: four texts and the mailbox password protected for the machine.
// Every test in the prefix sees them, so their suite runs alone; they are
// removed at the end.
class InstalledMailSettings {
 public:
  // If the key cannot be opened for writing, ok_ stays false and the test stops at its ASSERT on
  // ok().
  explicit InstalledMailSettings(const std::string& password) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, platform::wide(kInstallationKey).c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
      return;
    }
    ok_ = true;
    for (const auto& [name, value] : {std::pair{kSmtpServerHostSetting, "localhost"},
                                      std::pair{kSmtpSenderMailboxSetting, kSender},
                                      std::pair{kDefaultReportRecipientSetting, "odbiorca@warsztat.test"},
                                      std::pair{kResetCodeMailboxSetting, "reset@tarnwick.test"}}) {
      const std::wstring w = platform::wide(value);
      // Once a write has failed, ok_ keeps the later ones from running. The size counts bytes
      // including the closing zero: "localhost" is (9 + 1) * 2 = 20.
      ok_ = ok_ && RegSetValueExW(key, platform::wide(name).c_str(), 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(w.c_str()),
                                  static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    auto [sealed, err] = platform::protectForMachine(
        std::span(reinterpret_cast<const uint8_t*>(password.data()), password.size()));
    // Kept so that the tests can search the protected bytes for the plain password and write back
    // a damaged copy.
    sealed_ = sealed;
    ok_ = ok_ && !err &&
          RegSetValueExW(key, platform::wide(kSmtpBootstrapPasswordSetting).c_str(), 0, REG_BINARY, sealed.data(),
                         static_cast<DWORD>(sealed.size())) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  ~InstalledMailSettings() { remove(); }
  // May run twice, as when a test calls it and the destructor follows: values already gone are
  // passed over because the results are ignored. It deletes the values and leaves the key.
  void remove() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, platform::wide(kInstallationKey).c_str(), 0, KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS) {
      return;
    }
    for (const char* name : {kSmtpServerHostSetting, kSmtpSenderMailboxSetting, kDefaultReportRecipientSetting,
                             kResetCodeMailboxSetting, kSmtpBootstrapPasswordSetting}) {
      RegDeleteValueW(key, platform::wide(name).c_str());
    }
    RegCloseKey(key);
  }
  bool ok() const { return ok_; }
  const std::vector<uint8_t>& sealed() const { return sealed_; }

 private:
  bool ok_ = false;
  std::vector<uint8_t> sealed_;
};

// Here host, sender and recipients come from the registry and not from start(), so an
// InstalledMailSettings must exist before startForInstallation() is called.
class WineSmtpAlone : public WineSmtp {
 protected:
  // The server, with the installation's settings in force and only its ports the test's.
  std::unique_ptr<HostSmtpServer> startForInstallation() {
    auto server = std::make_unique<HostSmtpServer>(certs_->path(), dir.path() / ("srv" + std::to_string(++servers_)),
                                                   password, "localhost", false);
    EXPECT_NE(server->startTLSPort, 0);
    MailSettings s = installedMailSettings();
    s.startTLSPort = server->startTLSPort;
    s.implicitTLSPort = server->implicitTLSPort;
    installMailSettingsForTests(s);
    return server;
  }
  MailServices live() {
    MailServices m = services(password);
    m.password = nullptr;
    return m;
  }
  // Looks through the statuses gathered so far and the whole mail log, so it has to be called
  // before statuses is cleared.
  bool secretNowhere(const std::string& secret) {
    for (const std::string& s : statuses) {
      if (s.find(secret) != std::string::npos) return false;
    }
    return readWholeFile(smtpLogPath()).value.find(secret) == std::string::npos;
  }
};

TEST_F(WineSmtpAlone, TheInstallationsSettingsAndPasswordCarryTheMail) {
  InstalledMailSettings installed(password);
  ASSERT_TRUE(installed.ok());
  const MailSettings s = installedMailSettings();
  EXPECT_EQ(s.serverHost, "localhost");
  EXPECT_EQ(s.senderAddress, kSender);
  EXPECT_EQ(s.defaultRecipient, "odbiorca@warsztat.test");
  EXPECT_EQ(s.resetAddress, "reset@tarnwick.test");
  // Stored protected, and in force without unprotecting it to say so.
  const std::string sealed(installed.sealed().begin(), installed.sealed().end());
  EXPECT_EQ(sealed.find(password), std::string::npos);
  EXPECT_EQ(smtpPasswordState(), SmtpPasswordState::Installed);

  auto server = startForInstallation();
  EXPECT_TRUE(reportMailConfigured(live()));  // page 3 says a copy is mailed
  const fs::path pdf = dir.path() / "reports" / "TARNWICK_Battery_Report_5YJ3E7EB2KF000001_20260812_143000.pdf";
  ASSERT_FALSE(writeFileAtomic(pdf, "%PDF-1.4\n%%EOF\n"));
  BatteryReportSnapshot report;
  report.CreatedAt = now();
  report.VIN = "5YJ3E7EB2KF000001";
  deliverBatteryReportEmail(report, utf8FromPath(pdf), live());
  ASSERT_TRUE(waitForFile(mailDir() / "1.json", 10s)) << readWholeFile(smtpLogPath()).value;
  EXPECT_EQ(message(1)["login"], kSender);
  EXPECT_EQ(message(1)["rcpt_tos"], nlohmann::json::array({"odbiorca@warsztat.test"}));
  EXPECT_NE(readWholeFile(smtpLogPath()).value.find(" | SENT-587-STARTTLS | "), std::string::npos);
  ASSERT_FALSE(sendAdminResetEmail("482913", live()));
  ASSERT_TRUE(waitForFile(mailDir() / "2.json", 10s));
  EXPECT_EQ(message(2)["rcpt_tos"], nlohmann::json::array({"reset@tarnwick.test"}));
  EXPECT_TRUE(secretNowhere(password));

  // The administrator's override comes first: a wrong one is refused by the server.
  const std::string wrong = "wrong-" + randomWineMailText();
  ASSERT_FALSE(saveSMTPPassword(wrong));
  EXPECT_EQ(sendSMTPTestEmail(live()).text().rfind("SMTP 587/465: logowanie SMTP odrzucone: 535", 0), 0u);
  std::error_code ec;
  // Without the saved file the installed password is in force again. The refused mail was not
  // stored, so this next one is number 3.
  fs::remove(smtpCredentialPath(), ec);
  ASSERT_FALSE(sendSMTPTestEmail(live()));
  EXPECT_TRUE(waitForFile(mailDir() / "3.json", 10s));

  // Taken away again: mail is not configured, and the report stays as it is.
  installed.remove();
  // remove() clears only the registry; the settings copied in by startForInstallation() would stay
  // in force without this line.
  installMailSettingsForTests({});
  EXPECT_EQ(smtpPasswordState(), SmtpPasswordState::NotConfigured);
  EXPECT_FALSE(reportMailConfigured(live()));
  // Emptied so that the comparison below sees only what this one delivery says.
  statuses.clear();
  deliverBatteryReportEmail(report, utf8FromPath(pdf), live());
  EXPECT_NE(readWholeFile(smtpLogPath()).value.find(
                " | FAILED-CREDENTIAL | " + utf8FromPath(pdf.filename()) +
                " |  | wysyłka e-mail nieskonfigurowana (brak w instalacji: SmtpServerHost, SmtpSenderMailbox)\r\n"),
            std::string::npos)
      << readWholeFile(smtpLogPath()).value;
  EXPECT_EQ(statuses,
            std::vector<std::string>{"Raport zapisany lokalnie. Nie udało się odczytać konfiguracji wysyłki e-mail."});
  EXPECT_TRUE(fs::exists(pdf));
  // Three mails were stored before and the server still runs, so a fourth would be 4.json.
  EXPECT_FALSE(stored(4));
  EXPECT_TRUE(secretNowhere(password));
}

// Bytes protected on another computer (here: damaged) are no password, and
// neither is none at all: no mail is tried and page 3 does not say that a
// copy is mailed, until the administrator saves a password.
TEST_F(WineSmtpAlone, AnUnreadableInstalledPasswordIsNoPassword) {
  InstalledMailSettings installed(password);
  ASSERT_TRUE(installed.ok());
  std::vector<uint8_t> damaged = installed.sealed();
  damaged[damaged.size() - 8] ^= 0x5a;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, platform::wide(kInstallationKey).c_str(), 0, KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, platform::wide(kSmtpBootstrapPasswordSetting).c_str(), 0, REG_BINARY, damaged.data(),
                           static_cast<DWORD>(damaged.size())),
            ERROR_SUCCESS);
  RegCloseKey(key);
  const Error err = loadSMTPPassword().error;
  // Only the start is compared: it names the setting and the Windows function that failed, and the
  // rest is left open.
  EXPECT_EQ(err.text().rfind("brak konfiguracji SMTP (SmtpBootstrapPassword: CryptUnprotectData: ", 0), 0u)
      << err.text();
  auto server = startForInstallation();
  // The text lacks the "SMTP 587/465:" prefix of a failed connection: sending ends at the missing
  // password, although a server is ready.
  EXPECT_EQ(sendSMTPTestEmail(live()).text().rfind("brak konfiguracji SMTP", 0), 0u);
  EXPECT_FALSE(stored(1));
  EXPECT_FALSE(reportMailConfigured(live()));

  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, platform::wide(kInstallationKey).c_str(), 0, KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteValueW(key, platform::wide(kSmtpBootstrapPasswordSetting).c_str()), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(smtpPasswordState(), SmtpPasswordState::NotConfigured);
  EXPECT_FALSE(reportMailConfigured(live()));
  // Host and sender are still in force from startForInstallation(), so a saved password is all
  // that was lacking.
  ASSERT_FALSE(saveSMTPPassword(password));
  EXPECT_TRUE(reportMailConfigured(live()));
}

}  // namespace
}  // namespace twk
