// Report services whose real versions are not built yet. Each does nothing;
// each goes away when its real version lands.
#include "report/mail_settings.h"

namespace twk {

MailSettings mailSettings() { return {}; }
std::string loadReportRecipient() { return {}; }
std::string smtpPasswordStatusText() { return {}; }

}  // namespace twk
