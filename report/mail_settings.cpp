#include "report/mail_settings.h"

#include <mutex>

namespace twk {

namespace {

// The installation's mail settings. None of them is a secret: the mailbox
// password exists only in the administrator's protected file.
MailSettings installationSettings() {
  MailSettings s;
  s.serverHost = "smtp.tarnwick.pl";
  s.senderAddress = "raporty@tarnwick.pl";
  s.defaultRecipient = "raporty@tarnwick.pl";
  s.resetAddress = "reset@tarnwick.pl";
  return s;
}

std::mutex settingsMu;
MailSettings testSettings;  // guarded by settingsMu; used while its host is set

}  // namespace

MailSettings mailSettings() {
  std::lock_guard lock(settingsMu);
  if (!testSettings.serverHost.empty()) return testSettings;
  return installationSettings();
}

void installMailSettingsForTests(const MailSettings& settings) {
  std::lock_guard lock(settingsMu);
  testSettings = settings;
}

}  // namespace twk
