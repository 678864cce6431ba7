/*
 * Carries out the administrator commands of a settings page: input from the edit controls goes to
 * the password store or the mail settings, and message boxes report the outcome. A successful
 * login or code reset sets adminUnlocked; the commands that change the password or the mail
 * settings, and the test mail, do nothing without it. The two commands that send mail give the
 * sending to runCommandTask and report from its second callback.
 */
#include "app/admin_commands.h"

#include <memory>
#include <string>

#include "app/admin_store.h"
#include "app/command_actions.h"
#include "app/command_tasks.h"
#include "app/controls.h"
#include "app/navigation.h"
#include "app/settings_panels.h"
#include "app/ui_ops.h"
#include "common/secret_text.h"
#include "common/text.h"
#include "report/mail_settings.h"
#include "services/dialogs.h"
#include "services/language.h"

namespace twk {

AdminMail adminMail{[](std::string_view code) { return sendAdminResetEmail(code); },
                    [] { return sendSMTPTestEmail(); }};

namespace {


constexpr int kResetMailCommand = 1806;
constexpr int kTestMailCommand = 1812;

TimePoint lastResetMail{};  // window thread only; zero before the first mail of the run

// Whole seconds until another reset mail may go, 0 when it may go now.
long long resetMailWait(TimePoint t) {
  if (isZeroTime(lastResetMail)) return 0;
  const auto since = t - lastResetMail;
  // A clock set back counts as no time passed.
  if (since < Clock::duration::zero()) return kAdminResetMailCooldown.count();
  if (since >= kAdminResetMailCooldown) return 0;
  const auto left = kAdminResetMailCooldown - since;
  // Rounded up, because 0 means that a mail may go: 59.6 s after the last one, cutting the
  // remaining 0.4 s down to 0 would end the wait early. After 12.3 s the 47.7 s left are given as
  // 48.
  return std::chrono::ceil<std::chrono::seconds>(left).count();
}

}  // namespace

void resetAdminMailCooldown() { lastResetMail = {}; }

void adminLogin() {
  // An unreadable store also makes the check false, so a damaged file and a wrong password lead to
  // the same refusal.
  if (!verifyAdminPassword(getText(adminPasswordEdit))) {
    refuseAdminLogin();
    return;
  }
  adminUnlocked = true;
  setText(adminPasswordEdit, "");
  showSettingsAdminPanel();
}

// The checks come before anything lasting is done: a running task, the cooldown, the mail setup,
// and only then the new code. createAdminResetCode overwrites the pending code in the store, so
// returning earlier keeps a code that was already mailed usable.
void adminRequestResetCode() {
  if (commandTaskRunning(kResetMailCommand)) return;
  const TimePoint t = adminStoreClock();
  if (const long long wait = resetMailWait(t); wait > 0) {
    showMessage("Reset hasła",
                "Kod resetujący został wysłany przed chwilą. Kolejne żądanie można wysłać za " + std::to_string(wait) +
                    " s.",
                kWarningBox);
    return;
  }
  // No code is made that no mail could carry.
  if (Error err = resetMailSetupError(mailSettings())) {
    showMessage("Reset hasła", "Nie można wysłać kodu resetującego: " + err.text(), kErrorBox);
    return;
  }
  auto [code, err] = createAdminResetCode();
  if (err) {
    showMessage("Reset hasła", "Nie udało się utworzyć kodu resetującego: " + err.text(), kErrorBox);
    return;
  }
  // Set once a code exists but before the mail is sent, so a failed sending uses up the cooldown
  // as well, while a failed code creation does not.
  lastResetMail = t;
  const std::string address = mailSettings().resetAddress;
  // Both callbacks share ownership of the result: the first fills it in and the second reads it,
  // and neither depends on this function's frame, which may be gone by then.
  auto result = std::make_shared<Error>();
  runCommandTask(
      kResetMailCommand, adminForgotButton,
      [result, code = std::move(code), send = adminMail.sendResetCode] { *result = send(code); },
      [result, address] {
        if (*result) {
          // The code stays stored and valid for its 30 minutes.
          showMessage("Reset hasła", "Nie udało się wysłać żądania na " + address + ": " + result->text(), kErrorBox);
          return;
        }
        // The user may have moved to another page while the mail was on its way. The message is
        // shown in any case, but the reset panel only if the settings page is still open.
        if (currentPage == kPageSettings) showSettingsAdminReset();
        showMessage("Reset hasła",
                    "Jednorazowy kod został wysłany na " + address +
                        ". Kod jest ważny przez 30 minut i powinien zostać przekazany użytkownikowi dopiero po "
                        "potwierdzeniu przez TARNWICK.",
                    kInformationBox);
      });
}

void adminResetWithCode() {
  // A failure leaves both fields as typed. The store counts wrong codes itself and withdraws the
  // reset at the fifth, so no limit is kept here.
  if (Error err = resetAdminPasswordWithCode(getText(adminResetCodeEdit), getText(adminResetPasswordEdit))) {
    showMessage("Reset hasła", err.text(), kErrorBox);
    return;
  }
  adminUnlocked = true;
  setText(adminResetCodeEdit, "");
  setText(adminResetPasswordEdit, "");
  showSettingsAdminPanel();
  showMessage("Administrator", "Hasło administratora zostało zmienione.", kInformationBox);
}

void adminChangePassword() {
  if (!adminUnlocked) return;
  // This also drops a pending reset, since the store writes a fresh configuration.
  if (Error err = setAdminPassword(getText(adminNewPasswordEdit))) {
    showMessage("Administrator", err.text(), kErrorBox);
    return;
  }
  setText(adminNewPasswordEdit, "");
  showMessage("Administrator", "Nowe hasło administratora zostało zapisane.", kInformationBox);
}

void adminSaveMailboxPassword() {
  if (!adminUnlocked) return;
  const SecretText password(getText(smtpPasswordEdit));
  if (password.empty()) {
    showMessage("SMTP", "Wpisz nowe hasło skrzynki " + mailSettings().senderAddress + ".", kWarningBox);
    return;
  }
  // A server that repeats a password with a control character shows it changed:
  // no such password is kept at all.
  if (holdsControlCharacter(password.reveal())) {
    showMessage("SMTP",
                localizedStatus("Hasło skrzynki nie może zawierać znaków sterujących (np. tabulatora ani końca "
                                "wiersza). Wpisz je ponownie bez nich.",
                                "The mailbox password must not contain control characters (such as a tab or a line "
                                "break). Type it again without them.",
                                "Das Postfach-Passwort darf keine Steuerzeichen (etwa Tabulator oder Zeilenumbruch) "
                                "enthalten. Bitte ohne sie erneut eingeben.",
                                "Пароль почтового ящика не должен содержать управляющие символы (например, табуляцию "
                                "или перевод строки). Введите его снова без них.",
                                "Heslo schránky nesmí obsahovat řídicí znaky (například tabulátor nebo konec řádku). "
                                "Zadejte je znovu bez nich."),
                kErrorBox);
    // The refused password is removed from the field, unlike after a failed save below, where it
    // stays so that the save can be tried again.
    setText(smtpPasswordEdit, "");
    return;
  }
  if (Error err = saveSMTPPassword(password.reveal())) {
    showMessage("SMTP", "Nie udało się zapisać hasła: " + err.text(), kErrorBox);
    return;
  }
  setText(smtpPasswordEdit, "");
  setText(smtpPasswordStatusLabel, smtpPasswordStatusText());
  showMessage("SMTP", "Nowe hasło zapisano lokalnie i zabezpieczono przez Windows DPAPI.", kInformationBox);
}

void adminSaveRecipient() {
  if (!adminUnlocked) return;
  if (Error err = saveReportRecipient(trimSpace(getText(reportRecipientEdit)))) {
    showMessage("SMTP", "Nie udało się zapisać adresu odbiorcy: " + err.text(), kErrorBox);
    return;
  }
  // What the mail will use, read back through its own check.
  const std::string recipient = loadReportRecipient();
  setText(reportRecipientEdit, recipient);
  showMessage("SMTP", "Adres odbiorcy raportów został zapisany: " + recipient, kInformationBox);
}

void adminSendTestMail() {
  // A second press while a test is still running is ignored without a message.
  if (!adminUnlocked || commandTaskRunning(kTestMailCommand)) return;
  auto result = std::make_shared<Error>();
  runCommandTask(
      kTestMailCommand, smtpTestButton, [result, send = adminMail.sendTest] { *result = send(); },
      [result] {
        if (*result) {
          showMessage("SMTP", "Test wysyłki nie powiódł się: " + result->text(), kErrorBox);
        } else {
          showMessage("SMTP", "Wiadomość testowa została wysłana na " + loadReportRecipient() + ".", kInformationBox);
        }
      });
}

}  // namespace twk
