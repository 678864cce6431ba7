#pragma once
// The forms a mail server may write the password back in, and the redactor
// of them. Building that redactor costs far more than a conversation's
// replies, so it is made once per password and login, not per conversation:
// the last one made is kept, and wiped when another password takes its place.
#include <memory>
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

// Shared with any conversation that runs with the same password and login.
std::shared_ptr<const SmtpPasswordForms> smtpPasswordForms(const SecretText& password, std::string_view login);

}  // namespace twk
