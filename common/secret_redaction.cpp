#include "common/secret_redaction.h"

#include <algorithm>
#include <vector>

#include "common/utf.h"

namespace twk {
namespace {

// Bytes [from, to) of the text.
struct TextSpan {
  std::size_t from = 0;
  std::size_t to = 0;
};

int redactionHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of `digits` hexadecimal digits at text[at], or -1.
long hexAt(std::string_view text, std::size_t at, std::size_t digits) {
  if (at + digits > text.size()) return -1;
  long v = 0;
  for (std::size_t i = at; i < at + digits; ++i) {
    const int d = redactionHexDigit(text[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// "\uXXXX" at text[at] standing for the UTF-16 unit.
bool jsonUnitAt(std::string_view text, std::size_t at, long unit) {
  return at + 1 < text.size() && text[at] == '\\' && text[at + 1] == 'u' && hexAt(text, at + 2, 4) == unit;
}

char jsonShortEscape(char b) {
  switch (b) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case '\b': return 'b';
    case '\f': return 'f';
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    default: return 0;
  }
}

// A step of a match: so many bytes of the secret written as so many bytes of the text.
struct Step {
  std::size_t secretBytes;
  std::size_t textBytes;
};

// Every way the secret's bytes from i may be written at text[j]: a byte as
// itself, as "%XX" (either case), "+" for a blank, JSON's short escape or
// "\u00XX"; a character of several bytes also as one "\uXXXX" or a surrogate pair.
void writtenAs(std::string_view text, std::size_t j, std::string_view secret, std::size_t i, std::vector<Step>& steps) {
  steps.clear();
  const char b = secret[i];
  const std::size_t left = text.size() - j;
  if (left == 0) return;
  if (text[j] == b) steps.push_back({1, 1});
  if (text[j] == '%' && hexAt(text, j + 1, 2) == static_cast<unsigned char>(b)) steps.push_back({1, 3});
  if (b == ' ' && text[j] == '+') steps.push_back({1, 1});
  if (text[j] != '\\' || left < 2) return;
  if (const char e = jsonShortEscape(b); e && text[j + 1] == e) steps.push_back({1, 2});
  const auto u = static_cast<unsigned char>(b);
  if (u < 0x80) {
    if (jsonUnitAt(text, j, u)) steps.push_back({1, 6});
    return;
  }
  std::size_t next = i;
  const char32_t cp = nextCodePoint(secret, next);
  if (cp == 0xFFFD && secret.substr(i, 3) != "\xEF\xBF\xBD") return;  // a malformed byte has no escape
  if (cp < 0x10000) {
    if (jsonUnitAt(text, j, static_cast<long>(cp))) steps.push_back({next - i, 6});
  } else {
    const long high = 0xD800 + static_cast<long>((cp - 0x10000) >> 10);
    const long low = 0xDC00 + static_cast<long>((cp - 0x10000) & 0x3FF);
    if (jsonUnitAt(text, j, high) && jsonUnitAt(text, j + 6, low)) steps.push_back({next - i, 12});
  }
}

// Where a match may stand after so many bytes of the secret: the text offsets
// for each count, kept between the starts of one search.
struct MatchState {
  std::vector<std::vector<std::size_t>> reach;
  std::vector<std::size_t> touched;  // the counts with offsets
  std::vector<Step> steps;

  explicit MatchState(std::size_t secretBytes) : reach(secretBytes + 1) {}
  void add(std::size_t count, std::size_t offset) {
    if (reach[count].empty()) touched.push_back(count);
    reach[count].push_back(offset);
  }
  void clear() {
    for (std::size_t k : touched) reach[k].clear();
    touched.clear();
  }
};

// The end of the longest stretch of the text from `at` that writes the whole
// secret, each byte or character in any of its forms; 0 when none does.
std::size_t matchFrom(std::string_view text, std::size_t at, std::string_view secret, MatchState& m) {
  m.clear();
  m.add(0, at);
  std::size_t furthest = 0;
  for (std::size_t i = 0; i < secret.size() && i <= furthest; ++i) {
    std::vector<std::size_t>& here = m.reach[i];
    if (here.empty()) continue;
    std::sort(here.begin(), here.end());
    here.erase(std::unique(here.begin(), here.end()), here.end());
    for (std::size_t j : here) {
      writtenAs(text, j, secret, i, m.steps);
      for (const Step& s : m.steps) {
        m.add(i + s.secretBytes, j + s.textBytes);
        furthest = std::max(furthest, i + s.secretBytes);
      }
    }
  }
  const std::vector<std::size_t>& done = m.reach[secret.size()];
  return done.empty() ? 0 : *std::max_element(done.begin(), done.end());
}

void findSecret(std::string_view text, std::string_view secret, std::vector<TextSpan>& found) {
  MatchState m(secret.size());
  const char first = secret.front();
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c != first && c != '%' && c != '\\' && c != '+') continue;
    if (const std::size_t end = matchFrom(text, at, secret, m)) found.push_back({at, end});
  }
}

void findMarks(std::string_view text, std::vector<TextSpan>& marks) {
  for (std::size_t at = text.find(kRedactedMark); at != std::string_view::npos; at = text.find(kRedactedMark, at + 1))
    marks.push_back({at, at + kRedactedMark.size()});
}

// Overlapping spans as one, in order.
std::vector<TextSpan> joinOverlapping(std::vector<TextSpan> spans) {
  std::sort(spans.begin(), spans.end(), [](const TextSpan& a, const TextSpan& b) { return a.from < b.from; });
  std::vector<TextSpan> out;
  for (const TextSpan& s : spans) {
    if (!out.empty() && s.from < out.back().to) out.back().to = std::max(out.back().to, s.to);
    else out.push_back(s);
  }
  return out;
}

// One pass; false when the text holds no secret (marks inside marks aside).
bool redactOnce(std::string& text, std::span<const std::string_view> secrets) {
  std::vector<TextSpan> found;
  for (std::string_view secret : secrets) {
    if (!secret.empty()) findSecret(text, secret, found);
  }
  std::vector<TextSpan> marks;
  findMarks(text, marks);
  const auto insideMark = [&](const TextSpan& s) {
    return std::any_of(marks.begin(), marks.end(), [&](const TextSpan& m) { return m.from <= s.from && s.to <= m.to; });
  };
  found.erase(std::remove_if(found.begin(), found.end(), insideMark), found.end());
  if (found.empty()) return false;
  // A mark that a secret overlaps goes with it: no torn mark, and no piece of the secret beside one.
  std::vector<TextSpan> spans = joinOverlapping(found);
  for (const TextSpan& m : marks) {
    const bool touched =
        std::any_of(spans.begin(), spans.end(), [&](const TextSpan& s) { return m.from < s.to && s.from < m.to; });
    if (touched) spans.push_back(m);
  }
  spans = joinOverlapping(std::move(spans));
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  for (const TextSpan& s : spans) {
    out.append(text, from, s.from - from);
    out += kRedactedMark;
    from = s.to;
  }
  out.append(text, from, std::string::npos);
  text = std::move(out);
  return true;
}

}  // namespace

std::string redactSecrets(std::string_view text, std::span<const std::string_view> secrets) {
  std::string out(text);
  // A secret found again after the first pass overlaps a mark, so every later
  // pass shortens the text; the bound only guards that reasoning.
  for (std::size_t pass = 0; pass <= text.size() && redactOnce(out, secrets); ++pass) {
  }
  return out;
}

}  // namespace twk
