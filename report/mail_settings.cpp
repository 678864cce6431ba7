#include "report/mail_settings.h"

#include "common/overridable.h"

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

Overridable<MailSettings> settings(&installationSettings);

}  // namespace

MailSettings mailSettings() { return settings.get(); }

// An empty host gives the installation's values back.
void installMailSettingsForTests(const MailSettings& replacement) {
  settings.replace(replacement.serverHost.empty() ? std::nullopt : std::optional(replacement));
}

}  // namespace twk
