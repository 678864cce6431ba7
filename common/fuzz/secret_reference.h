#pragma once
// A slow scrub that is plainly right, to hold the fast one (common/
// secret_redaction.h) to: it decodes every escape of its own, takes each
// escape character both as an escape and as itself at every byte, and for
// every secret and each of its forms (as given; Base64 at each alignment)
// finds every path through the text that spells the form, or its beginning of
// 8 bytes or more at the end of the text or before a mark, or its end after a
// mark or at the start of the text (at an end of the text an escape cut in
// part goes with it). What it finds, and the marks it overlaps, goes under
// one mark; then the text with its marks is read again, until nothing more is
// found. For secrets of visible ASCII.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace twk::reference {

inline constexpr std::string_view kMark = "[redacted]";
inline constexpr std::size_t kPiece = 8;

struct Span {
  std::size_t from = 0, to = 0;
  bool operator==(const Span&) const = default;
};

// One way to read the text from a byte on: how many bytes it takes and what they say.
struct Unit {
  std::size_t length;
  std::string bytes;
};

inline int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline std::string utf8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// The four digits at t[p..p+4) as a number, or -1.
inline long digits4(std::string_view t, std::size_t p) {
  if (p + 4 > t.size()) return -1;
  long v = 0;
  for (std::size_t i = p; i < p + 4; ++i) {
    const int d = hexDigit(t[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// Every escape that begins at t[p] (the byte as itself not among them).
inline std::vector<Unit> escapesAt(std::string_view t, std::size_t p) {
  std::vector<Unit> out;
  if (t[p] == '%' && p + 2 < t.size() && hexDigit(t[p + 1]) >= 0 && hexDigit(t[p + 2]) >= 0)
    out.push_back({3, std::string(1, static_cast<char>(hexDigit(t[p + 1]) * 16 + hexDigit(t[p + 2])))});
  if (t[p] == '\\' && p + 1 < t.size()) {
    const std::string_view shorts = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
    if (const auto k = shorts.find(t[p + 1]); k != std::string_view::npos) out.push_back({2, std::string(1, meant[k])});
    if (t[p + 1] == 'u') {
      const long v = digits4(t, p + 2);
      if (v >= 0 && (v < 0xD800 || v > 0xDFFF)) out.push_back({6, utf8(static_cast<uint32_t>(v))});
      if (v >= 0xD800 && v <= 0xDBFF && p + 12 <= t.size() && t[p + 6] == '\\' && t[p + 7] == 'u') {
        const long low = digits4(t, p + 8);
        if (low >= 0xDC00 && low <= 0xDFFF)
          out.push_back({12, utf8(0x10000 + ((static_cast<uint32_t>(v) - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00))});
      }
    }
  }
  return out;
}

inline std::vector<Unit> unitsAt(std::string_view t, std::size_t p) {
  std::vector<Unit> out = escapesAt(t, p);
  out.push_back({1, std::string(1, t[p])});
  if (t[p] == '+') out.push_back({1, " "});
  return out;
}

// Whether some escape's text holds s as its beginning (atEnd: as its end) and is longer.
inline bool partOfEscape(std::string_view s, bool atEnd) {
  if (s.empty()) return true;
  // Every shape of escape, its unknown digits tried from each kind of digit that matters.
  static const char* const kShapes[] = {"%HH", "\\S", "\\uHHHH", "\\uHHHH\\uHHHH"};
  for (const std::string_view shape : kShapes) {
    if (shape.size() <= s.size()) continue;
    const std::size_t offset = atEnd ? shape.size() - s.size() : 0;
    std::string t(shape);
    std::vector<std::size_t> open;
    bool fits = true;
    for (std::size_t i = 0; i < shape.size(); ++i) {
      if (i >= offset && i < offset + s.size()) {
        const char c = s[i - offset];
        if (shape[i] == 'H' ? hexDigit(c) < 0 : shape[i] == 'S' ? std::string_view("\"\\/bfnrt").find(c) == std::string_view::npos : c != shape[i])
          fits = false;
        t[i] = c;
      } else if (shape[i] == 'H' || shape[i] == 'S') {
        open.push_back(i);
      }
    }
    if (!fits) continue;
    std::size_t combinations = 1;
    for (std::size_t k = 0; k < open.size(); ++k) combinations *= 4;
    for (std::size_t code = 0; code < combinations; ++code) {
      std::size_t c = code;
      for (const std::size_t i : open) {
        t[i] = shape[i] == 'S' ? '"' : "08CD"[c % 4];
        c /= 4;
      }
      for (const Unit& u : escapesAt(t, 0)) {
        if (u.length == t.size()) return true;
      }
    }
  }
  return false;
}

inline std::string base64(std::string_view bytes) {
  static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int held = 0;
  for (const char c : bytes) {
    bits = bits << 8 | static_cast<unsigned char>(c);
    held += 8;
    while (held >= 6) {
      held -= 6;
      out += kAlphabet[(bits >> held) & 63];
    }
  }
  if (held > 0) out += kAlphabet[(bits << (6 - held)) & 63];
  while (out.size() % 4 != 0) out += '=';
  return out;
}

// The secret and, for each alignment in a longer Base64 text, the characters
// of its Base64 that only its own bits make, when there are 8 or more.
inline std::vector<std::string> formsOf(std::string_view secret) {
  std::vector<std::string> forms{std::string(secret)};
  for (std::size_t align = 0; align < 3; ++align) {
    const std::string b64 = base64(std::string(align, '\x7f') + std::string(secret));
    std::string core;
    for (std::size_t c = 0; c * 6 + 6 <= 8 * (align + secret.size()); ++c) {
      if (c * 6 >= 8 * align) core += b64[c];
    }
    if (core.size() >= kPiece) forms.push_back(core);
  }
  return forms;
}

inline std::vector<std::size_t> marksIn(std::string_view t) {
  std::vector<std::size_t> at;
  for (std::size_t p = t.find(kMark); p != std::string_view::npos; p = t.find(kMark, p + 1)) at.push_back(p);
  return at;
}

// What one reading of the text finds, before any of it goes under a mark.
inline std::vector<Span> find(std::string_view t, const std::vector<std::string>& forms, bool endIsCut) {
  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  const std::size_t n = t.size();
  const std::vector<std::size_t> marks = marksIn(t);
  std::vector<std::vector<Unit>> units(n);
  for (std::size_t p = 0; p < n; ++p) units[p] = unitsAt(t, p);
  std::vector<Span> found;
  std::vector<std::size_t> firstAt, lastAt;
  for (const std::string& f : forms) {
    const std::size_t m = f.size();
    // first(p, j): the earliest start of a path that ends at p and spells f[0, j).
    firstAt.assign((n + 1) * (m + 1), kNone);
    const auto first = [&](std::size_t p, std::size_t j) -> std::size_t& { return firstAt[p * (m + 1) + j]; };
    for (std::size_t p = 0; p <= n; ++p) {
      first(p, 0) = p;
      if (p == n) break;
      for (const Unit& u : units[p]) {
        for (std::size_t j = 0; j + u.bytes.size() <= m; ++j) {
          if (first(p, j) == kNone || f.compare(j, u.bytes.size(), u.bytes) != 0) continue;
          std::size_t& to = first(p + u.length, j + u.bytes.size());
          to = std::min(to, first(p, j));
        }
      }
    }
    // last(p, j): the latest end of a path from p that spells f[j, m).
    lastAt.assign((n + 1) * (m + 1), kNone);
    const auto last = [&](std::size_t p, std::size_t j) -> std::size_t& { return lastAt[p * (m + 1) + j]; };
    for (std::size_t p = n + 1; p-- > 0;) {
      last(p, m) = p;
      if (p == n) continue;
      for (const Unit& u : units[p]) {
        for (std::size_t j = 0; j + u.bytes.size() <= m; ++j) {
          const std::size_t end = last(p + u.length, j + u.bytes.size());
          if (end == kNone || f.compare(j, u.bytes.size(), u.bytes) != 0) continue;
          if (last(p, j) == kNone || end > last(p, j)) last(p, j) = end;
        }
      }
    }
    for (std::size_t p = 0; p <= n; ++p) {
      if (first(p, m) != kNone && p > first(p, m)) found.push_back({first(p, m), p});
    }
    // Beginnings before a mark and at the end; ends after a mark and at the start.
    for (std::size_t j = kPiece; j < m; ++j) {
      for (const std::size_t mk : marks) {
        if (first(mk, j) != kNone) found.push_back({first(mk, j), mk + kMark.size()});
        const std::size_t e = mk + kMark.size(), k = m - j;
        if (last(e, k) != kNone) found.push_back({mk, last(e, k)});
      }
      for (std::size_t p = n >= 11 ? n - 11 : 0; endIsCut && p <= n; ++p) {
        if (first(p, j) != kNone && partOfEscape(t.substr(p), false)) found.push_back({first(p, j), n});
      }
      for (std::size_t p = 0; p <= n && p <= 11; ++p) {
        const std::size_t k = m - j;
        if (last(p, k) != kNone && partOfEscape(t.substr(0, p), true)) found.push_back({0, last(p, k)});
      }
    }
  }
  std::erase_if(found, [&](const Span& s) {
    return std::any_of(marks.begin(), marks.end(), [&](std::size_t mk) { return mk <= s.from && s.to <= mk + kMark.size(); });
  });
  return found;
}

inline std::string withMarks(std::string_view t, const std::vector<Span>& spans) {
  std::string out;
  std::size_t at = 0;
  for (const Span& s : spans) {
    out.append(t.substr(at, s.from - at));
    out += kMark;
    at = s.to;
  }
  return out.append(t.substr(at));
}

// The spans of the text that go under marks, ascending and apart.
inline std::vector<Span> marked(std::string_view t, const std::vector<std::string_view>& secrets, bool endIsCut = true) {
  std::vector<std::string> forms;
  for (const std::string_view s : secrets) {
    if (s.empty()) continue;
    for (std::string& f : formsOf(s)) forms.push_back(std::move(f));
  }
  std::vector<Span> spans;
  for (const std::size_t m : marksIn(t)) spans.push_back({m, m + kMark.size()});
  if (forms.empty()) return {};
  for (bool grew = true; grew;) {
    grew = false;
    // The text as it reads now, and the bytes of the text each of its bytes stands for.
    std::string now;
    std::vector<Span> origin;
    std::size_t at = 0;
    for (const Span& s : spans) {
      for (; at < s.from; ++at) now += t[at], origin.push_back({at, at + 1});
      now += kMark;
      origin.insert(origin.end(), kMark.size(), s);
      at = s.to;
    }
    for (; at < t.size(); ++at) now += t[at], origin.push_back({at, at + 1});
    for (const Span& f : find(now, forms, endIsCut)) {
      Span s{origin[f.from].from, origin[f.to - 1].to};
      std::vector<Span> kept;
      bool inside = false;
      for (const Span& x : spans) {
        if (x.from < s.to && s.from < x.to) {
          inside = inside || (x.from <= s.from && s.to <= x.to);
          s = {std::min(s.from, x.from), std::max(s.to, x.to)};
        } else {
          kept.push_back(x);
        }
      }
      if (inside && kept.size() + 1 == spans.size()) continue;
      kept.push_back(s);
      std::sort(kept.begin(), kept.end(), [](const Span& x, const Span& y) { return x.from < y.from; });
      spans = std::move(kept);
      grew = true;
    }
  }
  return spans;
}

inline std::string redact(std::string_view t, const std::vector<std::string_view>& secrets) {
  return withMarks(t, marked(t, secrets));
}

}  // namespace twk::reference
