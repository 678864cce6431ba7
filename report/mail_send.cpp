/*
 * Sends report mails and plain text mails over SMTP. Settings are checked before the password is
 * asked for, and the message is built only after both, so an incomplete setup costs no connection.
 * sendBothRoads then tries STARTTLS and, if that fails, implicit TLS. deliverBatteryReportEmail
 * turns the outcome into a log line and a status text, while the simple mails hand an Error back
 * to their caller. Through MailServices a caller can replace the password source, the status
 * output and the connection.
 */
#include "report/mail_send.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "services/status.h"
#include "common/errorf.h"
#include "common/path_text.h"
#include "common/text.h"
#include "common/time_format.h"
#include "report/mail_log.h"
#include "report/mail_message.h"
#include "report/mail_password.h"
#include "report/mail_recipient.h"
#include "report/mail_settings.h"

namespace twk {

namespace {

// Fills only the gaps, so a caller may replace one service and keep the other. connect is left as
// given and reaches the route unchanged.
MailServices withLiveServices(MailServices s) {
  if (!s.password) s.password = loadSMTPPassword;
  if (!s.status) s.status = [](std::string_view text) { setStatus(text); };
  return s;
}

std::string envText(const char* name) {
  // getenv gives a null pointer for an unset variable, and a std::string must not be built from
  // one.
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string civilText(TimePoint t) {
  const CivilTime c = localCivilTime(t);
  return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", c.year, c.month, c.day, c.hour, c.minute, c.second);
}

// The password for a mail: one of blanks counts as none.
Result<SecretText> mailPassword(const MailServices& s) {
  auto [password, err] = s.password();
  if (err) return {{}, err};
  if (trimSpace(password.reveal()).empty()) return {{}, Error("brak hasła SMTP")};
  return {std::move(password), {}};
}

Error noRecipientError() {
  return Error(std::string("brak odbiorcy raportów (brak w instalacji: ") + kDefaultReportRecipientSetting +
               ", brak adresu zapisanego przez administratora)");
}

// The password of a report mail: without a server, a sender or a recipient
// it is not even unprotected.
Result<SecretText> reportMailPassword(const MailSettings& settings, const std::string& recipient,
                                      const MailServices& services) {
  if (Error err = mailSetupError(settings)) return {{}, err};
  if (recipient.empty()) return {{}, noRecipientError()};
  return mailPassword(services);
}

// The outcome of both attempts, where an Error that tests false means success. A road not tried
// keeps its empty Error, so sent() has a meaning only after sendBothRoads, which sets startTLS
// first and sets implicitTLS whenever startTLS failed.
struct TwoRoads {
  Error startTLS;
  Error implicitTLS;
  bool viaImplicitTLS = false;
  bool sent() const { return !startTLS || !implicitTLS; }
};

TwoRoads sendBothRoads(const MailServices& services, const MailSettings& settings, const SecretText& password,
                       const MailMessage& message, std::string_view recipient) {
  SmtpRoute route = smtpRouteNow(settings);
  route.connect = services.connect;
  // Port 587 ends in time for port 465 to have its share, whatever 587's server does.
  SmtpRoute first = route;
  // The cut is at most limits.send. For example, with a send limit of 60 s, a share of 20 s moves
  // this deadline 20 s earlier, while a share of 90 s moves it by 60 s. route keeps the full
  // deadline for the second attempt.
  first.sendDeadline = route.sendDeadline - std::min(settings.limits.implicitTLSShare, settings.limits.send);
  TwoRoads r;
  r.startTLS = smtpSendSTARTTLS(first, password, message, recipient);
  // A success has to end the matter here, or the recipient would get the same mail twice.
  if (!r.startTLS) return r;
  r.implicitTLS = smtpSendSSL(route, password, message, recipient);
  r.viaImplicitTLS = !r.implicitTLS;
  return r;
}

}  // namespace

// Runs the checks that a delivery begins with, up to obtaining the password, but builds and sends
// nothing. The password service is therefore really called when the settings and recipient are
// present.
bool reportMailConfigured(const MailServices& input) {
  return !reportMailPassword(mailSettings(), loadReportRecipient(), withLiveServices(input)).error;
}

void sendBatteryReportEmail(BatteryReportSnapshot snapshot, std::string pdfPath) {
  deliverBatteryReportEmail(snapshot, pdfPath, {});
}

// Each way out writes one log line and one status text and returns no error, so a failed mail
// shows up only there.
void deliverBatteryReportEmail(const BatteryReportSnapshot& snapshot, const std::string& pdfPath,
                            const MailServices& input) {
  const MailServices services = withLiveServices(input);
  const MailSettings settings = mailSettings();
  const std::string recipient = loadReportRecipient();
  auto [password, passwordError] = reportMailPassword(settings, recipient, services);
  if (passwordError) {
    // This tag also covers a missing server, sender or recipient, since reportMailPassword checks
    // those first; the recipient column may then be empty.
    appendSMTPLog("FAILED-CREDENTIAL", pathFromUtf8(pdfPath), recipient, passwordError.text());
    services.status("Raport zapisany lokalnie. Nie udało się odczytać konfiguracji wysyłki e-mail.");
    return;
  }
  auto [message, buildError] =
      buildBatteryReportEmail(snapshot, pathFromUtf8(pdfPath), settings.senderAddress, recipient);
  if (buildError) {
    appendSMTPLog("FAILED-BUILD", pathFromUtf8(pdfPath), recipient, buildError.text());
    services.status("Raport zapisany lokalnie. Błąd przygotowania wiadomości e-mail.");
    return;
  }
  const TwoRoads roads = sendBothRoads(services, settings, password, message, recipient);
  if (roads.sent()) {
    appendSMTPLog(roads.viaImplicitTLS ? "SENT-465-SSL" : "SENT-587-STARTTLS", pathFromUtf8(pdfPath), recipient);
    services.status("Raport zapisany i wysłany: " + recipient);
    return;
  }
  // Both errors are kept, because the two ports can fail for different reasons.
  const std::string error = fmt::format("587/STARTTLS: {} | 465/SSL: {}", roads.startTLS.text(), roads.implicitTLS.text());
  appendSMTPLog("FAILED-SMTP", pathFromUtf8(pdfPath), recipient, error);
  services.status("Raport zapisany lokalnie, ale wysyłka do TARNWICK nie powiodła się. Szczegóły: email_delivery.log");
}

Error sendSimpleSMTPMessage(std::string_view to, std::string_view subject, std::string_view body,
                            const MailServices& input) {
  const MailServices services = withLiveServices(input);
  const MailSettings settings = mailSettings();
  // Nothing is written to the delivery log on this path; the caller gets the error, with both
  // ports' texts when neither attempt succeeded.
  if (Error err = mailSetupError(settings)) return err;
  auto [password, err] = mailPassword(services);
  if (err) return err;
  const MailMessage message = buildSimpleSMTPMessage(settings.senderAddress, to, subject, body);
  const TwoRoads roads = sendBothRoads(services, settings, password, message, to);
  if (roads.sent()) return {};
  return errorf("SMTP 587/465: {} | {}", roads.startTLS.text(), roads.implicitTLS.text());
}

std::string adminResetMailBody(std::string_view code, std::string_view computer, std::string_view user,
                               TimePoint when) {
  // The values are neutralised so that a name holding line breaks cannot add lines to the mail.
  // The 30 minutes are fixed text and must agree with the rule that checks the code.
  return fmt::format(
      "Żądanie resetu hasła administratora Tarnwick Diagnostics.\r\n\r\nKod jednorazowy: {}\r\n"
      "Ważność kodu: 30 minut\r\nKomputer: {}\r\nUżytkownik Windows: {}\r\nCzas: {}\r\n\r\n"
      "Kod należy przekazać użytkownikowi dopiero po potwierdzeniu resetu przez TARNWICK.\r\n",
      neutraliseMailField(code), neutraliseMailField(computer), neutraliseMailField(user), civilText(when));
}

std::string smtpTestMailBody(std::string_view sender, std::string_view recipient, TimePoint when) {
  return fmt::format(
      "Test konfiguracji SMTP programu Tarnwick Diagnostics.\r\n\r\nNadawca: {}\r\nOdbiorca raportów: {}\r\n"
      "Czas: {}\r\n",
      neutraliseMailField(sender), neutraliseMailField(recipient), civilText(when));
}

Error sendAdminResetEmail(std::string_view resetCode, const MailServices& services) {
  const MailSettings settings = mailSettings();
  // The reset mail goes to an address of its own from the settings, not to the report recipient,
  // hence the separate setup check.
  if (Error err = resetMailSetupError(settings)) return err;
  return sendSimpleSMTPMessage(settings.resetAddress, kAdminResetSubject,
                               adminResetMailBody(resetCode, envText("COMPUTERNAME"), envText("USERNAME"), now()),
                               services);
}

Error sendSMTPTestEmail(const MailServices& services) {
  const MailSettings settings = mailSettings();
  // sendSimpleSMTPMessage checks this again; testing it here reports an incomplete setup ahead of
  // a missing recipient.
  if (Error err = mailSetupError(settings)) return err;
  const std::string recipient = loadReportRecipient();
  if (recipient.empty()) return noRecipientError();
  return sendSimpleSMTPMessage(recipient, kSmtpTestSubject,
                               smtpTestMailBody(settings.senderAddress, recipient, now()), services);
}

}  // namespace twk
