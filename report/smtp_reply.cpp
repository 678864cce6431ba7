/*
 * Cuts a byte stream into lines, gathers lines into replies and queues the finished ones for
 * next(). feed() keeps an unfinished tail between calls, so a reply may be split at any byte;
 * takeLine() checks a full line and closes the reply on its last one. The first error is final:
 * later feed() calls fail too, even after discard(), while replies queued before it can still be
 * taken.
 */
#include "report/smtp_reply.h"

#include "common/errorf.h"
#include "common/text.h"

namespace twk {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    // Trailing blanks end the scan with i == start, which must not add an empty word.
    if (i > start) out.emplace_back(s.substr(start, i - start));
  }
  return out;
}

}  // namespace

std::string SmtpReply::text() const {
  std::string out = std::to_string(code);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!lines[i].empty()) out += ' ' + lines[i];
  }
  return out;
}

bool SmtpReply::offers(std::string_view keyword) const {
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto w = words(lines[i]);
    if (!w.empty() && equalsIgnoreCase(w.front(), keyword)) return true;
  }
  return false;
}

std::vector<std::string> SmtpReply::parameters(std::string_view keyword) const {
  for (size_t i = 1; i < lines.size(); ++i) {
    auto w = words(lines[i]);
    if (!w.empty() && equalsIgnoreCase(w.front(), keyword)) {
      w.erase(w.begin());
      for (auto& p : w) p = toUpperAscii(p);
      return w;
    }
  }
  return {};
}

Error SmtpReplyReader::feed(std::string_view bytes) {
  if (failed_) return Error("nieprawidłowa odpowiedź serwera SMTP");
  while (!bytes.empty()) {
    const size_t lf = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, lf == std::string_view::npos ? bytes.size() : lf + 1);
    // Checked before appending, so the tail never outgrows the bound: 4096 bytes with the LF pass,
    // 4097 fail.
    if (partial_.size() + piece.size() > kSmtpMaxReplyLine) {
      failed_ = true;
      return errorf("odpowiedź serwera SMTP przekracza {} bajtów w wierszu", kSmtpMaxReplyLine);
    }
    partial_.append(piece);
    bytes.remove_prefix(piece.size());
    if (lf == std::string_view::npos) break;
    std::string line = std::move(partial_);
    // A moved-from string has unspecified content, so it is emptied before the next line.
    partial_.clear();
    line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Error err = takeLine(line)) {
      failed_ = true;
      return err;
    }
  }
  return {};
}

Error SmtpReplyReader::takeLine(std::string_view line) {
  // The length test comes first and guards the indexing. "250" and "250-SIZE" pass; "150" and
  // "2500" do not.
  if (line.size() < 3 || !isDigit(line[0]) || !isDigit(line[1]) || !isDigit(line[2]) || line[0] < '2' ||
      line[0] > '5' || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
    return Error("nieprawidłowa odpowiedź serwera SMTP");
  }
  const int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
  if (!building_.lines.empty() && code != building_.code) {
    return Error("nieprawidłowa odpowiedź serwera SMTP: różne kody w jednej odpowiedzi");
  }
  if (building_.lines.size() >= kSmtpMaxReplyLines) return Error("odpowiedź serwera SMTP ma za dużo wierszy");
  building_.code = code;
  // "250" and "250 " both add an empty text, so the line count and the code check still see the
  // line.
  building_.lines.emplace_back(line.size() > 4 ? line.substr(4) : std::string_view());
  if (line.size() == 3 || line[3] == ' ') {
    ready_.push_back(std::move(building_));
    // The next reply must start without lines, or its code would be compared with this one's.
    building_ = {};
  }
  return {};
}

std::optional<SmtpReply> SmtpReplyReader::next() {
  if (ready_.empty()) return std::nullopt;
  SmtpReply r = std::move(ready_.front());
  ready_.erase(ready_.begin());
  return r;
}

void SmtpReplyReader::discard() {
  partial_.clear();
  building_ = {};
  ready_.clear();
}

}  // namespace twk
