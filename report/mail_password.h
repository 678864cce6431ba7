#pragma once
// The mailbox password: the administrator's override in "smtp_password.dpapi",
// protected for the current Windows user, or else the installation's
// bootstrap password, which the installer stores protected for the machine.
// No password is built into the program; none is ever logged or shown.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/secret_text.h"

namespace twk {

std::filesystem::path smtpCredentialPath();

Result<std::vector<uint8_t>> protectSMTPPassword(std::span<const uint8_t> plain);
Result<std::vector<uint8_t>> unprotectSMTPPassword(std::span<const uint8_t> protectedBytes);

// Refuses only the empty text (blanks are content); writes one Base64 line (0600).
Error saveSMTPPassword(std::string_view password);
// The installation's password, unprotected now (only when a mail needs it):
// empty when the installation stores none; an error when it cannot be read
// back (stored on another computer, damaged).
Result<SecretText> smtpBootstrapPassword();
// The installation stores a bootstrap password (it is not unprotected to tell).
bool smtpBootstrapPasswordInstalled();
// The override when it can be read and is not empty; otherwise the bootstrap
// password; "brak konfiguracji SMTP" when there is none.
Result<SecretText> loadSMTPPassword();

// Which password a mail would use: none, the installation's, or the override.
enum class SmtpPasswordState { NotConfigured, Installed, Unreadable, Readable };
SmtpPasswordState smtpPasswordState();
std::string smtpPasswordStatusText(SmtpPasswordState state, int language);

}  // namespace twk
