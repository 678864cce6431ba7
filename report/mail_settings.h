#pragma once
// The installation's mail settings, which the program reads and never
// writes, and the texts of the settings page about them.
#include <chrono>
#include <cstdint>
#include <string>

namespace twk {

// Time limits of one mail.
struct SmtpLimits {
  std::chrono::milliseconds connect{12000};    // TCP connection (and, on 465, the handshake with it)
  std::chrono::milliseconds reply{30000};      // each server reply
  std::chrono::milliseconds handshake{30000};  // the TLS handshake after STARTTLS
  std::chrono::milliseconds send{120000};      // the whole mail, both ports together
};

struct MailSettings {
  std::string serverHost;        // the one SMTP server, also the TLS server name
  std::string senderAddress;     // sender of every mail and login name
  std::string defaultRecipient;  // report recipient while no valid recipient file exists
  std::string resetAddress;      // the mailbox that receives administrator reset codes
  uint16_t startTLSPort = 587;
  uint16_t implicitTLSPort = 465;
  SmtpLimits limits;
};

MailSettings mailSettings();
// Tests point the mail at their own server (nullptr-like: an empty host puts the installation's back).
void installMailSettingsForTests(const MailSettings& settings);

// The report recipient: the user's saved address when valid, else the default.
std::string loadReportRecipient();
// One line saying which mailbox password is in force: an override that can be
// read, one that cannot, or none.
std::string smtpPasswordStatusText();

}  // namespace twk
