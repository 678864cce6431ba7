#include "report/smtp_password_forms.h"

#include <array>
#include <mutex>
#include <span>
#include <string>

#include "common/base64.h"

namespace twk {

namespace {

SecretText base64Secret(std::string_view text) {
  return SecretText(base64Encode(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
}

SecretText plainLoginToken(std::string_view login, const SecretText& password) {
  const std::string_view nul("\0", 1);
  const SecretText plain = SecretText::joined({nul, login, nul, password.reveal()});
  return base64Secret(plain.reveal());
}

SecretText blankedPassword(const SecretText& password) {
  std::string text(password.reveal());
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return SecretText(std::move(text));
}

struct SmtpFormsCache {
  std::mutex mu;
  std::shared_ptr<const SmtpPasswordForms> last;  // guarded by mu
};

SmtpFormsCache& formsCache() {
  static SmtpFormsCache c;
  return c;
}

}  // namespace

SmtpPasswordForms::SmtpPasswordForms(const SecretText& p, std::string_view login)
    : password(p.reveal()),
      blanked(blankedPassword(p)),
      base64(base64Secret(p.reveal())),
      loginToken(plainLoginToken(login, p)),
      redactor(std::array<std::string_view, 4>{password.reveal(), blanked.reveal(), loginToken.reveal(),
                                               base64.reveal()}) {}

std::shared_ptr<const SmtpPasswordForms> smtpPasswordForms(const SecretText& password, std::string_view login) {
  SmtpFormsCache& c = formsCache();
  const SecretText token = plainLoginToken(login, password);
  {
    std::lock_guard lock(c.mu);
    // The login token holds both the login and the password.
    if (c.last && c.last->password.reveal() == password.reveal() && c.last->loginToken.reveal() == token.reveal()) {
      return c.last;
    }
  }
  // Built outside the lock: another send does not wait for it.
  auto forms = std::make_shared<const SmtpPasswordForms>(password, login);
  std::shared_ptr<const SmtpPasswordForms> replaced;
  {
    std::lock_guard lock(c.mu);
    replaced = std::exchange(c.last, forms);
  }
  return forms;  // the replaced forms are wiped as their last user lets them go
}

}  // namespace twk
