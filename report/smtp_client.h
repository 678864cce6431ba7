#pragma once
// The SMTP dialogue of one mail: submission port with STARTTLS, or TLS from
// the first byte, then AUTH PLAIN, one recipient and the data. Never a word of
// the login in the clear: the login waits for TLS and takes the server's
// extensions from the reply after TLS only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/secret_text.h"
#include "platform/mail_connection.h"
#include "report/mail_message.h"
#include "report/mail_settings.h"

namespace twk {

using MailConnector = std::function<Result<std::unique_ptr<platform::MailConnection>>(
    std::string_view host, uint16_t port, bool implicitTLS, platform::Deadline deadline)>;

struct SmtpRoute {
  MailSettings settings;
  MailConnector connect;          // platform::connectMailServer when empty
  platform::Deadline sendDeadline;  // the end of the whole mail
};

// A route for one mail starting now, with the settings in force.
SmtpRoute smtpRouteNow(const MailSettings& settings);

// Success once the server accepted the data (250); a failing QUIT after that
// changes nothing, so the mail is never sent twice.
Error smtpSendSTARTTLS(const SmtpRoute& route, const SecretText& password, const MailMessage& message,
                       std::string_view recipient);
Error smtpSendSSL(const SmtpRoute& route, const SecretText& password, const MailMessage& message,
                  std::string_view recipient);

}  // namespace twk
