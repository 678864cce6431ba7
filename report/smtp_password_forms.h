#pragma once
// The forms a mail server may write the password back in, and the redactor
// of them, made for one conversation and wiped with it: the password is held
// no longer than a send needs it.
#include <string_view>

#include "common/secret_redaction.h"
#include "common/secret_text.h"

namespace twk {

struct SmtpPasswordForms {
  SecretText password;
  SecretText blanked;     // control characters as blanks, as a reply shows them
  SecretText base64;      // the password alone, as AUTH LOGIN sends it
  SecretText loginToken;  // AUTH PLAIN: no authorisation identity, the login, the password
  SecretRedactor redactor;

  SmtpPasswordForms(const SecretText& password, std::string_view login);
};

}  // namespace twk
