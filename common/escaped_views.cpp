#include "common/escaped_views.h"

namespace twk {
namespace {

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

unsigned char shortEscape(unsigned char c) {
  switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return 0;
  }
}

std::size_t utf8Bytes(char32_t cp, unsigned char (&out)[4]) {
  if (cp < 0x80) {
    out[0] = static_cast<unsigned char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
  return 4;
}

}  // namespace

std::vector<EscapedView> viewsThatDecode(std::string_view text) {
  std::vector<EscapedView> views;
  if (text.find('%') != std::string_view::npos) views.push_back(EscapedView::Percent);
  if (text.find('+') != std::string_view::npos) views.push_back(EscapedView::Form);
  if (text.find('\\') != std::string_view::npos) views.push_back(EscapedView::Json);
  if (text.find("\\u") != std::string_view::npos) views.push_back(EscapedView::JsonShort);
  return views;
}

// Whether the pending bytes make one escape (its decoded bytes and its length),
// may still make one, or cannot.
ViewDecoder::Parse ViewDecoder::parse(std::string_view p, bool atEnd, unsigned char (&bytes)[4], std::size_t& count,
                                      std::size_t& length) const {
  const auto more = [atEnd] { return atEnd ? Parse::Not : Parse::More; };
  // Hexadecimal digits p[from, from + n), or -1 (more needed: -2).
  const auto hexAt = [&p](std::size_t from, std::size_t n) -> long {
    long v = 0;
    for (std::size_t i = from; i < from + n; ++i) {
      if (i >= p.size()) return -2;
      const int d = hexValue(static_cast<unsigned char>(p[i]));
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    return v;
  };
  if (view_ == EscapedView::Percent || view_ == EscapedView::Form) {
    const long v = hexAt(1, 2);
    if (v == -2) return more();
    if (v < 0) return Parse::Not;
    bytes[0] = static_cast<unsigned char>(v);
    count = 1;
    length = 3;
    return Parse::Done;
  }
  if (p.size() < 2) return more();
  const auto second = static_cast<unsigned char>(p[1]);
  if (const unsigned char e = shortEscape(second)) {
    bytes[0] = e;
    count = 1;
    length = 2;
    return Parse::Done;
  }
  if (second != 'u' || view_ == EscapedView::JsonShort) return Parse::Not;
  const long unit = hexAt(2, 4);
  if (unit == -2) return more();
  if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return Parse::Not;  // a low surrogate alone is no character
  char32_t cp = static_cast<char32_t>(unit);
  length = 6;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    if (p.size() < 7) return more();
    if (p[6] != '\\') return Parse::Not;
    if (p.size() < 8) return more();
    if (p[7] != 'u') return Parse::Not;
    const long low = hexAt(8, 4);
    if (low == -2) return more();
    if (low < 0xDC00 || low > 0xDFFF) return Parse::Not;
    cp = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
    length = 12;
  }
  count = utf8Bytes(cp, bytes);
  return Parse::Done;
}

void ViewDecoder::drain(std::string_view text, bool atEnd, std::vector<ViewByte>& out) {
  while (waiting_ > 0) {
    const auto first = static_cast<unsigned char>(text[start_]);
    const auto from = static_cast<uint32_t>(start_);
    if (!begins(first)) {
      out.push_back({view_ == EscapedView::Form && first == '+' ? static_cast<unsigned char>(' ') : first, from, from + 1});
      ++start_;
      --waiting_;
      continue;
    }
    unsigned char bytes[4];
    std::size_t count = 0, length = 0;
    switch (parse(text.substr(start_, waiting_), atEnd, bytes, count, length)) {
      case Parse::More: return;
      case Parse::Not:
        out.push_back({first, from, from + 1});
        ++start_;
        --waiting_;
        break;
      case Parse::Done:
        for (std::size_t i = 0; i < count; ++i) out.push_back({bytes[i], from, static_cast<uint32_t>(from + length)});
        start_ += length;
        waiting_ -= length;
        break;
    }
  }
}

void ViewDecoder::take(std::string_view text, std::size_t at, std::vector<ViewByte>& out) {
  if (waiting_ == 0) {
    const auto c = static_cast<unsigned char>(text[at]);
    const auto from = static_cast<uint32_t>(at);
    if (!begins(c)) {
      out.push_back({view_ == EscapedView::Form && c == '+' ? static_cast<unsigned char>(' ') : c, from, from + 1});
      return;
    }
    start_ = at;
  }
  ++waiting_;
  drain(text, false, out);
}

void ViewDecoder::finish(std::string_view text, std::vector<ViewByte>& out) { drain(text, true, out); }

}  // namespace twk
