/*
 * Composes complete mail messages as strings. buildBatteryReportEmail reads the PDF, draws a
 * random boundary and joins headers, a text part and a Base64 attachment; buildSimpleSMTPMessage
 * makes a single text part. Both produce the same mail twice, differing only in how the text is
 * encoded, so the sender can choose by what the server accepts. Control characters are taken out
 * of header values first, so a line break in them cannot start another header. Dot-stuffing is a
 * separate step that neither builder applies.
 */
#include "report/mail_message.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

#include "common/base64.h"
#include "common/file_write.h"
#include "common/hex.h"
#include "common/path_text.h"
#include "common/text.h"
#include "common/time_format.h"
#include "platform/secure_random.h"
#include "report/report_html.h"

namespace twk {
namespace fs = std::filesystem;

namespace {

constexpr size_t kBase64Line = 76;
constexpr size_t kEncodedWordMax = 75;
constexpr std::string_view kWordStart = "=?UTF-8?Q?";
constexpr std::string_view kWordEnd = "?=";
constexpr char kHexDigits[] = "0123456789ABCDEF";

enum class TextEncoding { EightBit, QuotedPrintable };

bool printableAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) return false;
  }
  return true;
}

// The Q form of one UTF-8 sequence or byte.
std::string qChunk(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      out += '_';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("!*+-/").find(ch) != std::string_view::npos) {
      out += ch;
    } else {
      out += '=';
      out += kHexDigits[c >> 4];
      out += kHexDigits[c & 15];
    }
  }
  return out;
}

// The lead byte gives the length and the continuation bytes are then checked. Overlong forms are
// not looked for, as the result only decides where an encoded word may be split. It is at least 1,
// so the caller's loop moves on.
size_t utf8SequenceLength(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  size_t n = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
  // A broken sequence is taken byte by byte.
  for (size_t k = 1; k < n; ++k) {
    if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return 1;
  }
  return n;
}

// A text part's header lines (in name order) and content.
std::string textPart(std::string_view content, TextEncoding encoding) {
  if (encoding == TextEncoding::EightBit) {
    return fmt::format("Content-Transfer-Encoding: 8bit\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n{}",
                       content);
  }
  return fmt::format(
      "Content-Transfer-Encoding: quoted-printable\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n{}",
      encodeQuotedPrintable(content));
}

// A file name safe inside a quoted header parameter.
std::string headerFileName(std::string_view name) {
  std::string out;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // A quote would end the quoted value and a backslash would escape the next character.
    // Non-ASCII is replaced byte by byte, so "ż.pdf" becomes "__.pdf".
    out += (u < 0x20 || u > 0x7e || c == '"' || c == '\\') ? '_' : c;
  }
  return out;
}

Result<std::string> randomBoundary() {
  // The boundary must not occur inside a part. Thirty random bytes make a match practically
  // impossible, so the content is not searched for it.
  std::array<uint8_t, 30> bytes{};
  if (Error err = platform::secureRandom(bytes)) return {{}, err};
  return {hexBytes(bytes, '\0'), {}};
}

// Leaves the header block open: the callers add the content headers and the blank line that ends
// it. The subject is neutralised before it is encoded, because encoding may add CR LF folds that
// have to survive.
std::string mailHeader(std::string_view sender, std::string_view to, std::string_view subject) {
  return fmt::format("From: Tarnwick Diagnostics <{}>\r\nTo: {}\r\nSubject: {}\r\nMIME-Version: 1.0\r\n",
                     neutraliseMailField(sender), neutraliseMailField(to),
                     encodeMailSubject(neutraliseMailField(subject)));
}

std::string reportVIN(const BatteryReportSnapshot& s) {
  const std::string vin = neutraliseMailField(trimSpace(s.VIN));
  const std::string_view trimmed = trimSpace(vin);
  return trimmed.empty() ? std::string("VIN-n/a") : std::string(trimmed);
}

}  // namespace

std::string encodeBase64Lines(std::span<const uint8_t> bytes) {
  const std::string text = base64Encode(bytes);
  std::string out;
  // Room for CR LF after each full line and after a short tail: 100 characters give 76 + 2 + 24 +
  // 2 = 104.
  out.reserve(text.size() + text.size() / kBase64Line * 2 + 2);
  for (size_t i = 0; i < text.size(); i += kBase64Line) {
    out.append(text, i, kBase64Line);
    out += "\r\n";
  }
  return out;
}

std::string neutraliseMailField(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = ' ';
  }
  return out;
}

std::string encodeMailSubject(std::string_view subject) {
  if (printableAscii(subject)) return std::string(subject);
  // 75 - 10 - 2 leaves 63 characters of encoded text per word.
  const size_t room = kEncodedWordMax - kWordStart.size() - kWordEnd.size();
  std::string out;
  std::string word;
  const auto flush = [&] {
    if (!out.empty()) out += "\r\n ";
    out += kWordStart;
    out += word;
    out += kWordEnd;
    word.clear();
  };
  for (size_t i = 0; i < subject.size();) {
    const size_t n = utf8SequenceLength(subject, i);
    const std::string chunk = qChunk(subject.substr(i, n));
    // A chunk stays whole, so a UTF-8 character is not cut between two words. With 60 characters
    // used, the 6 of "ł" would make 66, more than 63, and so open the next word.
    if (word.size() + chunk.size() > room) flush();
    word += chunk;
    i += n;
  }
  if (!word.empty() || out.empty()) flush();
  return out;
}

std::string encodeQuotedPrintable(std::string_view text) {
  constexpr size_t kLine = 76;
  std::string out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find("\r\n", start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    std::string encoded;
    size_t column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const auto c = static_cast<unsigned char>(line[i]);
      const bool atEnd = i + 1 == line.size();
      std::string piece;
      // A blank or tab at the end of a line is encoded (=20, =09), because mail systems may strip
      // trailing white space. A lone CR or LF is encoded too, as only the pair counts as a line
      // end.
      if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !atEnd)) {
        piece = static_cast<char>(c);
      } else {
        piece = {'=', kHexDigits[c >> 4], kHexDigits[c & 15]};
      }
      // A soft break keeps every line within 76 characters, "=" included.
      if (column + piece.size() > kLine - 1) {
        encoded += "=\r\n";
        column = 0;
      }
      encoded += piece;
      column += piece.size();
    }
    out += encoded;
    if (last) break;
    out += "\r\n";
    start = end + 2;
  }
  return out;
}

std::string dotStuffMailData(std::string_view message) {
  std::string out;
  out.reserve(message.size() + 64);
  bool lineStart = true;
  for (size_t i = 0; i < message.size(); ++i) {
    const char c = message[i];
    // lineStart begins true, so a dot that opens the message is doubled too. The receiving server
    // removes one dot again, and a line holding only "." would otherwise end the mail early.
    if (lineStart && c == '.') out += '.';
    out += c;
    lineStart = c == '\n';
  }
  // The "." that ends DATA must stand on its own line, so a message that is not empty has to
  // finish with CR LF.
  if (!out.empty() && !(out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0)) out += "\r\n";
  return out;
}

// The mail states the snapshot's own figures: none of the report's windows
// for a plausible value applies here.
std::string mailSOHLine(const BatteryReportSnapshot& s) {
  if (s.HaveDirectSOH && s.DirectSOH >= 0 && s.DirectSOH <= 100) return fmt::format("SOH: {:.1f}%", s.DirectSOH);
  if (s.HaveBeginningOfLife && s.HaveNominalFull && s.BeginningOfLife > 0) {
    const double soh = s.NominalFull / s.BeginningOfLife * 100.0;
    if (std::isfinite(soh)) return fmt::format("ENERGY SOH: {:.1f}%", soh);
  }
  return "SOH: n/a";
}

std::string batteryReportMailSubject(const BatteryReportSnapshot& s) {
  const CivilTime c = localCivilTime(s.CreatedAt);
  return fmt::format("Tarnwick - raport baterii - {} - {:04d}-{:02d}-{:02d} {:02d}:{:02d}", reportVIN(s), c.year,
                     c.month, c.day, c.hour, c.minute);
}

Result<MailMessage> buildBatteryReportEmail(const BatteryReportSnapshot& s, const fs::path& pdf,
                                            std::string_view sender, std::string_view recipient) {
  auto [bytes, readError] = readWholeFile(pdf);
  if (readError) return {{}, readError};
  auto [randomText, randomError] = randomBoundary();
  if (randomError) return {{}, randomError};
  const std::string boundary = std::move(randomText);  // a plain name: lambdas below use it
  const CivilTime c = localCivilTime(s.CreatedAt);
  const std::string content = fmt::format(
      "Automatycznie wygenerowany raport baterii Tarnwick Diagnostics.\r\n\r\nPojazd: {}\r\nVIN: {}\r\n"
      "Data: {:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}\r\n{}\r\n\r\nPełny raport PDF znajduje się w załączniku.\r\n",
      neutraliseMailField(s.Vehicle), reportVIN(s), c.year, c.month, c.day, c.hour, c.minute, c.second,
      neutraliseMailField(mailSOHLine(s)));
  const std::string name = headerFileName(utf8FromPath(pdf.filename()));
  const std::string attachment = fmt::format(
      "--{}\r\nContent-Disposition: attachment; filename=\"{}\"\r\nContent-Transfer-Encoding: base64\r\n"
      "Content-Type: application/pdf; name=\"{}\"\r\n\r\n{}\r\n--{}--\r\n",
      boundary, name, name,
      encodeBase64Lines(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())), boundary);
  const std::string head = mailHeader(sender, recipient, batteryReportMailSubject(s)) +
                           fmt::format("Content-Type: multipart/mixed; boundary=\"{}\"\r\n\r\n", boundary);
  // The attachment is Base64 and fits both forms, so only the text part differs. The CR LF before
  // a "--" line belongs to the boundary, not to the part above it.
  const auto build = [&](TextEncoding encoding) {
    return head + "--" + boundary + "\r\n" + textPart(content, encoding) + "\r\n" + attachment;
  };
  return {{build(TextEncoding::EightBit), build(TextEncoding::QuotedPrintable)}, {}};
}

MailMessage buildSimpleSMTPMessage(std::string_view sender, std::string_view to, std::string_view subject,
                                   std::string_view body) {
  const std::string head =
      mailHeader(sender, to, subject) + "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: ";
  // The body is not rewrapped or cleaned, so callers pass it with CR LF line ends; the
  // quoted-printable form would turn a lone LF into =0A.
  return {head + "8bit\r\n\r\n" + std::string(body), head + "quoted-printable\r\n\r\n" + encodeQuotedPrintable(body)};
}

}  // namespace twk
