#pragma once
// The program's mails as bytes ready for DATA: the report mail with its PDF,
// and plain text mails. CR LF ends every line.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"
#include "report/report_snapshot.h"

namespace twk {

// One mail in two forms: 8-bit text parts for servers that offer 8BITMIME,
// quoted-printable text parts (7-bit clean) for the others.
struct MailMessage {
  std::string eightBit;
  std::string sevenBit;
};

// Standard Base64 in lines of 76 characters, each ended by CR LF; nothing for no bytes.
std::string encodeBase64Lines(std::span<const uint8_t> bytes);
// CR, LF and every other control character become a blank.
std::string neutraliseMailField(std::string_view text);
// The text as it stands when it is printable ASCII; otherwise RFC 2047 encoded
// words (UTF-8, Q) of at most 75 characters, folded onto continuation lines.
std::string encodeMailSubject(std::string_view subject);
// Quoted-printable (RFC 2045) of CR LF text, lines of at most 76 characters.
std::string encodeQuotedPrintable(std::string_view text);
// The message as DATA carries it: every line that begins with "." gets another.
std::string dotStuffMailData(std::string_view message);

// "SOH: 87.3%" (a direct SOH of 0 to 100), "ENERGY SOH: 105.0%" (nominal full
// against any positive beginning of life, unbounded) or "SOH: n/a".
std::string mailSOHLine(const BatteryReportSnapshot& s);
std::string batteryReportMailSubject(const BatteryReportSnapshot& s);

Result<MailMessage> buildBatteryReportEmail(const BatteryReportSnapshot& s, const std::filesystem::path& pdf,
                                            std::string_view sender, std::string_view recipient);
MailMessage buildSimpleSMTPMessage(std::string_view sender, std::string_view to, std::string_view subject,
                                   std::string_view body);

}  // namespace twk
