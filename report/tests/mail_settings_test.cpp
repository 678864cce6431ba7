// The installation's mail settings as the installer writes them into the
// registry (here a registry of the test's own), and what the program does
// while they are missing: no mail, no password unprotected, the report kept.
#include "report/mail_settings.h"

#include <gtest/gtest.h>

#include "common/file_write.h"
#include "common/path_text.h"
#include "platform/registry.h"
#include "report/mail_log.h"
#include "report/mail_password.h"
#include "report/mail_send.h"
#include "services/folders.h"
#include "services/installation_settings.h"
#include "testsupport/environment.h"
#include "testsupport/fake_registry.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

// Expected when both the server host and the sender are missing. The names stand in the order in
// which the check lists them, host before sender, with a comma between, so a change of order
// breaks the comparison.
constexpr const char* kUnconfigured =
    "wysyłka e-mail nieskonfigurowana (brak w instalacji: SmtpServerHost, SmtpSenderMailbox)";

// Writes one text value into the view and key that the tests' own setRaw and setString calls use,
// so a second call with the same name replaces the first value.
void install(testing::FakeRegistry& r, const char* name, const std::string& value) {
  r.setString(platform::kRegistryViewDefault, kInstallationKey, name, value);
}

// The host and the recipient carry spaces and a tab on purpose: the first test expects them back
// trimmed. No password is written here, and AReportIsMailedOnlyWithAPasswordToo depends on that.
void installAll(testing::FakeRegistry& r) {
  install(r, kSmtpServerHostSetting, "  smtp.warsztat.test \t");
  install(r, kSmtpSenderMailboxSetting, "raporty@warsztat.test");
  install(r, kDefaultReportRecipientSetting, " odbiorca@warsztat.test ");
  install(r, kResetCodeMailboxSetting, "reset@warsztat.test");
}

// Gives each test its own registry, APPDATA folder and reports folder. The order of the members
// matters: home must come before appData, whose initialiser asks home for its path.
class MailSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installMailSettingsForTests({});
    fs::create_directories(home.path() / "reports");
    // A global that outlives the test. Delivery tests write below it, so it has to point into the
    // temporary folder before they run.
    batteryReportsDir = home.text("reports");
  }
  void TearDown() override { batteryReportsDir = savedReports; }

  testing::ScopedFakeRegistry registry;
  testing::TempDir home{"mail_settings"};
  testing::ScopedEnvironmentVariable appData{"APPDATA", home.text()};
  // Filled while the fixture is constructed, which is before SetUp changes the global, so TearDown
  // puts back the earlier value.
  std::string savedReports = batteryReportsDir;
};

TEST_F(MailSettingsTest, ReadFromTheInstallationAnewEachTime) {
  installAll(registry.fake);
  const MailSettings s = mailSettings();
  EXPECT_EQ(s.serverHost, "smtp.warsztat.test");
  EXPECT_EQ(s.senderAddress, "raporty@warsztat.test");
  EXPECT_EQ(s.defaultRecipient, "odbiorca@warsztat.test");
  EXPECT_EQ(s.resetAddress, "reset@warsztat.test");
  // installAll writes no ports, so these two numbers come from the program and not from the
  // installation.
  EXPECT_EQ(s.startTLSPort, 587);
  EXPECT_EQ(s.implicitTLSPort, 465);
  EXPECT_FALSE(mailSetupError(s));
  EXPECT_FALSE(resetMailSetupError(s));
  // No administrator address is saved in this test, so the recipient falls back to the
  // installation's default, already trimmed.
  EXPECT_EQ(loadReportRecipient(), "odbiorca@warsztat.test");
  EXPECT_EQ(smtpServerLine(s), "SMTP: smtp.warsztat.test | raporty@warsztat.test");
  EXPECT_EQ(adminResetNote(s),
            "Ustawienia administratora są chronione hasłem. Reset wymaga kodu wysłanego na reset@warsztat.test.");

  // Overwriting one value and asking again, with no reload step between, shows that mailSettings()
  // does not keep an earlier answer.
  install(registry.fake, kSmtpServerHostSetting, "smtp2.warsztat.test");
  EXPECT_EQ(mailSettings().serverHost, "smtp2.warsztat.test");
  // A value of another type or a blank one counts as missing.
  registry.fake.setRaw(platform::kRegistryViewDefault, kInstallationKey, kSmtpSenderMailboxSetting,
                       {platform::kRegTypeBinary, {'a', 0, '@', 0}});
  install(registry.fake, kResetCodeMailboxSetting, "   ");
  const MailSettings partly = mailSettings();
  EXPECT_EQ(partly.senderAddress, "");
  EXPECT_EQ(partly.resetAddress, "");
  // The host is still installed, so only the sender is named. The reset check below reports the
  // same gap and adds its own mailbox after it.
  EXPECT_EQ(mailSetupError(partly).text(), "wysyłka e-mail nieskonfigurowana (brak w instalacji: SmtpSenderMailbox)");
  EXPECT_EQ(resetMailSetupError(partly).text(),
            "wysyłka e-mail nieskonfigurowana (brak w instalacji: SmtpSenderMailbox, ResetCodeMailbox)");
  EXPECT_FALSE(reportMailConfigured());
}

// The registry is empty here. Each address must come back empty and each check must fail, so that
// an address compiled into the program as a fallback would show up.
TEST_F(MailSettingsTest, NothingIsBuiltIn) {
  const MailSettings s = mailSettings();
  EXPECT_EQ(s.serverHost, "");
  EXPECT_EQ(s.senderAddress, "");
  EXPECT_EQ(s.defaultRecipient, "");
  EXPECT_EQ(s.resetAddress, "");
  EXPECT_EQ(mailSetupError(s).text(), kUnconfigured);
  EXPECT_EQ(resetMailSetupError(s).text(),
            "wysyłka e-mail nieskonfigurowana (brak w instalacji: SmtpServerHost, SmtpSenderMailbox, "
            "ResetCodeMailbox)");
  EXPECT_FALSE(reportMailConfigured());
  EXPECT_EQ(loadReportRecipient(), "");
  // With settings missing the line changes from "host | sender" to a sentence that gives the
  // consequence, that reports are only saved, followed by the missing names.
  EXPECT_EQ(smtpServerLine(s),
            "SMTP: wysyłka e-mail nieskonfigurowana, raporty są tylko zapisywane (brak w instalacji: SmtpServerHost, "
            "SmtpSenderMailbox).");
  EXPECT_EQ(adminResetNote(s),
            "Ustawienia administratora są chronione hasłem. Reset kodem jest niedostępny: wysyłka e-mail "
            "nieskonfigurowana (brak w instalacji: SmtpServerHost, SmtpSenderMailbox, ResetCodeMailbox).");
  EXPECT_EQ(smtpPasswordState(), SmtpPasswordState::NotConfigured);
  EXPECT_EQ(loadSMTPPassword().error.text(), "brak konfiguracji SMTP");
}

// Each missing setting stops the mail before its password is read or a
// server is called; the delivery log and the status line say why.
TEST_F(MailSettingsTest, WithoutSettingsNoMailGoesAndNoPasswordIsRead) {
  // The three texts belong to three ways out: reportError goes to the delivery log, testMailError
  // is what sendSMTPTestEmail returns, and resetError is what sendAdminResetEmail returns.
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> values;
    const char* reportError;
    const char* testMailError;
    const char* resetError;
  };
  // Kept in a variable of the test because the table stores its c_str() pointer; the string must
  // live as long as the cases do.
  const std::string noRecipient =
      "brak odbiorcy raportów (brak w instalacji: DefaultReportRecipient, brak adresu zapisanego przez administratora)";
  // In the second case the missing sender alone stops all three mails. In the third, host and
  // sender are present, so report and test mail fail for want of a recipient, while the reset mail
  // needs no report recipient and fails only for its own mailbox.
  const Case cases[] = {
      {"nothing", {}, kUnconfigured, kUnconfigured,
       "wysyłka e-mail nieskonfigurowana (brak w instalacji: SmtpServerHost, SmtpSenderMailbox, ResetCodeMailbox)"},
      {"only a host",
       {{kSmtpServerHostSetting, "smtp.warsztat.test"},
        {kDefaultReportRecipientSetting, "odbiorca@warsztat.test"},
        {kResetCodeMailboxSetting, "reset@warsztat.test"}},
       "wysyłka e-mail nieskonfigurowana (brak w instalacji: SmtpSenderMailbox)",
       "wysyłka e-mail nieskonfigurowana (brak w instalacji: SmtpSenderMailbox)",
       "wysyłka e-mail nieskonfigurowana (brak w instalacji: SmtpSenderMailbox)"},
      {"no recipient, no reset mailbox",
       {{kSmtpServerHostSetting, "smtp.warsztat.test"}, {kSmtpSenderMailboxSetting, "raporty@warsztat.test"}},
       noRecipient.c_str(), noRecipient.c_str(),
       "wysyłka e-mail nieskonfigurowana (brak w instalacji: ResetCodeMailbox)"},
  };
  const fs::path pdf = home.path() / "reports" / "TARNWICK_Battery_Report_5YJ_20260812_143000.pdf";
  ASSERT_FALSE(writeFileAtomic(pdf, "%PDF-1.4\n%%EOF\n"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new registry for each case keeps the values of one case out of the next. It must be
    // installed before install() fills it and before the settings are read.
    testing::FakeRegistry fake;
    platform::installRegistry(&fake);
    for (const auto& [name, value] : c.values) install(fake, name, value);
    int passwordReads = 0, connects = 0;
    std::vector<std::string> statuses;
    MailServices services;
    // This password would be good and is counted when read, so a zero at the end means that the
    // check came first and not that reading failed.
    services.password = [&] {
      ++passwordReads;
      return Result<SecretText>{SecretText("tajne-haslo"), {}};
    };
    services.status = [&](std::string_view t) { statuses.emplace_back(t); };
    services.connect = [&](std::string_view, uint16_t, bool, platform::Deadline) {
      ++connects;
      return Result<std::unique_ptr<platform::MailConnection>>{nullptr, Error("no server in this test")};
    };
    std::error_code ec;
    // Starts each case without a log, so the line found below was written by this case. The
    // error_code overload keeps a failed removal from throwing.
    fs::remove(smtpLogPath(), ec);
    deliverBatteryReportEmail(BatteryReportSnapshot{}, utf8FromPath(pdf), services);
    const std::string log = readWholeFile(smtpLogPath()).value;
    // The line holds result, file name, recipient and error, then CR LF. In the first and third
    // cases the recipient is empty, so nothing stands between its two separators.
    EXPECT_NE(log.find(" | FAILED-CREDENTIAL | TARNWICK_Battery_Report_5YJ_20260812_143000.pdf | " +
                       loadReportRecipient() + " | " + c.reportError + "\r\n"),
              std::string::npos)
        << log;
    // The whole vector is compared: exactly one status text, with no sign of an attempt before it.
    EXPECT_EQ(statuses, std::vector<std::string>{
                            "Raport zapisany lokalnie. Nie udało się odczytać konfiguracji wysyłki e-mail."});
    EXPECT_FALSE(reportMailConfigured(services));
    EXPECT_EQ(sendSMTPTestEmail(services).text(), c.testMailError);
    EXPECT_EQ(sendAdminResetEmail("123456", services).text(), c.resetError);
    // The counters cover the delivery, the configuration check, the test mail and the reset mail
    // together, since all of them got the same services.
    EXPECT_EQ(passwordReads, 0);
    EXPECT_EQ(connects, 0);
    EXPECT_TRUE(fs::exists(pdf));  // the report stays
  }
  // The last case's registry ended with the loop, so the fixture's own has to be installed again
  // before anything else reads settings.
  platform::installRegistry(&registry.fake);
}

// Page 3 says that a copy is mailed only when a mail will be tried: server,
// sender and recipient are not enough without a password that can be read.
TEST_F(MailSettingsTest, AReportIsMailedOnlyWithAPasswordToo) {
  installAll(registry.fake);
  EXPECT_FALSE(reportMailConfigured());  // the installation stores no password
  EXPECT_EQ(smtpPasswordState(), SmtpPasswordState::NotConfigured);
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    Result<SecretText> (*password)();
    bool mailed;
  };
  // A password of three spaces counts as none, just like one that returns an error.
  const Case cases[] = {
      {"a password", [] { return Result<SecretText>{SecretText("tajne-haslo"), {}}; }, true},
      {"blanks", [] { return Result<SecretText>{SecretText("   "), {}}; }, false},
      {"unreadable", [] { return Result<SecretText>{{}, Error("brak konfiguracji SMTP")}; }, false},
  };
  for (const Case& c : cases) {
    int reads = 0;
    MailServices services;
    services.password = [&] {
      ++reads;
      return c.password();
    };
    EXPECT_EQ(reportMailConfigured(services), c.mailed) << c.name;
    // With the other settings complete the password is asked for exactly once, whether or not it
    // turns out usable.
    EXPECT_EQ(reads, 1) << c.name;
  }
}

// The bootstrap password is stored protected for the machine; telling that it
// is there does not unprotect it.
TEST_F(MailSettingsTest, TheInstallationsPasswordIsOnlyUnprotectedForAMail) {
  registry.fake.setRaw(platform::kRegistryViewDefault, kInstallationKey, kSmtpBootstrapPasswordSetting,
                       {platform::kRegTypeBinary, {1, 0, 0, 0, 0xd0, 0x8c, 0x9d, 0xdf}});
  EXPECT_TRUE(smtpBootstrapPasswordInstalled());
  EXPECT_EQ(smtpPasswordState(), SmtpPasswordState::Installed);
  // Language 9 has no text of its own and gets the same Polish text as language 0.
  const std::pair<int, const char*> texts[] = {
      {0, "Hasło SMTP: aktywna stała konfiguracja TARNWICK. Panel administratora służy tylko do awaryjnego "
          "nadpisania hasła."},
      {1, "SMTP password: the permanent TARNWICK configuration is active. Administrator settings are only an "
          "emergency override."},
      {2, "SMTP-Passwort: die feste TARNWICK-Konfiguration ist aktiv. Die Administratoreinstellungen dienen nur als "
          "Notfallüberschreibung."},
      {3, "Пароль SMTP: активна постоянная конфигурация TARNWICK. Панель администратора используется только для "
          "аварийного переопределения."},
      {4, "Heslo SMTP: je aktivní trvalá konfigurace TARNWICK. Panel administrátora slouží pouze k nouzovému "
          "přepsání."},
      {9, "Hasło SMTP: aktywna stała konfiguracja TARNWICK. Panel administratora służy tylko do awaryjnego "
          "nadpisania hasła."},
  };
  for (const auto& [language, text] : texts) {
    EXPECT_EQ(smtpPasswordStatusText(SmtpPasswordState::Installed, language), text) << language;
  }
  // Bytes that this computer did not protect cannot be read back: no password, and the log says why.
  const Error err = loadSMTPPassword().error;
  // rfind with position 0 tests for a beginning. What follows the colon is not compared; the whole
  // text is printed on failure.
  EXPECT_EQ(err.text().rfind("brak konfiguracji SMTP (SmtpBootstrapPassword: CryptUnprotectData: ", 0), 0u)
      << err.text();
  // A text value is not the protected form.
  registry.fake.setString(platform::kRegistryViewDefault, kInstallationKey, kSmtpBootstrapPasswordSetting, "tajne");
  // The name still exists, so presence alone is not the test: the value must have the binary type.
  // The error below is then the plain one, with no cause in brackets.
  EXPECT_FALSE(smtpBootstrapPasswordInstalled());
  EXPECT_EQ(smtpPasswordState(), SmtpPasswordState::NotConfigured);
  EXPECT_EQ(loadSMTPPassword().error.text(), "brak konfiguracji SMTP");
}

}  // namespace
}  // namespace twk
