#include "common/secret_redaction.h"

#include <algorithm>

#include "common/escaped_views.h"

namespace twk {
namespace {

constexpr auto kMarkLength = static_cast<uint32_t>(kRedactedMark.size());

// The spans that go under marks, ascending and apart (the marks already in
// the text among them), grown until the text they leave holds nothing more.
class MarkClosure {
 public:
  MarkClosure(std::span<const std::shared_ptr<const SecretMatcher>> matchers, std::string_view text, bool endIsCut)
      : matchers_(matchers), text_(text), endIsCut_(endIsCut) {
    for (const auto& m : matchers_) reach_ = std::max(reach_, m->reach());
  }

  std::vector<SecretSpan> spans() {
    const std::vector<uint32_t> marks = markStarts(text_);
    for (const uint32_t m : marks) spans_.push_back({m, m + kMarkLength});
    std::vector<SecretSpan> found;
    for (const auto& m : matchers_) m->find(text_, marks, true, endIsCut_, found);
    std::sort(found.begin(), found.end(), [](const SecretSpan& x, const SecretSpan& y) { return x.from < y.from; });
    std::vector<SecretSpan> changed;
    for (const SecretSpan& s : found) add(s, changed);
    // Only beside what changed can the text read otherwise than before.
    while (!changed.empty()) {
      std::vector<SecretSpan> next;
      SecretSpan last{1, 0};
      for (const SecretSpan& c : changed) lookBeside(c, last, next);
      changed = std::move(next);
    }
    return std::move(spans_);
  }

 private:
  // One byte of the text as it reads with its marks: the bytes of the text it stands for.
  struct Origin {
    uint32_t from, to;
  };

  // Puts s under a mark, with every span it overlaps; the new span goes to changed.
  void add(SecretSpan s, std::vector<SecretSpan>& changed) {
    auto first = std::lower_bound(spans_.begin(), spans_.end(), s.from,
                                  [](const SecretSpan& x, uint32_t v) { return x.to <= v; });
    auto last = first;
    while (last != spans_.end() && last->from < s.to) ++last;
    if (last - first == 1 && first->from <= s.from && s.to <= first->to) return;
    SecretSpan joined = s;
    if (first != last) {
      joined.from = std::min(joined.from, first->from);
      joined.to = std::max(joined.to, std::prev(last)->to);
    }
    const auto at = spans_.erase(first, last);
    spans_.insert(at, joined);
    changed.push_back(joined);
  }

  // The text around the span c (which holds it now) as it reads with its marks,
  // as far either way as anything touching c may reach; what is found there goes under marks.
  // (last: the span looked beside before, not looked beside twice.)
  void lookBeside(SecretSpan c, SecretSpan& last, std::vector<SecretSpan>& changed) {
    const auto it = std::lower_bound(spans_.begin(), spans_.end(), c.from,
                                     [](const SecretSpan& x, uint32_t v) { return x.to <= v; });
    if (it == spans_.end() || it->from > c.from) return;
    if (it->from == last.from && it->to == last.to) return;
    last = *it;
    const auto k = static_cast<std::size_t>(it - spans_.begin());
    std::vector<SecretSpan> parts;  // of the text, as (from, to); a mark when it is one of spans_
    // Leftwards.
    std::size_t budget = reach_;
    uint32_t at = spans_[k].from;
    std::size_t j = k;
    while (budget > 0 && at > 0) {
      if (j > 0 && spans_[j - 1].to == at) {
        --j;
        parts.push_back(spans_[j]);
        markParts_.push_back(true);
        budget -= std::min<std::size_t>(budget, kMarkLength);
        at = spans_[j].from;
        continue;
      }
      const uint32_t lo = j > 0 ? spans_[j - 1].to : 0;
      const auto take = static_cast<uint32_t>(std::min<std::size_t>(at - lo, budget));
      parts.push_back({at - take, at});
      markParts_.push_back(false);
      budget -= take;
      at -= take;
    }
    const bool startIsCut = at == 0;
    std::reverse(parts.begin(), parts.end());
    std::reverse(markParts_.begin(), markParts_.end());
    parts.push_back(spans_[k]);
    markParts_.push_back(true);
    budget = reach_;
    at = spans_[k].to;
    j = k + 1;
    const auto n = static_cast<uint32_t>(text_.size());
    while (budget > 0 && at < n) {
      if (j < spans_.size() && spans_[j].from == at) {
        parts.push_back(spans_[j]);
        markParts_.push_back(true);
        budget -= std::min<std::size_t>(budget, kMarkLength);
        at = spans_[j].to;
        ++j;
        continue;
      }
      const uint32_t hi = j < spans_.size() ? spans_[j].from : n;
      const auto take = static_cast<uint32_t>(std::min<std::size_t>(hi - at, budget));
      parts.push_back({at, at + take});
      markParts_.push_back(false);
      budget -= take;
      at += take;
    }
    const bool endIsCut = at == n && endIsCut_;
    slice_.clear();
    origin_.clear();
    std::vector<uint32_t> marks;
    for (std::size_t p = 0; p < parts.size(); ++p) {
      const SecretSpan s = parts[p];
      if (markParts_[p]) {
        marks.push_back(static_cast<uint32_t>(slice_.size()));
        slice_ += kRedactedMark;
        origin_.insert(origin_.end(), kMarkLength, Origin{s.from, s.to});
      } else {
        slice_.append(text_.substr(s.from, s.to - s.from));
        for (uint32_t x = s.from; x < s.to; ++x) origin_.push_back({x, x + 1});
      }
    }
    markParts_.clear();
    found_.clear();
    for (const auto& m : matchers_) m->find(slice_, marks, startIsCut, endIsCut, found_);
    std::sort(found_.begin(), found_.end(), [](const SecretSpan& x, const SecretSpan& y) { return x.from < y.from; });
    for (const SecretSpan& f : found_) add({origin_[f.from].from, origin_[f.to - 1].to}, changed);
  }

  std::span<const std::shared_ptr<const SecretMatcher>> matchers_;
  std::string_view text_;
  bool endIsCut_;
  std::size_t reach_ = 0;
  std::vector<SecretSpan> spans_;
  std::vector<bool> markParts_;
  std::string slice_;
  std::vector<Origin> origin_;
  std::vector<SecretSpan> found_;
};

// Where a cut at `end` would split an escape or a mark, the cut goes back to
// its start; and to the start of a character it would split.
std::size_t wholeCut(std::string_view text, std::size_t end) {
  const auto continues = [&text](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
  // Whole characters: back to the first byte of the one cut (of no more than
  // four bytes; a longer run of continuation bytes is no character to keep whole).
  std::size_t lead = end;
  while (lead > 0 && end - lead < 3 && continues(lead)) --lead;
  if (!continues(lead)) end = lead;
  const std::vector<uint32_t> marks = markStarts(text.substr(0, std::min(text.size(), end + kMarkLength)));
  for (bool moved = true; moved;) {
    moved = false;
    for (std::size_t from = end > kLongestEscape ? end - kLongestEscape : 0; from < end; ++from) {
      if (from + escapeAt(text, from).length > end) {
        end = from;
        moved = true;
        break;
      }
    }
    for (const uint32_t m : marks) {
      if (m < end && end < m + kMarkLength) {
        end = m;
        moved = true;
      }
    }
  }
  return end;
}

}  // namespace

std::string withMarks(std::string_view text, std::span<const SecretSpan> spans) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (const SecretSpan& s : spans) {
    out.append(text.substr(at, s.from - at));
    out += kRedactedMark;
    at = s.to;
  }
  out.append(text.substr(at));
  return out;
}

SecretRedactor::SecretRedactor(std::span<const std::string_view> secrets)
    : matchers_{std::make_shared<const SecretMatcher>(secrets)} {}

SecretRedactor::SecretRedactor(std::vector<std::shared_ptr<const SecretMatcher>> matchers)
    : matchers_(std::move(matchers)) {}

bool SecretRedactor::empty() const {
  return std::all_of(matchers_.begin(), matchers_.end(), [](const auto& m) { return m->empty(); });
}

std::size_t SecretRedactor::longestForm() const {
  std::size_t longest = 0;
  for (const auto& m : matchers_) longest = std::max(longest, m->longestForm());
  return longest;
}

std::vector<SecretSpan> SecretRedactor::marked(std::string_view text, bool endIsCut) const {
  if (empty() || text.empty()) return {};
  return MarkClosure(matchers_, text, endIsCut).spans();
}

std::string SecretRedactor::redact(std::string_view text) const {
  const std::vector<SecretSpan> spans = marked(text);
  if (spans.empty()) return std::string(text);
  return withMarks(text, spans);
}

RedactedPrefix SecretRedactor::redactPrefix(std::string_view text, std::size_t keep) const {
  if (text.size() <= keep) return {redact(text), text.size()};
  const std::size_t end = wholeCut(text, keep);
  if (empty()) return {std::string(text.substr(0, end)), end};
  // A secret written across the cut begins before it: all of it lies within its longest form.
  const std::string_view read = text.substr(0, std::min(text.size(), keep + longestForm()));
  std::vector<SecretSpan> spans = marked(read, read.size() == text.size());
  std::size_t covered = end;
  std::erase_if(spans, [end](const SecretSpan& s) { return s.from >= end; });
  for (const SecretSpan& s : spans) covered = std::max<std::size_t>(covered, s.to);
  // The cut is an end of the text like any other.
  return {redact(withMarks(read.substr(0, covered), spans)), covered};
}

std::string redactSecrets(std::string_view text, std::span<const std::string_view> secrets) {
  return SecretRedactor(secrets).redact(text);
}

RedactedPrefix redactSecretsPrefix(std::string_view text, std::span<const std::string_view> secrets,
                                   std::size_t keep) {
  return SecretRedactor(secrets).redactPrefix(text, keep);
}

}  // namespace twk
