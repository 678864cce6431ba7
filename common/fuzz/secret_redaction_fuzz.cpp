// Secrets taken out of a peer's text: random secrets of 8 to 64 bytes (any
// bytes but control characters; some overlapping another, some beginning with
// the end of "[redacted]" or ending with its beginning, some also in Base64),
// and a text built of them in every form a peer may write them in (as sent,
// JSON-escaped, percent- and form-encoded, Base64, two overlapping secrets in
// one form, beside a mark), between runs of control characters. Whatever the
// text, the result holds no secret in any view but inside one mark, loses no
// control character and gains none; where every form stands apart, nothing but
// marks is left of them, and no 8-byte piece of a secret whose whole form was
// in the text is left in any case. The same holds for a cut beginning.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/base64.h"
#include "common/escaped_views.h"
#include "common/fuzz/fuzz_input.h"
#include "common/secret_redaction.h"

namespace {

using twk::kRedactedMark;

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

unsigned char secretByte(uint8_t b) {
  if (b < 0x20) return static_cast<unsigned char>(b + 0x20);
  return b == 0x7F ? '~' : b;
}

std::string randomSecret(twk::fuzz::Input& in, std::size_t length, std::string start) {
  while (start.size() < length) start += static_cast<char>(secretByte(in.u8()));
  start.resize(length);
  return start;
}

const char* kHex[2] = {"0123456789ABCDEF", "0123456789abcdef"};

std::string hexByte(unsigned char c, bool lower) {
  std::string s(1, kHex[lower][c >> 4]);
  s += kHex[lower][c & 15];
  return s;
}

// The length of the valid UTF-8 character at s[i], or 0.
std::size_t utf8At(std::string_view s, std::size_t i, char32_t& cp) {
  const auto c = static_cast<unsigned char>(s[i]);
  const std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  cp = c & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (d & 0x3F);
  }
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return n;
}

std::string jsonUnit(char32_t u, bool lower) { return "\\u" + hexByte(static_cast<unsigned char>(u >> 8), lower) + hexByte(static_cast<unsigned char>(u & 0xFF), lower); }

// As a JSON encoder writes a text: the quote and the backslash escaped, the
// slash perhaps, every other character perhaps as \uXXXX.
std::string jsonEscaped(std::string_view s, uint8_t style) {
  const bool slash = style & 1, allUnits = style & 2, lower = style & 4, asciiOnly = style & 8;
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    char32_t cp = 0;
    if (c == '"') out += allUnits ? jsonUnit(c, lower) : "\\\"";
    else if (c == '\\') out += allUnits ? jsonUnit(c, lower) : "\\\\";
    else if (c == '/' && slash) out += "\\/";
    else if (c < 0x80) out += allUnits ? jsonUnit(c, lower) : std::string(1, static_cast<char>(c));
    else if (const std::size_t n = (asciiOnly || allUnits) ? utf8At(s, i, cp) : 0) {
      if (cp < 0x10000) {
        out += jsonUnit(cp, lower);
      } else {
        out += jsonUnit(0xD800 + ((cp - 0x10000) >> 10), lower);
        out += jsonUnit(0xDC00 + ((cp - 0x10000) & 0x3FF), lower);
      }
      i += n - 1;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// As a URL encoder writes it: the unreserved characters as they are (or all
// escaped), the rest as %XX in either case; a form writes a blank as "+".
std::string percentEncoded(std::string_view s, uint8_t style, bool form) {
  const bool all = style & 1, lower = style & 2;
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_' || c == '.' || c == '~';
    if (form && c == ' ') out += '+';
    else if (unreserved && !all) out += static_cast<char>(c);
    else out += "%" + hexByte(c, lower);
  }
  return out;
}

std::string base64Of(std::string_view s) {
  return twk::base64Encode(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

std::string inForm(std::string_view s, uint8_t form, uint8_t style) {
  switch (form % 4) {
    case 0: return std::string(s);
    case 1: return jsonEscaped(s, style);
    case 2: return percentEncoded(s, style, false);
    default: return percentEncoded(s, style, true);
  }
}

// The text as every view reads it, and for each decoded byte where it came from.
struct Decoded {
  std::string bytes;
  std::vector<uint32_t> from, to;
};

std::vector<Decoded> everyView(std::string_view text) {
  std::vector<Decoded> views(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    views[0].bytes += text[i];
    views[0].from.push_back(static_cast<uint32_t>(i));
    views[0].to.push_back(static_cast<uint32_t>(i + 1));
  }
  for (const auto v : {twk::EscapedView::Percent, twk::EscapedView::Form, twk::EscapedView::Json,
                       twk::EscapedView::JsonShort}) {
    twk::ViewDecoder d(v);
    std::vector<twk::ViewByte> out;
    for (std::size_t i = 0; i < text.size(); ++i) d.take(text, i, out);
    d.finish(text, out);
    Decoded dv;
    for (const auto& b : out) {
      dv.bytes += static_cast<char>(b.c);
      dv.from.push_back(b.from);
      dv.to.push_back(b.to);
    }
    views.push_back(std::move(dv));
  }
  return views;
}

std::vector<std::size_t> marksIn(std::string_view text) {
  std::vector<std::size_t> at;
  for (std::size_t p = text.find(kRedactedMark); p != std::string_view::npos; p = text.find(kRedactedMark, p + 1))
    at.push_back(p);
  return at;
}

bool insideOneMark(const std::vector<std::size_t>& marks, std::size_t from, std::size_t to) {
  for (std::size_t m : marks) {
    if (m <= from && to <= m + kRedactedMark.size()) return true;
  }
  return false;
}

bool insideAnyMark(const std::vector<std::size_t>& marks, std::size_t at) {
  for (std::size_t m : marks) {
    if (m <= at && at < m + kRedactedMark.size()) return true;
  }
  return false;
}

std::string controlsOf(std::string_view s) {
  std::string out;
  for (const char c : s) {
    if (isControl(static_cast<unsigned char>(c))) out += c;
  }
  return out;
}

// What every result must hold: no secret in any view but inside one mark; the
// control characters of the text it stands for; with the forms apart, only
// marks and control characters; and no 8-byte piece of a secret placed whole.
void check(std::string_view result, std::string_view source, const std::vector<std::string>& secrets,
           const std::vector<std::string>& placed, bool apart) {
  const std::vector<std::size_t> marks = marksIn(result);
  for (const Decoded& view : everyView(result)) {
    for (const std::string& s : secrets) {
      for (std::size_t at = view.bytes.find(s); at != std::string::npos; at = view.bytes.find(s, at + 1)) {
        if (!insideOneMark(marks, view.from[at], view.to[at + s.size() - 1])) std::abort();
      }
    }
  }
  if (controlsOf(result) != controlsOf(source)) std::abort();
  std::string outside(result);
  for (std::size_t i = 0; i < outside.size(); ++i) {
    if (insideAnyMark(marks, i)) outside[i] = '\x01';
  }
  if (apart) {
    for (const char c : outside) {
      if (!isControl(static_cast<unsigned char>(c))) std::abort();
    }
  }
  for (const std::string& s : placed) {
    for (std::size_t i = 0; i + 8 <= s.size(); ++i) {
      if (outside.find(std::string_view(s).substr(i, 8)) != std::string::npos) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  twk::fuzz::Input in(data, size);
  std::vector<std::string> secrets;  // the secrets as the redactor gets them
  std::vector<std::string> base;     // the secrets the text is built from
  std::vector<int> overlapsPrevious;  // how many bytes of the one before begin it, 0 for none
  const std::size_t count = 1 + in.u8() % 4;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t length = 8 + in.u8() % 57;
    const uint8_t kind = in.u8();
    std::string start;
    int overlap = 0;
    if (kind % 4 == 1 && !base.empty()) {
      const std::string& prev = base.back();
      overlap = static_cast<int>(1 + in.u8() % (prev.size() - 1));
      start = prev.substr(prev.size() - static_cast<std::size_t>(overlap));
    } else if (kind % 4 == 2) {
      start = std::string(kRedactedMark.substr(kRedactedMark.size() - (1 + in.u8() % 9)));
    }
    std::string s = randomSecret(in, length, start);
    if (kind % 4 == 3) {
      const std::string_view end = kRedactedMark.substr(0, 1 + in.u8() % std::min<std::size_t>(9, s.size() - 1));
      s.replace(s.size() - end.size(), end.size(), end);
    }
    if (overlap > static_cast<int>(s.size()) - 1) overlap = 0;
    base.push_back(s);
    overlapsPrevious.push_back(overlap);
    secrets.push_back(s);
    if (kind & 4) secrets.push_back(base64Of(s));  // as the mail login's Base64 goes in
  }

  std::string text;
  std::vector<std::string> placed;
  bool apart = true;
  bool afterForm = false;  // the last piece was a form, with nothing after it yet
  const std::size_t pieces = in.u8() % 16;
  for (std::size_t p = 0; p < pieces; ++p) {
    const uint8_t kind = in.u8() % 8;
    const std::size_t which = in.u8() % base.size();
    const uint8_t style = in.u8();
    std::string piece;
    bool form = true;
    if (kind == 0) {
      const std::size_t n = 1 + in.u8() % 8;
      for (std::size_t k = 0; k < n; ++k) {
        const uint8_t b = in.u8() % 33;
        piece += static_cast<char>(b == 32 ? 0x7F : b);
      }
      form = false;
    } else if (kind == 6) {
      piece = kRedactedMark;
      form = false;
    } else if (kind == 5) {
      const std::string b64 = base64Of(base[which]);
      bool known = false;
      for (const auto& s : secrets) known = known || s == b64;
      piece = known ? b64 : base[which];
      placed.push_back(piece);
    } else if (kind == 7 && overlapsPrevious[which] > 0) {
      // The one before and this one, overlapping, in one form.
      const std::string joint = base[which - 1] + base[which].substr(static_cast<std::size_t>(overlapsPrevious[which]));
      piece = inForm(joint, style >> 4, style);
      placed.push_back(base[which - 1]);
      placed.push_back(base[which]);
    } else {
      piece = inForm(base[which], kind, style >> 4);
      placed.push_back(base[which]);
    }
    if (form && afterForm) apart = false;
    text += piece;
    afterForm = form;
    if (form && in.flag()) {
      text += static_cast<char>(1 + in.u8() % 31);
      afterForm = false;
    }
  }

  std::vector<std::string_view> views(secrets.begin(), secrets.end());
  const twk::SecretRedactor redactor(views);
  check(redactor.redact(text), text, secrets, placed, apart);

  const std::size_t keep = in.u16() % (text.size() + 1);
  const twk::RedactedPrefix prefix = redactor.redactPrefix(text, keep);
  if (prefix.textBytes > text.size()) std::abort();
  if (prefix.textBytes + 16 < keep) std::abort();
  // A piece may be cut: only what came whole before the cut counts as placed.
  std::vector<std::string> placedBefore;
  for (const std::string& s : placed) {
    const std::size_t at = text.find(s);
    if (at != std::string::npos && at + s.size() <= prefix.textBytes) placedBefore.push_back(s);
  }
  check(prefix.text, std::string_view(text).substr(0, prefix.textBytes), secrets, placedBefore, false);
  return 0;
}
