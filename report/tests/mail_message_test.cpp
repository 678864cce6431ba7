/*
 * Checks the text the mail side produces and the small files it keeps. Single parts come first
 * (recipient check, stored settings, log lines, subject, field, body and attachment encodings, the
 * SOH line), and the last two tests compare messages assembled from such parts as strings.
 * Expected times are written as local wall-clock time and turned into instants by localTime, so
 * they do not depend on the machine's zone. Tests that touch files run in the MailFiles fixture,
 * which redirects process-wide settings to a temporary folder and must put batteryReportsDir back
 * afterwards.
 */
#include "report/mail_message.h"

#include <gtest/gtest.h>

#include "services/folders.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "common/time_format.h"
#include "report/mail_log.h"
#include "report/mail_password.h"
#include "report/mail_recipient.h"
#include "report/mail_send.h"
#include "services/installation_settings.h"
#include "testsupport/environment.h"
#include "testsupport/fake_registry.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

TimePoint localTime(int y, int mo, int d, int h, int mi, int s) {
  // Local civil time back to an instant: shift a UTC guess by the zone offset of that moment.
  const auto days = daysFromCivil(y, mo, d);
  TimePoint t{std::chrono::seconds(days * 86400 + h * 3600 + mi * 60 + s)};
  // With an offset of two hours, 14:30:05 is first taken as 14:30:05 UTC, then 7200 s come off,
  // giving 12:30:05 UTC, which prints as 14:30:05 local. The offset is looked up at the guess, not
  // at the result, so use times that lie well away from a clock change.
  return t - std::chrono::seconds(localCivilTime(t).offsetSeconds);
}

TEST(ReportRecipient, AcceptsExactlyOneMailbox) {
  // Blanks are forgiven only at the ends: the tab after the address is trimmed, the one before the
  // at sign is refused. The rule is narrower than the mail standards, which also permit a quoted
  // local part and a bracketed IP address; both are expected to fail here.
  const std::pair<const char*, bool> cases[] = {
      {"serwis@tarnwick.pl", true},
      {"  serwis@tarnwick.pl \t", true},  // trimmed
      {"jan.kowalski+raporty@warsztat-1.example.com", true},
      {"o'brien@mail.example.ie", true},
      {"serwis@tarnwick", false},            // no dot after the at sign
      {"serwis@", false},                    // at sign last
      {"@tarnwick.pl", false},               // at sign first
      {"serwis@tar\r\nnwick.pl", false},      // line break
      {"a@b@tarnwick.pl", false},            // two at signs
      {"a@x.pl, b@y.pl", false},             // a second address
      {"a@x.pl;b@y.pl", false},
      {"a@x.pl> NOTIFY=NEVER", false},       // an RCPT parameter
      {"a@x.pl>\r\nRCPT TO:<b@y.pl", false},
      {"jan kowalski@x.pl", false},          // blank inside
      {"\"jan kowalski\"@x.pl", false},      // quoted local part
      {"jan\"@x.pl", false},
      {"łukasz@x.pl", false},                // non-ASCII
      {"a@żółw.pl", false},
      {"a@x.pl.", false},                    // trailing dot
      {"a.@x.pl", false},
      {".a@x.pl", false},
      {"a..b@x.pl", false},
      {"a@x..pl", false},
      {"a@-x.pl", false},
      {"a@x_y.pl", false},
      {"a@[127.0.0.1]", false},
      {"a\t@x.pl", false},
      {"", false},
      {"   ", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(validReportRecipient(text), want) << text;
  // The longest local part (64) and the longest host label (63) pass together; one more character
  // in the local part fails although the whole address is short.
  EXPECT_TRUE(validReportRecipient(std::string(64, 'a') + "@" + std::string(63, 'b') + ".pl"));
  EXPECT_FALSE(validReportRecipient(std::string(65, 'a') + "@x.pl"));
  // 254 characters at most.
  const std::string label(60, 'd');
  // Four labels of 60 and three dots make 243. Labels and local part stay within their own limits,
  // so the total length alone decides the next two checks: 10 + 1 + 243 passes, 11 + 1 + 243 does
  // not.
  const std::string host = label + "." + label + "." + label + "." + label;  // 243
  EXPECT_TRUE(validReportRecipient(std::string(10, 'a') + "@" + host));       // 254
  EXPECT_FALSE(validReportRecipient(std::string(11, 'a') + "@" + host));      // 255
}

// Gives each test its own folder, named by both APPDATA and batteryReportsDir, so that no test
// finds files left by another.
class MailFiles : public ::testing::Test {
 protected:
  // Must stay the first member: appData takes its text from it, and members are destroyed in
  // reverse order, so the folder outlives the variable's scope.
  testing::TempDir home{"mail_files"};
  testing::ScopedEnvironmentVariable appData{"APPDATA", home.text()};
  // Copied while the fixture is constructed, before SetUp overwrites the global, so TearDown has
  // the earlier value to put back.
  std::string savedReports = batteryReportsDir;
  void SetUp() override {
    batteryReportsDir = home.text("reports");
    fs::create_directories(home.path() / "reports");
  }
  void TearDown() override {
    batteryReportsDir = savedReports;
  }
};

TEST_F(MailFiles, RecipientIsSavedTrimmedAndCheckedOnEveryLoad) {
  testing::ScopedFakeRegistry installation;
  // The default recipient comes from the installation's registry key, so it is set before the
  // first load; fallback repeats the same text.
  installation.fake.setString(platform::kRegistryViewDefault, kInstallationKey, kDefaultReportRecipientSetting,
                              "raporty@tarnwick.test");
  const std::string fallback = "raporty@tarnwick.test";
  // Nothing has been saved in this test's folder yet, so the load falls through to the
  // installation's default.
  EXPECT_EQ(loadReportRecipient(), fallback);
  // The save returns an error object that tests true on failure, so ASSERT_FALSE means it
  // succeeded.
  ASSERT_FALSE(saveReportRecipient("  biuro@warsztat.pl \r\n"));
  EXPECT_EQ(readWholeFile(smtpRecipientPath()).value, "biuro@warsztat.pl");
  EXPECT_EQ(loadReportRecipient(), "biuro@warsztat.pl");
#ifndef _WIN32
  // Owner only: 0600 for the file and 0700 for its folder. The mask drops the set-id and sticky
  // bits, which are not part of the rule. Windows is left out because std::filesystem does not
  // model these bits there.
  EXPECT_EQ(fs::status(smtpRecipientPath()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(mailConfigFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
  EXPECT_EQ(saveReportRecipient("a@x.pl> NOTIFY=NEVER").text(), "nieprawidłowy adres e-mail odbiorcy raportów");
  EXPECT_EQ(loadReportRecipient(), "biuro@warsztat.pl");  // left as it was
  // A file edited by hand into something unsafe gives the default.
  ASSERT_FALSE(writeFileAtomic(smtpRecipientPath(), "a@x.pl\r\nRCPT TO:<b@y.pl>"));
  // The file was written past saveReportRecipient, so it is the load's own check that rejects it.
  EXPECT_EQ(loadReportRecipient(), fallback);
}

TEST_F(MailFiles, PasswordStatusOfTheOverride) {
  EXPECT_EQ(smtpPasswordState(), SmtpPasswordState::NotConfigured);
  EXPECT_EQ(loadSMTPPassword().error.text(), "brak konfiguracji SMTP");
  EXPECT_EQ(saveSMTPPassword("").text(), "hasło SMTP nie może być puste");
  // Damaged text, or bytes protected by another user: the file exists but cannot be read.
  for (const char* text : {"not base64!", "AAECAwQFBgc=", ""}) {
    ASSERT_FALSE(writeFileAtomic(smtpCredentialPath(), text));
    // A file that exists but yields no password is Unreadable, never NotConfigured.
    EXPECT_EQ(smtpPasswordState(), SmtpPasswordState::Unreadable) << text;
    // Loading gives the same message as for a missing file; only smtpPasswordState tells the two
    // apart.
    EXPECT_EQ(loadSMTPPassword().error.text(), "brak konfiguracji SMTP") << text;
  }
  // Language 7 is expected to open with the same Polish words as 0: a number without a translation
  // of its own falls back to Polish.
  const std::pair<int, const char*> unreadable[] = {
      {0, "Hasło SMTP: zapisane, ale nieczytelne"}, {1, "SMTP password: saved but unreadable"},
      {2, "SMTP-Passwort: gespeichert, aber"},    {3, "Пароль SMTP: сохранён, но"},
      {4, "Heslo SMTP: uloženo, ale"},            {7, "Hasło SMTP: zapisane, ale"}};
  for (const auto& [lang, prefix] : unreadable) {
    // rfind with position 0 matches at the start alone, so this is a prefix test and the rest of
    // the sentence may change freely.
    EXPECT_EQ(smtpPasswordStatusText(SmtpPasswordState::Unreadable, lang).rfind(prefix, 0), 0u) << lang;
  }
  EXPECT_EQ(smtpPasswordStatusText(SmtpPasswordState::Readable, 1),
            "SMTP password: administrator emergency override is active (Windows DPAPI).");
  EXPECT_EQ(smtpPasswordStatusText(SmtpPasswordState::Readable, 0),
            "Hasło SMTP: aktywne hasło awaryjne zapisane przez administratora (Windows DPAPI).");
  EXPECT_EQ(smtpPasswordStatusText(SmtpPasswordState::NotConfigured, 2).rfind("SMTP-Passwort: nicht konfiguriert.", 0), 0u);
}

TEST_F(MailFiles, LogLinesAreWholeAndOnOneLine) {
  const TimePoint t = localTime(2026, 8, 12, 14, 30, 5);
  const fs::path pdf = pathFromUtf8("/x/Battery Reports/TARNWICK_Battery_Report_5YJ_20260812_143005.pdf");
  // The folder is cut from the path, and an empty detail leaves no trailing separator.
  EXPECT_EQ(smtpLogLine(t, "SENT-587-STARTTLS", pdf, "a@x.pl", ""),
            "2026-08-12 14:30:05 | SENT-587-STARTTLS | TARNWICK_Battery_Report_5YJ_20260812_143005.pdf | a@x.pl\r\n");
  // A line break in the detail shrinks to one blank, CR LF included, and so does a tab. A bar
  // inside the detail is kept, so anything after the fourth separator belongs to the detail.
  EXPECT_EQ(smtpLogLine(t, "FAILED-SMTP", pdf, "a@x.pl", "587/STARTTLS: one\r\ntwo | 465/SSL: a\nb\tc"),
            "2026-08-12 14:30:05 | FAILED-SMTP | TARNWICK_Battery_Report_5YJ_20260812_143005.pdf | a@x.pl | "
            "587/STARTTLS: one two | 465/SSL: a b c\r\n");
  appendSMTPLog("FAILED-CREDENTIAL", pdf, "a@x.pl", "brak konfiguracji SMTP");
  appendSMTPLog("SENT-465-SSL", pdf, "b@y.pl");
  const std::string log = readWholeFile(smtpLogPath()).value;
  // appendSMTPLog stamps the current time itself, so the search begins after the timestamp.
  // Finding both entries shows that the second call added to the file instead of replacing it.
  EXPECT_NE(log.find(" | FAILED-CREDENTIAL | TARNWICK_Battery_Report_5YJ_20260812_143005.pdf | a@x.pl | brak konfiguracji SMTP\r\n"),
            std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
  EXPECT_NE(log.find(" | SENT-465-SSL | TARNWICK_Battery_Report_5YJ_20260812_143005.pdf | b@y.pl\r\n"), std::string::npos);
}

TEST(MailSubject, PlainASCIIStaysAndOtherTextBecomesEncodedWords) {
  EXPECT_EQ(encodeMailSubject("Tarnwick - raport baterii - 5YJ3E7EB2KF000001 - 2026-08-12 14:30"),
            "Tarnwick - raport baterii - 5YJ3E7EB2KF000001 - 2026-08-12 14:30");
  // One non-ASCII letter puts the whole subject into Q encoding: ł becomes its two UTF-8 bytes
  // =C5=82 and each blank an underscore.
  EXPECT_EQ(encodeMailSubject("Tarnwick Diagnostics - reset hasła administratora"),
            "=?UTF-8?Q?Tarnwick_Diagnostics_-_reset_has=C5=82a_administratora?=");
  // In a plain ASCII subject these characters stay as they are; the next case shows them escaped,
  // because inside an encoded word they have a meaning of their own.
  EXPECT_EQ(encodeMailSubject("a=b?c_d"), "a=b?c_d");
  EXPECT_EQ(encodeMailSubject("ż=?_"), "=?UTF-8?Q?=C5=BC=3D=3F=5F?=");
  // A long subject: every word at most 75 characters, no UTF-8 sequence cut, folded lines.
  std::string longSubject;
  // One repeat encodes to 48 characters: seven two-byte letters at 6 each, four plain letters and
  // two underscores. Twenty give about 960, and a word of 75 has room for 63 besides its 12 of
  // framing, so at least 16 words are needed.
  for (int i = 0; i < 20; ++i) longSubject += "Zażółć gęślą ";
  const std::string encoded = encodeMailSubject(longSubject);
  size_t words = 0;
  for (size_t start = 0; start < encoded.size();) {
    size_t end = encoded.find("\r\n ", start);
    if (end == std::string::npos) end = encoded.size();
    const std::string word = encoded.substr(start, end - start);
    EXPECT_LE(word.size(), 75u) << word;
    EXPECT_EQ(word.rfind("=?UTF-8?Q?", 0), 0u);
    EXPECT_EQ(word.substr(word.size() - 2), "?=");
    // A cut UTF-8 sequence would leave a lead byte (=C5 and the like) last in a word.
    const std::string tail = word.substr(word.size() - 5, 3);
    // The test subject's accented letters begin with C3 (ó), C4 (ć, ę, ą) or C5 (ż, ł, ś), so
    // these three tails cover it. Another letter in the subject may need its lead byte added here.
    EXPECT_FALSE(tail == "=C5" || tail == "=C4" || tail == "=C3") << word;
    ++words;
    // Skips the CR LF and the blank of the fold; after the last word it passes the end and stops
    // the loop.
    start = end + 3;
  }
  EXPECT_GT(words, 3u);
}

TEST(MailBody, FieldsLoseLineBreaksAndControls) {
  // Each control character becomes exactly one blank, so CR LF leaves two, unlike in the log.
  // UTF-8 text passes unchanged. The literal after \x01 is split because the following e would
  // otherwise be read as another hex digit.
  const std::pair<const char*, const char*> cases[] = {
      {"Model 3\r\nBcc: x@y.pl", "Model 3  Bcc: x@y.pl"},
      {"a\nb\rc\td\x01" "e\x7f", "a b c d e "},
      {"Zoé – ok", "Zoé – ok"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(neutraliseMailField(in), want);
}

TEST(MailData, IsDotStuffedAndEndsWithALineEnd) {
  // SMTP ends the message at a line holding a single dot, so a dot that opens a line is doubled,
  // even when another follows it; a dot further in is left alone. Missing final line ends are
  // added, but empty data stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {".\r\n", "..\r\n"},
      {"a\r\n.\r\nb", "a\r\n..\r\nb\r\n"},
      {"a\r\n..x\r\n", "a\r\n...x\r\n"},
      {"a.b\r\n", "a.b\r\n"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(dotStuffMailData(in), want) << in;
}

TEST(MailData, Base64LinesOf76) {
  EXPECT_EQ(encodeBase64Lines({}), "");
  // 57 bytes fill one line exactly (57 / 3 * 4 = 76), with one line end and no empty line after
  // it. The 58th byte starts a second line: 0xab alone encodes to qw==.
  const std::vector<uint8_t> b57(57, 0xab), b58(58, 0xab);
  const std::string one = encodeBase64Lines(b57);
  EXPECT_EQ(one.size(), 78u);
  EXPECT_EQ(one.substr(76), "\r\n");
  const std::string two = encodeBase64Lines(b58);
  EXPECT_EQ(two.size(), 76u + 2 + 4 + 2);
  EXPECT_EQ(two.substr(78), "qw==\r\n");
}

TEST(MailData, QuotedPrintableKeepsLinesShortAndBytesExact) {
  // A blank just before a line end is written =20, since transport may strip it there; blanks
  // inside the line stay.
  EXPECT_EQ(encodeQuotedPrintable("Pełny raport\r\nx = 1 \r\n"), "Pe=C5=82ny raport\r\nx =3D 1=20\r\n");
  const std::string longLine(200, 'a');
  const std::string qp = encodeQuotedPrintable(longLine);
  for (size_t start = 0; start < qp.size();) {
    size_t end = qp.find("\r\n", start);
    if (end == std::string::npos) end = qp.size();
    // The limit counts the encoded line with the = of a soft break, so 200 letters need at least
    // three lines.
    EXPECT_LE(end - start, 76u);
    start = end + 2;
  }
}

// The snapshot's own figures, with none of the report's plausibility windows.
TEST(MailSOH, TheSnapshotsFiguresWithoutTheReportsWindows) {
  // A direct figure wins while it lies within range (100 is taken, 101 and -1 are not). Otherwise
  // the line is full / bol in percent under the ENERGY label, which needs both values and a bol
  // above zero: 76 / 80 gives 95.0%, and 84 / 80 gives 105.0%, not capped. 1 / 80 is 1.25%, a tie
  // that prints as 1.2.
  struct Case {
    const char* name;
    bool haveDirect;
    double direct;
    bool haveBOL, haveFull;
    double bol, full;
    const char* line;
  } cases[] = {
      {"nothing", false, 0, false, false, 0, 0, "SOH: n/a"},
      {"direct", true, 87.26, false, false, 0, 0, "SOH: 87.3%"},
      {"direct 0 and 100 hold", true, 100, true, true, 80, 60, "SOH: 100.0%"},
      {"direct above 100 gives way", true, 101, true, true, 80, 76, "ENERGY SOH: 95.0%"},
      {"direct below 0 gives way", true, -1, true, true, 80, 76, "ENERGY SOH: 95.0%"},
      {"nominal full above BOL", false, 0, true, true, 80, 84, "ENERGY SOH: 105.0%"},
      {"BOL below the report's 20 kWh", false, 0, true, true, 10, 9, "ENERGY SOH: 90.0%"},
      {"BOL above the report's 150 kWh", false, 0, true, true, 200, 190, "ENERGY SOH: 95.0%"},
      {"nominal full of 1 kWh", false, 0, true, true, 80, 1, "ENERGY SOH: 1.2%"},
      {"BOL 0", false, 0, true, true, 0, 84, "SOH: n/a"},
      {"BOL negative", false, 0, true, true, -80, 84, "SOH: n/a"},
      {"no nominal full", false, 0, true, false, 80, 84, "SOH: n/a"},
      {"no BOL", false, 0, false, true, 80, 84, "SOH: n/a"},
      {"direct out of range, no reference", true, 120, false, false, 0, 0, "SOH: n/a"},
  };
  for (const Case& c : cases) {
    BatteryReportSnapshot s;
    s.Brand = "Nissan";
    s.HaveDirectSOH = c.haveDirect;
    s.DirectSOH = c.direct;
    s.HaveBeginningOfLife = c.haveBOL;
    s.HaveNominalFull = c.haveFull;
    s.BeginningOfLife = c.bol;
    s.NominalFull = c.full;
    EXPECT_EQ(mailSOHLine(s), c.line) << c.name;
  }
}

TEST(MailTexts, ResetAndTestBodies) {
  const TimePoint t = localTime(2026, 8, 12, 9, 5, 1);
  // The user name carries a line break to show that it stays on its own line of the body, with two
  // blanks in place of the break.
  EXPECT_EQ(adminResetMailBody("123456", "WARSZTAT-PC", "jan\r\nBcc: x", t),
            "Żądanie resetu hasła administratora Tarnwick Diagnostics.\r\n\r\nKod jednorazowy: 123456\r\n"
            "Ważność kodu: 30 minut\r\nKomputer: WARSZTAT-PC\r\nUżytkownik Windows: jan  Bcc: x\r\n"
            "Czas: 2026-08-12 09:05:01\r\n\r\n"
            "Kod należy przekazać użytkownikowi dopiero po potwierdzeniu resetu przez TARNWICK.\r\n");
  EXPECT_EQ(smtpTestMailBody("raporty@tarnwick.pl", "a@x.pl", t),
            "Test konfiguracji SMTP programu Tarnwick Diagnostics.\r\n\r\nNadawca: raporty@tarnwick.pl\r\n"
            "Odbiorca raportów: a@x.pl\r\nCzas: 2026-08-12 09:05:01\r\n");
  const MailMessage m = buildSimpleSMTPMessage("raporty@tarnwick.pl", "a@x.pl", kAdminResetSubject, "Kod: 1\r\n");
  // The subject is an encoded word even in the 8-bit form; that form differs from the other in how
  // the body is transferred.
  EXPECT_EQ(m.eightBit,
            "From: Tarnwick Diagnostics <raporty@tarnwick.pl>\r\nTo: a@x.pl\r\n"
            "Subject: =?UTF-8?Q?Tarnwick_Diagnostics_-_reset_has=C5=82a_administratora?=\r\nMIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\nKod: 1\r\n");
  EXPECT_NE(m.sevenBit.find("Content-Transfer-Encoding: quoted-printable\r\n\r\nKod: 1\r\n"), std::string::npos);
}

TEST(ReportMail, SubjectBodyAndAttachment) {
  testing::TempDir dir{"report_mail"};
  const fs::path pdf = dir.path() / "TARNWICK_Battery_Report_na_20260812_143000.pdf";
  // Any readable file will do as the attachment: these bytes are no real PDF.
  ASSERT_FALSE(writeFileAtomic(pdf, std::string(58, '%')));
  BatteryReportSnapshot s;
  s.CreatedAt = localTime(2026, 8, 12, 14, 30, 0);
  s.Vehicle = "Tesla Model 3\r\nBcc: x@y.pl";
  // A VIN of blanks alone counts as missing, in the subject and in the body alike.
  s.VIN = "  ";
  EXPECT_EQ(batteryReportMailSubject(s), "Tarnwick - raport baterii - VIN-n/a - 2026-08-12 14:30");
  auto [m, err] = buildBatteryReportEmail(s, pdf, "raporty@tarnwick.pl", "a@x.pl");
  ASSERT_FALSE(err);
  const std::string& t = m.eightBit;
  // The compared prefix stops at the opening quote because the boundary is read from the message,
  // not known beforehand.
  EXPECT_EQ(t.rfind("From: Tarnwick Diagnostics <raporty@tarnwick.pl>\r\nTo: a@x.pl\r\n"
                    "Subject: Tarnwick - raport baterii - VIN-n/a - 2026-08-12 14:30\r\nMIME-Version: 1.0\r\n"
                    "Content-Type: multipart/mixed; boundary=\"",
                    0),
            0u);
  // 10 is the length of the searched text, so b is the boundary's first character.
  const size_t b = t.find("boundary=\"") + 10;
  const std::string boundary = t.substr(b, t.find('"', b) - b);
  EXPECT_EQ(boundary.size(), 60u);
  // The break in the vehicle name has become two blanks, so its second half cannot form a line of
  // its own. No figure was set in the snapshot, hence the SOH text.
  EXPECT_NE(t.find("Pojazd: Tesla Model 3  Bcc: x@y.pl\r\nVIN: VIN-n/a\r\nData: 2026-08-12 14:30:00\r\n"
                   "SOH: n/a\r\n\r\n"),
            std::string::npos);
  EXPECT_NE(t.find("Content-Disposition: attachment; filename=\"TARNWICK_Battery_Report_na_20260812_143000.pdf\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "Content-Type: application/pdf; name=\"TARNWICK_Battery_Report_na_20260812_143000.pdf\"\r\n\r\n"),
            std::string::npos);
  // The message must end with the closing delimiter: 4 characters before the boundary and 4 after
  // it make the 8.
  EXPECT_EQ(t.substr(t.size() - boundary.size() - 8), "\r\n--" + boundary + "--\r\n");
  EXPECT_NE(m.sevenBit.find("Content-Transfer-Encoding: quoted-printable"), std::string::npos);
  // The cast matters where char is signed: a byte such as 0xC5 would be negative there and pass as
  // less than 0x80.
  for (char c : m.sevenBit) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  // A missing attachment is an error, not a mail without its report.
  EXPECT_TRUE(buildBatteryReportEmail(s, dir.path() / "missing.pdf", "raporty@tarnwick.pl", "a@x.pl").error);
}

}  // namespace
}  // namespace twk
