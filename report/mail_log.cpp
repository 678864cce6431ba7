/*
 * Builds and appends the lines of the delivery log. appendSMTPLog takes the current time,
 * smtpLogLine joins the columns with " | ", and oneLine keeps line breaks in foreign text from
 * splitting an entry.
 */
#include "report/mail_log.h"

#include <fmt/format.h>

#include "services/folders.h"
#include "common/path_text.h"
#include "common/time_format.h"
#include "platform/file_append.h"

namespace twk {
namespace fs = std::filesystem;

namespace {

// One line whatever the text holds: CR LF becomes one blank, any other control a blank.
std::string oneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // "a\r\nb" gives "a b": the LF is skipped together with its CR, while a lone CR or LF falls to
    // the next branch and gives its own blank.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += ' ';
      ++i;
    } else if (c < 0x20 || c == 0x7f) {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

fs::path smtpLogPath() {
  if (batteryReportsDir.empty()) initFolders();
  return pathFromUtf8(batteryReportsDir) / "email_delivery.log";
}

// The status goes in as it stands, so callers must pass one-line text; the file name, recipient
// and error are flattened here.
std::string smtpLogLine(TimePoint when, std::string_view status, const fs::path& pdf, std::string_view recipient,
                        std::string_view error) {
  const CivilTime c = localCivilTime(when);
  std::string line = fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d} | {} | {} | {}", c.year, c.month, c.day,
                                 c.hour, c.minute, c.second, status, oneLine(utf8FromPath(pdf.filename())),
                                 oneLine(recipient));
  // A successful mail passes no error, so its line stops at the fourth column.
  if (!error.empty()) {
    line += " | ";
    line += oneLine(error);
  }
  line += "\r\n";
  return line;
}

void appendSMTPLog(std::string_view status, const fs::path& pdf, std::string_view recipient, std::string_view error) {
  const std::string line = smtpLogLine(now(), status, pdf, recipient, error);
  (void)platform::appendToFile(smtpLogPath(), line, static_cast<fs::perms>(0644));
}

}  // namespace twk
