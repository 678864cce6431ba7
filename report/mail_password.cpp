/*
 * Stores, finds and describes the mailbox password. saveSMTPPassword seals the administrator's
 * override and writes it as Base64; loadSMTPPassword tries that override first and then the
 * installation's password, which is sealed for the machine. Unprotected bytes pass through
 * takeSecret, which builds a SecretText and wipes the buffer. smtpPasswordState looks in the same
 * order to choose a status text, but does not unprotect the installation's password for it.
 */
#include "report/mail_password.h"

#include <system_error>

#include "services/installation_settings.h"
#include "services/language.h"
#include "common/base64.h"
#include "common/file_write.h"
#include "common/text.h"
#include "platform/data_protection.h"
#include "report/mail_recipient.h"
#include "report/mail_settings.h"

namespace twk {
namespace fs = std::filesystem;

namespace {

// The secret straight from the unprotected bytes, which are wiped then: no
// other copy of it is made.
SecretText takeSecret(std::vector<uint8_t>& plain) {
  // The secret must be built before the wipe, because the view points into the very bytes that
  // wipeBytes clears.
  SecretText secret(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
  wipeBytes(plain);
  return secret;
}

// The override's text, or an empty secret when it cannot be read back.
SecretText readOverride() {
  // A missing file, text that is not Base64 and bytes that cannot be unprotected all give the same
  // empty secret, so loadSMTPPassword moves on to the installation's password without telling them
  // apart.
  auto [text, err] = readWholeFile(smtpCredentialPath());
  if (err) return {};
  const auto decoded = base64Decode(trimSpace(text));
  if (!decoded || decoded->empty()) return {};
  auto [plain, unprotectError] = unprotectSMTPPassword(*decoded);
  if (unprotectError) return {};
  return takeSecret(plain);
}

}  // namespace

fs::path smtpCredentialPath() { return mailConfigFolder() / "smtp_password.dpapi"; }

// The result is bound to the current Windows user. Another account cannot open it, which is one
// way for smtpPasswordState to answer Unreadable.
Result<std::vector<uint8_t>> protectSMTPPassword(std::span<const uint8_t> plain) {
  return platform::protectForCurrentUser(plain);
}

Result<std::vector<uint8_t>> unprotectSMTPPassword(std::span<const uint8_t> protectedBytes) {
  return platform::unprotectForCurrentUser(protectedBytes);
}

Error saveSMTPPassword(std::string_view password) {
  // Both refusals come before anything is sealed or written, so a rejected password leaves the
  // stored one as it was.
  if (password.empty()) return Error("hasło SMTP nie może być puste");
  if (holdsControlCharacter(password)) return Error("hasło SMTP nie może zawierać znaków sterujących");
  const auto bytes = std::span(reinterpret_cast<const uint8_t*>(password.data()), password.size());
  auto [sealed, err] = protectSMTPPassword(bytes);
  if (err) return err;
  return writeFileAtomic(smtpCredentialPath(), base64Encode(sealed), fs::perms::owner_read | fs::perms::owner_write);
}

Result<SecretText> smtpBootstrapPassword() {
  std::vector<uint8_t> sealed = installationBytes(kSmtpBootstrapPasswordSetting);
  // Having no stored password is not an error. The empty secret lets loadSMTPPassword tell "none
  // installed" from "installed but unreadable", which comes back as an error below.
  if (sealed.empty()) return {SecretText(), {}};
  auto [plain, err] = platform::unprotectForMachine(sealed);
  if (err) return {{}, err};
  return {takeSecret(plain), {}};
}

bool smtpBootstrapPasswordInstalled() { return !installationBytes(kSmtpBootstrapPasswordSetting).empty(); }

Result<SecretText> loadSMTPPassword() {
  SecretText password = readOverride();
  if (!password.empty()) return {std::move(password), {}};
  auto [bootstrap, err] = smtpBootstrapPassword();
  if (err) {
    // The setting's name goes into the message to show which value could not be read; when no
    // password exists at all, the bare text is returned instead.
    const std::string why = std::string(kSmtpBootstrapPasswordSetting) + ": " + err.text();
    return {{}, Error("brak konfiguracji SMTP (" + why + ")")};
  }
  if (!bootstrap.empty()) return {std::move(bootstrap), {}};
  return {{}, Error("brak konfiguracji SMTP")};
}

SmtpPasswordState smtpPasswordState() {
  std::error_code ec;
  // The file's presence picks the branch, so an override that cannot be read is reported as
  // Unreadable even when an installed password exists. If exists itself fails, it returns false
  // and the file counts as absent.
  if (fs::exists(smtpCredentialPath(), ec)) {
    return readOverride().empty() ? SmtpPasswordState::Unreadable : SmtpPasswordState::Readable;
  }
  return smtpBootstrapPasswordInstalled() ? SmtpPasswordState::Installed : SmtpPasswordState::NotConfigured;
}

std::string smtpPasswordStatusText(SmtpPasswordState state, int language) {
  // One message in Polish, English, German, Russian and Czech. Each table must keep this order,
  // because the language number is the index.
  struct Texts {
    const char* text[5];
  };
  static const Texts kReadable{{
      "Hasło SMTP: aktywne hasło awaryjne zapisane przez administratora (Windows DPAPI).",
      "SMTP password: administrator emergency override is active (Windows DPAPI).",
      "SMTP-Passwort: Administrator-Notfallüberschreibung ist aktiv (Windows DPAPI).",
      "Пароль SMTP: активно аварийное переопределение администратора (Windows DPAPI).",
      "Heslo SMTP: je aktivní nouzové přepsání administrátorem (Windows DPAPI).",
  }};
  static const Texts kUnreadable{{
      "Hasło SMTP: zapisane, ale nieczytelne dla tego użytkownika Windows (DPAPI). Zapisz hasło ponownie.",
      "SMTP password: saved but unreadable for this Windows user (DPAPI). Save the password again.",
      "SMTP-Passwort: gespeichert, aber für diesen Windows-Benutzer nicht lesbar (DPAPI). Passwort erneut speichern.",
      "Пароль SMTP: сохранён, но не читается для этого пользователя Windows (DPAPI). Сохраните пароль заново.",
      "Heslo SMTP: uloženo, ale pro tohoto uživatele Windows nečitelné (DPAPI). Uložte heslo znovu.",
  }};
  static const Texts kInstalled{{
      "Hasło SMTP: aktywna stała konfiguracja TARNWICK. Panel administratora służy tylko do awaryjnego nadpisania hasła.",
      "SMTP password: the permanent TARNWICK configuration is active. Administrator settings are only an emergency "
      "override.",
      "SMTP-Passwort: die feste TARNWICK-Konfiguration ist aktiv. Die Administratoreinstellungen dienen nur als "
      "Notfallüberschreibung.",
      "Пароль SMTP: активна постоянная конфигурация TARNWICK. Панель администратора используется только для аварийного "
      "переопределения.",
      "Heslo SMTP: je aktivní trvalá konfigurace TARNWICK. Panel administrátora slouží pouze k nouzovému přepsání.",
  }};
  static const Texts kNotConfigured{{
      "Hasło SMTP: nieskonfigurowane. Wysyłka e-mail jest wyłączona, dopóki administrator nie zapisze hasła.",
      "SMTP password: not configured. Mail is off until the administrator saves the password.",
      "SMTP-Passwort: nicht konfiguriert. Der E-Mail-Versand ist aus, bis der Administrator das Passwort speichert.",
      "Пароль SMTP: не настроен. Отправка почты отключена, пока администратор не сохранит пароль.",
      "Heslo SMTP: nenastaveno. Odesílání e-mailů je vypnuté, dokud administrátor heslo neuloží.",
  }};
  // Index 0, Polish, also answers for numbers outside 1 to 4: 2 gives German, 7 gives Polish.
  const int i = language >= 1 && language <= 4 ? language : 0;
  switch (state) {
    case SmtpPasswordState::Readable: return kReadable.text[i];
    case SmtpPasswordState::Unreadable: return kUnreadable.text[i];
    case SmtpPasswordState::Installed: return kInstalled.text[i];
    case SmtpPasswordState::NotConfigured: break;
  }
  return kNotConfigured.text[i];
}

// Looks at the disk and may unprotect the override on each call, so the text follows the present
// state.
std::string smtpPasswordStatusText() { return smtpPasswordStatusText(smtpPasswordState(), languageIndex()); }

}  // namespace twk
