#pragma once
// The mailbox password: only the administrator's override in
// "smtp_password.dpapi", protected for the current Windows user. No password
// is built into the program.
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
// The installation's password: none (empty), the protected file being the only source.
std::string smtpBootstrapPassword();
// The override when it can be read and is not empty; otherwise the bootstrap
// password; "brak konfiguracji SMTP" when there is none.
Result<SecretText> loadSMTPPassword();

enum class SmtpPasswordState { NotConfigured, Unreadable, Readable };
SmtpPasswordState smtpPasswordState();
std::string smtpPasswordStatusText(SmtpPasswordState state, int language);

}  // namespace twk
