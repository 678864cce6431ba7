/*
 * Derives three further spellings of one password and hands all four to the redactor. Members are
 * initialised in declaration order, so the redactor comes last and reads finished forms.
 */
#include "report/smtp_password_forms.h"

#include <array>
#include <span>
#include <string>

#include "common/base64.h"

namespace twk {

namespace {

SecretText base64Secret(std::string_view text) {
  return SecretText(base64Encode(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
}

SecretText plainLoginToken(std::string_view login, const SecretText& password) {
  // The length is given because a bare "\0" literal would make an empty view, and the token would
  // lose its separators.
  const std::string_view nul("\0", 1);
  const SecretText plain = SecretText::joined({nul, login, nul, password.reveal()});
  return base64Secret(plain.reveal());
}

SecretText blankedPassword(const SecretText& password) {
  std::string text(password.reveal());
  for (char& c : text) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 letters, out of the control range where char
    // is signed.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return SecretText(std::move(text));
}

}  // namespace

SmtpPasswordForms::SmtpPasswordForms(const SecretText& p, std::string_view login)
    : password(p.reveal()),
      blanked(blankedPassword(p)),
      base64(base64Secret(p.reveal())),
      loginToken(plainLoginToken(login, p)),
      redactor(std::array<std::string_view, 4>{password.reveal(), blanked.reveal(), loginToken.reveal(),
                                               base64.reveal()}) {}

}  // namespace twk
