// Replies of a mail server, in pieces of any size: the reader never holds a
// line over its bound, and every reply it gives has a valid code and lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "report/smtp_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  twk::SmtpReplyReader reader;
  while (!bytes.empty()) {
    const std::string_view chunk = bytes.substr(0, piece);
    bytes.remove_prefix(chunk.size());
    if (reader.feed(chunk)) break;
    while (auto reply = reader.next()) {
      if (reply->code < 200 || reply->code > 599 || reply->lines.empty()) std::abort();
      if (reply->lines.size() > twk::kSmtpMaxReplyLines) std::abort();
      for (const auto& line : reply->lines) {
        if (line.size() > twk::kSmtpMaxReplyLine) std::abort();
      }
      (void)reply->offers("AUTH");
      (void)reply->parameters("AUTH");
      (void)reply->text();
    }
  }
  return 0;
}
