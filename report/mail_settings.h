#pragma once
// The installation's mail settings, which the program reads and never
// writes, and the texts of the settings page about them.
//
// The installer writes them under HKEY_LOCAL_MACHINE\SOFTWARE\Tarnwick
// Diagnostics (services/installation_settings.h): the four names below as
// strings, and the mailbox password as binary, protected for the machine
// (mail_password.h). Nothing is built in: a setting that is missing leaves
// mail unconfigured, and reports are then only saved.
#include <chrono>
#include <cstdint>
#include <string>

#include "common/error.h"

namespace twk {

inline constexpr const char* kSmtpServerHostSetting = "SmtpServerHost";
inline constexpr const char* kSmtpSenderMailboxSetting = "SmtpSenderMailbox";
inline constexpr const char* kDefaultReportRecipientSetting = "DefaultReportRecipient";
inline constexpr const char* kResetCodeMailboxSetting = "ResetCodeMailbox";
inline constexpr const char* kSmtpBootstrapPasswordSetting = "SmtpBootstrapPassword";

// Time limits of one mail.
struct SmtpLimits {
  std::chrono::milliseconds connect{12000};    // TCP connection (and, on 465, the handshake with it)
  std::chrono::milliseconds reply{30000};      // each server reply
  std::chrono::milliseconds handshake{30000};  // the TLS handshake after STARTTLS
  std::chrono::milliseconds send{120000};      // the whole mail, both ports together
  std::chrono::milliseconds implicitTLSShare{60000};  // of the whole mail's, kept for port 465 however long 587 takes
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

// The settings in force: a test's, or the installation's read now.
MailSettings mailSettings();
// The installation's, read from the registry now (empty texts where missing).
MailSettings installedMailSettings();
// Tests point the mail at their own server (an empty host puts the installation's back).
void installMailSettingsForTests(const MailSettings& settings);

// Why no mail can go with these settings: the server or the sender is missing.
Error mailSetupError(const MailSettings& settings);
// The same for the reset mail, which needs its mailbox too.
Error resetMailSetupError(const MailSettings& settings);

// The settings page's line about the server ("SMTP: host | sender"), and its
// note about the reset code, each saying what the installation lacks.
std::string smtpServerLine(const MailSettings& settings);
std::string adminResetNote(const MailSettings& settings);

// The report recipient: the user's saved address when valid, else the default
// (empty when the installation names none).
std::string loadReportRecipient();
// One line saying which mailbox password is in force: an override that can be
// read, one that cannot, the installation's, or none.
std::string smtpPasswordStatusText();

}  // namespace twk
