#pragma once
// Replies of an SMTP server (RFC 5321 4.2): lines "250-TEXT" continue a reply,
// "250 TEXT" (or "250") ends it; every line of one reply has the same code.
// Bytes arrive in pieces; a line longer than the bound is refused.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace twk {

inline constexpr size_t kSmtpMaxReplyLine = 4096;  // CR LF included
inline constexpr size_t kSmtpMaxReplyLines = 256;

struct SmtpReply {
  int code = 0;
  std::vector<std::string> lines;  // the text after each code, without the separator

  // The reply as one text for errors: "535 5.7.8 bad credentials".
  std::string text() const;
  // EHLO keywords: the first word of every line but the greeting line, upper case.
  bool offers(std::string_view keyword) const;
  // The words after a keyword's line ("AUTH PLAIN LOGIN" gives PLAIN, LOGIN).
  std::vector<std::string> parameters(std::string_view keyword) const;
};

class SmtpReplyReader {
 public:
  // Takes received bytes; an error once the input is not a valid reply.
  Error feed(std::string_view bytes);
  // The next complete reply, if one has arrived.
  std::optional<SmtpReply> next();
  // Drops everything received but not yet taken (after STARTTLS nothing sent
  // in the clear may count).
  void discard();
  bool holdsBytes() const { return !partial_.empty() || !ready_.empty(); }

 private:
  Error takeLine(std::string_view line);

  std::string partial_;  // an incomplete line
  SmtpReply building_;
  std::vector<SmtpReply> ready_;
  bool failed_ = false;
};

}  // namespace twk
