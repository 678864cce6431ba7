// The fast scrub held to the slow one (secret_reference.h) on small texts:
// one to four secrets of visible ASCII, 8 to 32 bytes, as the agent accepts
// tokens (some overlapping another, some beginning with the end of
// "[redacted]" or ending with its beginning, some a few bytes over and over),
// and a text built of them in every form a peer may write them in: as sent,
// JSON-escaped, percent- and form-encoded, both kinds of escape in one form,
// Base64 inside a longer Base64 text, two overlapping secrets in one form,
// after a stray "%" or backslash of the peer's own, cut at either end of the
// text, beside a mark, between bytes of every kind. Both scrubs must give the same text: every
// piece the slow one finds goes, and nothing else of the text changes. The
// same for a cut beginning.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/fuzz/fuzz_input.h"
#include "common/fuzz/secret_reference.h"
#include "common/secret_redaction.h"

namespace {

using twk::kRedactedMark;

char visible(uint8_t b) { return static_cast<char>(0x21 + b % 94); }

std::string randomSecret(twk::fuzz::Input& in, std::size_t length, std::string start) {
  while (start.size() < length) start += visible(in.u8());
  start.resize(length);
  return start;
}

std::string hexByte(unsigned char c, uint8_t style) {
  static const char* const kHex[2] = {"0123456789ABCDEF", "0123456789abcdef"};
  std::string s(1, kHex[style & 1][c >> 4]);
  s += kHex[(style >> 1) & 1][c & 15];
  return s;
}

// One byte as a peer may write it: 0 as itself, 1 %XX, 2 \u00XX, 3 JSON's short escape (or as itself).
std::string byteAs(unsigned char c, uint8_t how, uint8_t style) {
  switch (how % 4) {
    case 1: return "%" + hexByte(c, style);
    case 2: return std::string("\\u00") + hexByte(c, style);
    case 3:
      if (c == '"' || c == '\\' || c == '/') return std::string("\\") + static_cast<char>(c);
      [[fallthrough]];
    default: return std::string(1, static_cast<char>(c));
  }
}

// As a JSON encoder, a URL encoder, a form, or bytes of every kind mixed.
std::string inForm(std::string_view s, uint8_t form, twk::fuzz::Input& in) {
  const uint8_t style = in.u8();
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_' || c == '.' || c == '~';
    switch (form % 5) {
      case 0: out += static_cast<char>(c); break;
      case 1:
        if (c == '"' || c == '\\') out += (style & 4) ? byteAs(c, 2, style) : byteAs(c, 3, style);
        else if (c == '/' && (style & 8)) out += "\\/";
        else out += (style & 16) ? byteAs(c, 2, style) : std::string(1, static_cast<char>(c));
        break;
      case 2: out += unreserved && !(style & 4) ? std::string(1, static_cast<char>(c)) : byteAs(c, 1, style); break;
      case 3: out += c == ' ' ? "+" : unreserved ? std::string(1, static_cast<char>(c)) : byteAs(c, 1, style); break;
      default: out += byteAs(c, in.u8(), style); break;
    }
  }
  return out;
}

// The secret among bytes before and after it, all in Base64.
std::string inBase64(std::string_view s, twk::fuzz::Input& in) {
  std::string bytes;
  for (std::size_t n = in.u8() % 4; n > 0; --n) bytes += static_cast<char>(in.u8());
  bytes += s;
  for (std::size_t n = in.u8() % 4; n > 0; --n) bytes += static_cast<char>(in.u8());
  return twk::reference::base64(bytes);
}

// Bytes of every kind, those that begin or end escapes and marks most.
std::string filler(twk::fuzz::Input& in) {
  static constexpr std::string_view kBytes = "%\\+u0aF4[]/\"d ";
  std::string out;
  for (std::size_t n = 1 + in.u8() % 6; n > 0; --n) {
    const uint8_t b = in.u8();
    out += b < 160 ? kBytes[b % kBytes.size()] : static_cast<char>(b % 33 == 32 ? 0x7F : b % 33);
  }
  return out;
}

[[noreturn]] void mismatch() { std::abort(); }

// Where a cut at `keep` goes: back to the start of a character, of an escape
// a decoder reading from the start takes, or of a mark it would split.
std::size_t cutAt(std::string_view text, std::size_t keep) {
  std::size_t end = keep;
  const auto continues = [&](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
  std::size_t lead = end;
  while (lead > 0 && end - lead < 3 && continues(lead)) --lead;
  if (!continues(lead)) end = lead;
  for (std::size_t at = 0; at < end;) {
    const std::vector<twk::reference::Unit> escapes = twk::reference::escapesAt(text, at);
    const std::size_t length = escapes.empty() ? 1 : escapes.front().length;
    if (at + length > end) {
      end = at;
      break;
    }
    at += length;
  }
  for (const std::size_t m : twk::reference::marksIn(text)) {
    if (m < end && end < m + kRedactedMark.size()) end = m;
  }
  return end;
}

// Where a text read past `from` ends at the farthest for a form of `bytes`
// bytes (no further than `far` past it): every reading of it beyond decodes
// more, give or take an escape at either end.
std::size_t readingEnd(std::string_view text, std::size_t from, std::size_t bytes, std::size_t far) {
  const std::size_t limit = std::min(text.size(), from + far);
  std::vector<std::size_t> fewest(limit - from + 1, SIZE_MAX);
  fewest[0] = 0;
  for (std::size_t q = from; q < limit; ++q) {
    const std::size_t here = fewest[q - from];
    fewest[q + 1 - from] = std::min(fewest[q + 1 - from], here + 1);
    for (const twk::reference::Unit& u : twk::reference::escapesAt(text, q)) {
      if (q + u.length <= limit) fewest[q + u.length - from] = std::min(fewest[q + u.length - from], here + u.bytes.size());
    }
  }
  std::size_t within = from;
  for (std::size_t p = from; p <= limit; ++p) {
    if (fewest[p - from] <= bytes + twk::kLongestEscape) within = p;
  }
  return std::min(limit, within + twk::kLongestEscape);
}

// The beginning the fast scrub keeps, as the slow one would make it.
twk::RedactedPrefix referencePrefix(std::string_view text, const std::vector<std::string_view>& secrets,
                                    std::size_t keep, std::size_t end) {
  std::size_t longest = 0, formBytes = 0;
  for (const std::string_view s : secrets) {
    longest = std::max(longest, s.size());
    for (const std::string& f : twk::reference::formsOf(s)) formBytes = std::max(formBytes, f.size());
  }
  const std::string_view read =
      text.substr(0, readingEnd(text, keep, formBytes, longest * twk::kSecretFormBytesPerByte));
  std::vector<twk::reference::Span> spans = twk::reference::marked(read, secrets, read.size() == text.size());
  std::erase_if(spans, [end](const twk::reference::Span& s) { return s.from >= end; });
  std::size_t covered = end;
  for (const auto& s : spans) covered = std::max(covered, s.to);
  const std::string cut = twk::reference::withMarks(read.substr(0, covered), spans);
  return {twk::reference::redact(cut, secrets), covered};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  twk::fuzz::Input in(data, size);
  std::vector<std::string> secrets;
  std::vector<int> overlapsPrevious;  // how many bytes of the one before begin it, 0 for none
  const std::size_t count = 1 + in.u8() % 4;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t length = 8 + in.u8() % 25;
    const uint8_t kind = in.u8();
    std::string start;
    int overlap = 0;
    if (kind % 4 == 1 && !secrets.empty()) {
      const std::string& prev = secrets.back();
      overlap = static_cast<int>(1 + in.u8() % (prev.size() - 1));
      start = prev.substr(prev.size() - static_cast<std::size_t>(overlap));
    } else if (kind % 4 == 2) {
      start = std::string(kRedactedMark.substr(kRedactedMark.size() - (1 + in.u8() % 9)));
    }
    std::string s = randomSecret(in, length, start);
    if (kind % 4 == 0 && (kind >> 4) % 4 == 3) {  // each escape's last digit may begin it again
      const std::string unit = s.substr(0, 1 + (kind >> 6) % 3);
      for (std::size_t i = 0; i < s.size(); ++i) s[i] = unit[i % unit.size()];
    }
    if (kind % 4 == 3) {
      const std::string_view end = kRedactedMark.substr(0, 1 + in.u8() % std::min<std::size_t>(9, s.size() - 1));
      s.replace(s.size() - end.size(), end.size(), end);
    }
    if (overlap > static_cast<int>(s.size()) - 1) overlap = 0;
    secrets.push_back(s);
    overlapsPrevious.push_back(overlap);
  }
  // As the mail login goes in: a secret's full Base64 as a secret of its own.
  if (in.u8() % 4 == 0) secrets.push_back(twk::reference::base64(secrets.front()));

  std::string text;
  for (std::size_t pieces = in.u8() % 10; pieces > 0; --pieces) {
    const uint8_t kind = in.u8() % 10;
    const std::size_t which = in.u8() % count;
    const std::string& s = secrets[which];
    switch (kind) {
      case 0: text += filler(in); break;
      case 1: text += kRedactedMark; break;
      case 2: text += inBase64(s, in); break;
      case 3: {  // an escape character of the peer's own, then a form
        static constexpr std::string_view kStray[] = {"%", "\\", "%4", "\\u00", "\\u", "100%", "C:\\"};
        text += kStray[in.u8() % std::size(kStray)];
        text += inForm(s, in.u8(), in);
        break;
      }
      case 4:
        if (overlapsPrevious[which] > 0) {
          const std::string joint = secrets[which - 1] + s.substr(static_cast<std::size_t>(overlapsPrevious[which]));
          text += inForm(joint, in.u8(), in);
          break;
        }
        [[fallthrough]];
      default: text += inForm(s, kind, in); break;
    }
  }
  // Cut at either end, as a peer or a transport may have cut it.
  if (const uint8_t cut = in.u8(); cut & 1) text.erase(0, std::min<std::size_t>(text.size(), in.u8() % 24));
  else if (cut & 2) text.resize(text.size() - std::min<std::size_t>(text.size(), in.u8() % 24));
  if (text.size() > 400) text.resize(400);

  const std::vector<std::string_view> views(secrets.begin(), secrets.end());
  const twk::SecretRedactor redactor(views);
  if (redactor.redact(text) != twk::reference::redact(text, views)) mismatch();

  const std::size_t keep = in.u16() % (text.size() + 1);
  const twk::RedactedPrefix prefix = redactor.redactPrefix(text, keep);
  if (prefix.textBytes > text.size() || (keep < text.size() && prefix.textBytes + 16 < keep)) mismatch();
  if (keep < text.size()) {
    const twk::RedactedPrefix expected = referencePrefix(text, views, keep, cutAt(text, keep));
    if (prefix.text != expected.text || prefix.textBytes != expected.textBytes) mismatch();
  }
  return 0;
}
