/*
 * Checks, saves and loads the address that report mails go to. validReportRecipient guards both
 * directions: saveReportRecipient refuses what fails it, and loadReportRecipient tests the file's
 * text again before using it. When the file gives no valid address, the default from the mail
 * settings is used.
 */
#include "report/mail_recipient.h"

#include <cstdlib>
#include <system_error>

#include "services/folders.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "common/text.h"
#include "report/mail_settings.h"

namespace twk {
namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxAddress = 254;
constexpr size_t kMaxLocalPart = 64;
constexpr size_t kMaxLabel = 63;

bool isAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// RFC 5322 atext: no quotes, brackets, blanks or specials that a mail command would read.
bool isAtext(char c) { return isAlnum(c) || std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos; }

bool validDotAtom(std::string_view s) {
  if (s.empty() || s.size() > kMaxLocalPart || s.front() == '.' || s.back() == '.') return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '.') {
      // i is at least 1 here, because a leading dot was refused above; "a..b" fails at its second
      // dot.
      if (s[i - 1] == '.') return false;
    } else if (!isAtext(s[i])) {
      return false;
    }
  }
  return true;
}

bool validDomain(std::string_view s) {
  if (s.find('.') == std::string_view::npos) return false;
  size_t start = 0;
  while (true) {
    const size_t dot = s.find('.', start);
    // "a.bc.de" is taken as "a", "bc" and "de"; with no dot left, the rest is the last label. A
    // doubled or trailing dot gives an empty label, which is refused.
    const std::string_view label = s.substr(start, dot == std::string_view::npos ? s.npos : dot - start);
    if (label.empty() || label.size() > kMaxLabel || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!isAlnum(c) && c != '-') return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

fs::path mailConfigFolder() { return privateSettingsFolder(); }

fs::path smtpRecipientPath() { return mailConfigFolder() / "report_recipient.txt"; }

bool validReportRecipient(std::string_view text) {
  const std::string_view s = trimSpace(text);
  if (s.empty() || s.size() > kMaxAddress) return false;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    // Blanks, controls, DEL and all bytes from 0x80 up are refused in one test, so no line break
    // can reach a mail command through the address.
    if (u <= 0x20 || u >= 0x7f) return false;
  }
  const size_t at = s.find('@');
  if (at == std::string_view::npos || s.find('@', at + 1) != std::string_view::npos) return false;
  return validDotAtom(s.substr(0, at)) && validDomain(s.substr(at + 1));
}

Error saveReportRecipient(std::string_view text) {
  const std::string_view address = trimSpace(text);
  if (!validReportRecipient(address)) return Error("nieprawidłowy adres e-mail odbiorcy raportów");
  return writeFileAtomic(smtpRecipientPath(), address, fs::perms::owner_read | fs::perms::owner_write);
}

std::string loadReportRecipient() {
  auto [text, err] = readWholeFile(smtpRecipientPath());
  if (!err) {
    const std::string_view address = trimSpace(text);
    if (validReportRecipient(address)) return std::string(address);
  }
  // Reached when the file cannot be read or holds no valid address. The default is not checked
  // here and may be empty, so callers test for that.
  return mailSettings().defaultRecipient;
}

}  // namespace twk
