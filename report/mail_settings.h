#pragma once
// The mail delivery's settings and texts that the settings page shows.
#include <string>

namespace twk {

struct MailSettings {
  std::string serverHost;     // the maker's SMTP server
  std::string senderAddress;  // the sending mailbox
  std::string resetAddress;   // the mailbox that receives administrator reset codes
};

MailSettings mailSettings();
// The report recipient: the user's saved address when valid, else the default.
std::string loadReportRecipient();
// One line saying whether the administrator's mailbox password is in force.
std::string smtpPasswordStatusText();

}  // namespace twk
