#pragma once
// The program's three mails: the report mail (a task of its own after each
// report PDF, outcome in the delivery log and the status line), and the test
// and reset mails of the administrator area (window thread, error returned).
// Every mail tries port 587 with STARTTLS first and then port 465 with TLS.
#include <functional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/secret_text.h"
#include "report/report_snapshot.h"
#include "report/smtp_client.h"

namespace twk {

// What a mail needs from around it; the live ones unless a test gives its own.
struct MailServices {
  std::function<Result<SecretText>()> password;      // loadSMTPPassword
  std::function<void(std::string_view)> status;      // setStatus
  MailConnector connect;                              // platform::connectMailServer
};

// A report mail will be tried: server, sender and recipient are set and a
// mailbox password can be read. The password is read only once the others
// are there, and let go at once; page 3 says a copy is mailed only then.
bool reportMailConfigured(const MailServices& services = {});

void sendBatteryReportEmail(BatteryReportSnapshot snapshot, std::string pdfPath);
void deliverBatteryReportEmail(const BatteryReportSnapshot& snapshot, const std::string& pdfPath,
                            const MailServices& services);

Error sendSimpleSMTPMessage(std::string_view to, std::string_view subject, std::string_view body,
                            const MailServices& services = {});
Error sendAdminResetEmail(std::string_view resetCode, const MailServices& services = {});
Error sendSMTPTestEmail(const MailServices& services = {});

// The plain mails' texts (now as local time).
std::string adminResetMailBody(std::string_view code, std::string_view computer, std::string_view user, TimePoint now);
std::string smtpTestMailBody(std::string_view sender, std::string_view recipient, TimePoint now);

inline constexpr std::string_view kAdminResetSubject = "Tarnwick Diagnostics - reset hasła administratora";
inline constexpr std::string_view kSmtpTestSubject = "Tarnwick Diagnostics - test SMTP";

}  // namespace twk
