/*
 * Turns the installation's mail settings into one MailSettings value and checks which of them are
 * missing. mailSettings() gives either a test's replacement or the installation's values. The
 * checks and page texts work only on the value they are given, so a caller can check one copy and
 * then use that same copy.
 */
#include "report/mail_settings.h"

#include <vector>

#include "common/overridable.h"
#include "common/text.h"
#include "services/installation_settings.h"

namespace twk {

namespace {

Overridable<MailSettings> settings(&installedMailSettings);

// Lists the raw setting names, so the message shows exactly what has to be added to the
// installation.
Error missingSettings(const std::vector<const char*>& names) {
  std::vector<std::string> texts(names.begin(), names.end());
  return Error("wysyłka e-mail nieskonfigurowana (brak w instalacji: " + joinTexts(texts, ", ") + ")");
}

// The order of the checks is the order of the names in the messages: server first, then sender.
std::vector<const char*> missingServerSettings(const MailSettings& s) {
  std::vector<const char*> missing;
  if (s.serverHost.empty()) missing.push_back(kSmtpServerHostSetting);
  if (s.senderAddress.empty()) missing.push_back(kSmtpSenderMailboxSetting);
  return missing;
}

}  // namespace

MailSettings installedMailSettings() {
  MailSettings s;
  s.serverHost = installationText(kSmtpServerHostSetting);
  s.senderAddress = installationText(kSmtpSenderMailboxSetting);
  s.defaultRecipient = installationText(kDefaultReportRecipientSetting);
  s.resetAddress = installationText(kResetCodeMailboxSetting);
  return s;
}

MailSettings mailSettings() { return settings.get(); }

// An empty host gives the installation's values back.
void installMailSettingsForTests(const MailSettings& replacement) {
  // An empty optional removes the replacement, so a test cannot install settings with an empty
  // host this way.
  settings.replace(replacement.serverHost.empty() ? std::nullopt : std::optional(replacement));
}

Error mailSetupError(const MailSettings& s) {
  const auto missing = missingServerSettings(s);
  return missing.empty() ? Error() : missingSettings(missing);
}

Error resetMailSetupError(const MailSettings& s) {
  auto missing = missingServerSettings(s);
  // Added after the server and sender, so one message can name all three.
  if (s.resetAddress.empty()) missing.push_back(kResetCodeMailboxSetting);
  return missing.empty() ? Error() : missingSettings(missing);
}

std::string smtpServerLine(const MailSettings& s) {
  const auto missing = missingServerSettings(s);
  if (missing.empty()) return "SMTP: " + s.serverHost + " | " + s.senderAddress;
  std::vector<std::string> names(missing.begin(), missing.end());
  return "SMTP: wysyłka e-mail nieskonfigurowana, raporty są tylko zapisywane (brak w instalacji: " +
         joinTexts(names, ", ") + ").";
}

std::string adminResetNote(const MailSettings& s) {
  const std::string lead = "Ustawienia administratora są chronione hasłem. ";
  const Error missing = resetMailSetupError(s);
  // An Error without content tests as false, so this branch is the one where nothing is missing.
  if (!missing) return lead + "Reset wymaga kodu wysłanego na " + s.resetAddress + ".";
  return lead + "Reset kodem jest niedostępny: " + missing.text() + ".";
}

}  // namespace twk
