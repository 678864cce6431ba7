#include "common/secret_redaction.h"

#include <algorithm>
#include <unordered_map>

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
    for (const auto& m : matchers_) {
      reach_ = std::max(reach_, m->reach());
      longestForm_ = std::max(longestForm_, m->longestFormBytes());
      holdsMark_ = holdsMark_ || m->holdsMark();
    }
  }

  std::vector<SecretSpan> spans() {
    const std::vector<uint32_t> marks = markStarts(text_);
    for (const uint32_t m : marks) spans_.push_back({m, m + kMarkLength});
    std::vector<SecretSpan> found;
    for (const auto& m : matchers_) m->find(text_, marks, true, endIsCut_, found);
    std::sort(found.begin(), found.end(), [](const SecretSpan& x, const SecretSpan& y) { return x.from < y.from; });
    std::vector<Change> changed;
    for (const SecretSpan& s : found) add(s, changed);
    // Only beside what changed can the text read otherwise than before.
    while (!changed.empty()) {
      std::vector<Change> next;
      SecretSpan last{1, 0};
      for (const Change& c : changed) lookBeside(c, last, next);
      changed = std::move(next);
    }
    return std::move(spans_);
  }

 private:
  // One byte of the text as it reads with its marks: the bytes of the text it stands for.
  struct Origin {
    uint32_t from, to;
  };
  // A span as it is now and the one span it grew from, if it grew from one alone.
  struct Change {
    SecretSpan now, was;
    bool fromOne = false;  // was holds the one span it grew from
  };
  // The text around a span as it reads with its marks (slice_, origin_).
  struct Slice {
    std::vector<uint32_t> marks;  // in slice_
    uint32_t markAt = 0;          // the span's own mark
    bool startIsCut = false, endIsCut = false;
    uint32_t from = 0, to = 0;  // the text it reads
    std::vector<SecretSpan> others;  // the other spans it holds
  };
  // What a mark at each place beside a span would take with it, found once
  // for many places: a span that eats the text beside it a little at a time
  // looks it up there.
  struct Pieces {
    uint32_t from = 0, to = 0;       // the text the places were read in
    std::vector<SecretSpan> others;  // the spans that text held
    uint32_t first = 0;              // the first place
    std::vector<uint32_t> reach;     // from each place on: where the widest piece ends (begins); none: the place
    std::size_t ahead = 0;           // how far the text was read for them
  };

  // Puts s under a mark, with every span it overlaps; the new span goes to changed.
  void add(SecretSpan s, std::vector<Change>& changed) {
    auto first = std::lower_bound(spans_.begin(), spans_.end(), s.from,
                                  [](const SecretSpan& x, uint32_t v) { return x.to <= v; });
    auto last = first;
    while (last != spans_.end() && last->from < s.to) ++last;
    if (last - first == 1 && first->from <= s.from && s.to <= first->to) return;
    SecretSpan joined = s;
    const bool fromOne = last - first == 1;
    const SecretSpan was = fromOne ? *first : s;
    if (first != last) {
      joined.from = std::min(joined.from, first->from);
      joined.to = std::max(joined.to, std::prev(last)->to);
    }
    const auto at = spans_.erase(first, last);
    spans_.insert(at, joined);
    changed.push_back({joined, was, fromOne});
  }

  // The text around spans_[k], as far as `left` and `right` bytes of it as it reads with its marks.
  Slice slice(std::size_t k, std::size_t left, std::size_t right) {
    Slice out;
    std::vector<SecretSpan>& parts = parts_;
    parts.clear();
    markParts_.clear();
    std::size_t budget = left;
    uint32_t at = spans_[k].from;
    std::size_t j = k;
    while (budget > 0 && at > 0) {
      if (j > 0 && spans_[j - 1].to == at) {
        --j;
        parts.push_back(spans_[j]);
        markParts_.push_back(true);
        out.others.push_back(spans_[j]);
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
    out.startIsCut = at == 0;
    out.from = at;
    std::reverse(parts.begin(), parts.end());
    std::reverse(markParts_.begin(), markParts_.end());
    std::reverse(out.others.begin(), out.others.end());
    const std::size_t own = parts.size();
    parts.push_back(spans_[k]);
    markParts_.push_back(true);
    budget = right;
    at = spans_[k].to;
    j = k + 1;
    const auto n = static_cast<uint32_t>(text_.size());
    while (budget > 0 && at < n) {
      if (j < spans_.size() && spans_[j].from == at) {
        parts.push_back(spans_[j]);
        markParts_.push_back(true);
        out.others.push_back(spans_[j]);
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
    out.endIsCut = at == n && endIsCut_;
    out.to = at;
    slice_.clear();
    origin_.clear();
    for (std::size_t p = 0; p < parts.size(); ++p) {
      const SecretSpan x = parts[p];
      if (markParts_[p]) {
        if (p == own) out.markAt = static_cast<uint32_t>(slice_.size());
        out.marks.push_back(static_cast<uint32_t>(slice_.size()));
        slice_ += kRedactedMark;
        origin_.insert(origin_.end(), kMarkLength, Origin{x.from, x.to});
      } else {
        slice_.append(text_.substr(x.from, x.to - x.from));
        const std::size_t first = origin_.size();
        origin_.resize(first + (x.to - x.from));
        for (uint32_t y = x.from; y < x.to; ++y) origin_[first + (y - x.from)] = {y, y + 1};
      }
    }
    return out;
  }

  void addFound(std::vector<Change>& changed) {
    std::sort(found_.begin(), found_.end(), [](const SecretSpan& x, const SecretSpan& y) { return x.from < y.from; });
    for (const SecretSpan& f : found_) add({origin_[f.from].from, origin_[f.to - 1].to}, changed);
    found_.clear();
  }

  // The spans other than spans_[k] that hold text of [from, to).
  bool sameOthers(std::size_t k, const Pieces& p) const {
    std::size_t lo = k, hi = k + 1;
    while (lo > 0 && spans_[lo - 1].to > p.from) --lo;
    while (hi < spans_.size() && spans_[hi].from < p.to) ++hi;
    std::size_t count = 0;
    for (std::size_t j = lo; j < hi; ++j) {
      if (j == k) continue;
      if (count >= p.others.size() || spans_[j].from != p.others[count].from || spans_[j].to != p.others[count].to)
        return false;
      ++count;
    }
    return count == p.others.size();
  }

  // Whether p still holds the piece beside a span ending (beginning) at x.
  bool coversAfter(const Pieces& p, uint32_t x) const {
    return p.first <= x && x - p.first < p.reach.size() && (p.to == text_.size() || x + reach_ <= p.to);
  }
  bool coversBefore(const Pieces& p, uint32_t x) const {
    return x <= p.first && p.first - x < p.reach.size() && (p.from == 0 || p.from + reach_ <= x);
  }
  // How far to read ahead for the pieces beside a span: further each time
  // the same span has eaten what was read before, so that reading again costs
  // a small share of what is eaten.
  std::size_t aheadFor(const Pieces& p, std::size_t eaten) const {
    const std::size_t least = kAhead * reach_;
    return !p.reach.empty() && eaten >= p.reach.size() && 2 * p.reach.size() >= p.ahead ? std::max(least, 2 * p.ahead) : least;
  }

  // The pieces beside the end of spans_[k], found again unless they hold.
  Pieces& piecesAfter(std::size_t k) {
    const SecretSpan c = spans_[k];
    Pieces& p = after_[c.from];
    if (coversAfter(p, c.to) && sameOthers(k, p)) return p;
    const std::size_t ahead = aheadFor(p, c.to - std::min(c.to, p.first));
    const Slice sl = slice(k, 0, ahead);
    std::vector<uint32_t>& best = best_;
    for (std::size_t j = 0; j < matchers_.size(); ++j) {
      matchers_[j]->piecesAfter(slice_, sl.marks, j == 0 ? best : ends_);
      for (std::size_t i = 0; j > 0 && i < best.size(); ++i) best[i] = std::max(best[i], ends_[i]);
    }
    p = {sl.from, sl.to, sl.others, c.to, {}, ahead};
    p.reach.reserve(slice_.size() - sl.markAt - kMarkLength);
    for (std::size_t i = sl.markAt + kMarkLength; i < slice_.size() && origin_[i].to == origin_[i].from + 1; ++i)
      p.reach.push_back(best[i] > i ? origin_[best[i] - 1].to : origin_[i].from);
    return p;
  }

  // The pieces beside the start of spans_[k].
  Pieces& piecesBefore(std::size_t k) {
    const SecretSpan c = spans_[k];
    Pieces& p = before_[c.to];
    if (coversBefore(p, c.from) && sameOthers(k, p)) return p;
    const std::size_t ahead = aheadFor(p, p.first - std::min(p.first, c.from));
    const Slice sl = slice(k, ahead, 0);
    std::vector<uint32_t>& best = best_;
    for (std::size_t j = 0; j < matchers_.size(); ++j) {
      matchers_[j]->piecesBefore(slice_, sl.marks, j == 0 ? best : ends_);
      for (std::size_t i = 0; j > 0 && i < best.size(); ++i) best[i] = std::min(best[i], ends_[i]);
    }
    p = {sl.from, sl.to, sl.others, c.from, {}, ahead};
    p.reach.reserve(sl.markAt);
    for (std::size_t i = sl.markAt; i > 0 && origin_[i - 1].to == origin_[i - 1].from + 1; --i)
      p.reach.push_back(best[i] < i ? origin_[best[i]].from : origin_[i - 1].to);
    return p;
  }

  // Where the widest end of a secret that begins right after spans_[k] ends (its end if none).
  uint32_t pieceAfter(std::size_t k) {
    const Pieces& p = piecesAfter(k);
    const std::size_t at = spans_[k].to - p.first;
    return at < p.reach.size() ? p.reach[at] : spans_[k].to;
  }

  // Where the widest beginning of a secret that ends right before spans_[k] begins (its start if none).
  uint32_t pieceBefore(std::size_t k) {
    const Pieces& p = piecesBefore(k);
    const std::size_t at = p.first - spans_[k].from;
    return at < p.reach.size() ? p.reach[at] : spans_[k].from;
  }

  // Whether an escape may begin before `at` and end past it: a look cut
  // there may have lost a reading that takes it whole.
  bool escapeAcross(uint32_t at) const {
    const std::size_t from = at - std::min<std::size_t>(at, kLongestEscape - 1);
    return at < text_.size() && text_.substr(from, at - from).find_first_of("%\\") != std::string_view::npos;
  }

  // The text around the span c (which holds it now) as it reads with its marks,
  // as far either way as anything touching c may reach; what is found there goes under marks.
  // (last: the span looked beside before, not looked beside twice.)
  void lookBeside(const Change& change, SecretSpan& last, std::vector<Change>& changed) {
    SecretSpan c = change.now;
    const auto it = std::lower_bound(spans_.begin(), spans_.end(), c.from,
                                     [](const SecretSpan& x, uint32_t v) { return x.to <= v; });
    if (it == spans_.end() || it->from > c.from) return;
    if (it->from == last.from && it->to == last.to) return;
    last = *it;
    const auto k = static_cast<std::size_t>(it - spans_.begin());
    const bool same = it->from == c.from && it->to == c.to;
    // A span that only grew one way, where no secret holds a whole mark: only
    // what begins (ends) in its mark, and the piece beside its new end, are new.
    const bool onward = same && !holdsMark_ && change.fromOne && change.was.from == c.from && change.was.to < c.to;
    const bool backward = same && !holdsMark_ && change.fromOne && change.was.to == c.to && change.was.from > c.from;
    if ((onward && eatOnward(k)) || (backward && eatBackward(k))) return;
    c = spans_[k];
    last = c;
    if (onward) {
      // The piece beside its end as the text reads now, with what is found in the mark.
      const uint32_t piece = pieceAfter(k);
      // Read as far as something begun in the mark goes: a little, mostly.
      for (std::size_t ahead = kFirstLook;; ahead *= 2) {
        const Slice sl = slice(k, 0, std::min(ahead, reach_));
        bool more = false;
        for (const auto& m : matchers_) more = m->findFromMark(slice_, sl.marks, sl.markAt, sl.endIsCut, found_) || more;
        more = more || escapeAcross(sl.to);
        if (!more || ahead >= reach_ || sl.to == text_.size()) break;
        found_.clear();
      }
      addFound(changed);
      if (piece > c.to) add({c.from, piece}, changed);
      return;
    }
    if (backward) {
      const uint32_t piece = pieceBefore(k);
      for (std::size_t back = kFirstLook;; back *= 2) {
        const Slice sl = slice(k, std::min(back, reach_), 0);
        bool more = false;
        for (const auto& m : matchers_) more = m->findUpToMark(slice_, sl.marks, sl.markAt, sl.startIsCut, found_) || more;
        more = more || escapeAcross(sl.from);
        if (!more || back >= reach_ || sl.from == 0) break;
        found_.clear();
      }
      addFound(changed);
      if (piece < c.from) add({piece, c.to}, changed);
      return;
    }
    const Slice sl = slice(k, reach_, reach_);
    // Only as far either way as what the mark may make with the text beside
    // it reaches, as that text reads; a mark within reach reaches on past it.
    auto lo = readingReachBefore(slice_, sl.markAt, longestForm_, reach_);
    auto hi = readingReachAfter(slice_, sl.markAt + kMarkLength, longestForm_, reach_);
    std::vector<uint32_t>& marks = nearMarks_;
    marks.clear();
    const auto own = std::find(sl.marks.begin(), sl.marks.end(), sl.markAt);
    for (auto m = own; m != sl.marks.begin() && *std::prev(m) + kMarkLength > lo;) {
      --m;
      lo = std::min(lo, readingReachBefore(slice_, *m, longestForm_, reach_));
    }
    for (auto m = std::next(own); m != sl.marks.end() && *m < hi; ++m)
      hi = std::max(hi, readingReachAfter(slice_, *m + kMarkLength, longestForm_, reach_));
    for (const uint32_t m : sl.marks) {
      if (m >= lo && m + kMarkLength <= hi) marks.push_back(m - lo);
    }
    const std::string_view near = std::string_view(slice_).substr(lo, hi - lo);
    const bool startIsCut = sl.startIsCut && lo == 0, endIsCut = sl.endIsCut && hi == slice_.size();
    for (const auto& m : matchers_) m->find(near, marks, startIsCut, endIsCut, found_);
    for (SecretSpan& f : found_) {
      f.from += lo;
      f.to += lo;
    }
    addFound(changed);
  }

  // Whether each byte before `to` from `known` on is the one `shift` bytes
  // before it (known: how far that holds, moved on as far as it is seen to).
  bool repeats(uint32_t shift, uint32_t& known, uint32_t to) const {
    while (known < to && text_[known] == text_[known - shift]) ++known;
    return known >= to;
  }
  // The same back: each byte from `from` on before `known`, and the one `shift` bytes after it.
  bool repeatsBack(uint32_t shift, uint32_t& known, uint32_t from) const {
    while (known > from && text_[known - 1] == text_[known - 1 + shift]) --known;
    return known <= from;
  }

  // A span that only grew onward and eats the text after it a little at a
  // time, each bite what its mark and the text make (or the piece beside its
  // end): bitten here, one after another, as long as each needs no more than
  // the text read as it stands. False: the span as it is now is to be looked
  // beside as usual.
  bool eatOnward(std::size_t k) {
    // Only this span changes while it eats: its neighbour stays, and the
    // pieces found for it hold as long as they reach.
    const uint32_t bound = k + 1 < spans_.size() ? spans_[k + 1].from : static_cast<uint32_t>(text_.size());
    const Pieces* pieces = nullptr;
    // A bite hangs on no more than a reach of the text after the span's end:
    // where the text goes on repeating itself a bite further each time, far
    // from the neighbour, the same bite again.
    uint32_t seenBite = 0, next = 0, repeatsTo = 0;  // next: where the same bite comes again
    for (uint32_t end = spans_[k].to;;) {
      uint32_t to = end;
      const bool far = end + reach_ + kLongestEscape < bound;
      if (far && seenBite > 0 && end == next && repeats(seenBite, repeatsTo, end + reach_)) {
        to = next = end + seenBite;
      } else {
        for (const auto& m : matchers_) {
          const uint32_t e = m->eatenAfterMark(text_, end, bound);
          if (e == SecretMatcher::kUndecided) return false;
          to = std::max(to, e);
        }
        seenBite = far ? to - end : 0;
        next = repeatsTo = end + seenBite;
      }
      if (pieces == nullptr || !coversAfter(*pieces, end)) pieces = &piecesAfter(k);
      const std::size_t at = end - pieces->first;
      if (at < pieces->reach.size()) to = std::max(to, pieces->reach[at]);
      if (to == end) return true;
      if (to + kLongestEscape >= bound) return false;
      spans_[k].to = end = to;
    }
  }

  // The same for a span that only grew backward.
  bool eatBackward(std::size_t k) {
    const uint32_t bound = k > 0 ? spans_[k - 1].to : 0;
    const Pieces* pieces = nullptr;
    uint32_t seenBite = 0, next = 0, repeatsFrom = 0;
    for (uint32_t start = spans_[k].from;;) {
      uint32_t from = start;
      const bool far = start >= bound + reach_ + kLongestEscape + 1;
      if (far && seenBite > 0 && start == next && repeatsBack(seenBite, repeatsFrom, start - reach_)) {
        from = next = start - seenBite;
      } else {
        for (const auto& m : matchers_) {
          const uint32_t b = m->eatenBeforeMark(text_, start, bound);
          if (b == SecretMatcher::kUndecided) return false;
          from = std::min(from, b);
        }
        seenBite = far ? start - from : 0;
        next = repeatsFrom = start - seenBite;
      }
      if (pieces == nullptr || !coversBefore(*pieces, start)) pieces = &piecesBefore(k);
      const std::size_t at = pieces->first - start;
      if (at < pieces->reach.size()) from = std::min(from, pieces->reach[at]);
      if (from == start) return true;
      if (from < bound + kLongestEscape + 1) return false;
      spans_[k].from = start = from;
    }
  }

  // How far ahead of a span eating its neighbour the pieces beside it are found at once, in reaches.
  static constexpr std::size_t kAhead = 8;
  // How far past a mark the text is read first for what begins in it.
  static constexpr std::size_t kFirstLook = 32;

  std::span<const std::shared_ptr<const SecretMatcher>> matchers_;
  std::string_view text_;
  bool endIsCut_;
  std::size_t reach_ = 0;
  std::size_t longestForm_ = 0;
  bool holdsMark_ = false;
  std::vector<SecretSpan> spans_;
  std::vector<SecretSpan> parts_;
  std::vector<bool> markParts_;
  std::string slice_;
  std::vector<Origin> origin_;
  std::vector<SecretSpan> found_;
  std::vector<uint32_t> nearMarks_;
  std::vector<uint32_t> best_, ends_;  // the pieces at each place of slice_
  std::unordered_map<uint32_t, Pieces> after_;   // by the start of the span
  std::unordered_map<uint32_t, Pieces> before_;  // by its end
};

// Where a cut at `end` would split a character, an escape as a decoder reads
// the text from its start, or a mark, the cut goes back to its start.
std::size_t wholeCut(std::string_view text, std::size_t end) {
  const auto continues = [&text](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
  // Whole characters: back to the first byte of the one cut (of no more than
  // four bytes; a longer run of continuation bytes is no character to keep whole).
  std::size_t lead = end;
  while (lead > 0 && end - lead < 3 && continues(lead)) --lead;
  if (!continues(lead)) end = lead;
  for (std::size_t at = 0; at < end;) {
    const std::size_t length = escapeAt(text, at).length;
    if (at + length > end) {
      end = at;
      break;
    }
    at += std::max<std::size_t>(length, 1);
  }
  for (const uint32_t m : markStarts(text.substr(0, std::min(text.size(), end + kMarkLength)))) {
    if (m < end && end < m + kMarkLength) end = m;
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
  // A secret written across the cut begins before it: what lies past the cut
  // is part of one form, read no further than a reading of the text may hold one.
  std::size_t formBytes = 0;
  for (const auto& m : matchers_) formBytes = std::max(formBytes, m->longestFormBytes());
  const std::string_view read =
      text.substr(0, readingReachAfter(text, static_cast<uint32_t>(keep), formBytes, longestForm()));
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
