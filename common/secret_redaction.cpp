#include "common/secret_redaction.h"

#include <algorithm>
#include <initializer_list>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <vector>

#include "common/escaped_views.h"
#include "common/secret_automaton.h"
#include "common/secret_text.h"

namespace twk {
namespace {

using State = SecretAutomaton::State;
constexpr State kStart = SecretAutomaton::kStart;
constexpr auto kMarkBytes = static_cast<uint32_t>(kRedactedMark.size());

// A piece of a secret this long beside a mark goes under it.
constexpr uint32_t kBesideMarkBytes = 8;

// Bytes [from, to) of a text.
struct Span {
  uint32_t from = 0;
  uint32_t to = 0;
};

std::vector<uint32_t> markStarts(std::string_view text) {
  std::vector<uint32_t> starts;  // marks cannot overlap: "[" and "]" differ
  for (std::size_t at = text.find(kRedactedMark); at != std::string_view::npos;
       at = text.find(kRedactedMark, at + kMarkBytes))
    starts.push_back(static_cast<uint32_t>(at));
  return starts;
}

// The start of the mark that holds byte x, if one does (marks: their starts, ascending).
std::optional<uint32_t> markHolding(const std::vector<uint32_t>& marks, uint32_t x) {
  auto it = std::upper_bound(marks.begin(), marks.end(), x);
  if (it == marks.begin()) return std::nullopt;
  --it;
  if (x < *it + kMarkBytes) return *it;
  return std::nullopt;
}

bool insideOneMark(const std::vector<uint32_t>& marks, Span s) {
  const auto m = markHolding(marks, s.from);
  return m && s.to <= *m + kMarkBytes;
}

// Spans that come in the order of their ends, joined where they overlap.
void addJoined(std::vector<Span>& spans, Span s) {
  while (!spans.empty() && s.from < spans.back().to) {
    s.from = std::min(s.from, spans.back().from);
    s.to = std::max(s.to, spans.back().to);
    spans.pop_back();
  }
  spans.push_back(s);
}

// One view's escapes of several bytes, ascending.
using Escapes = std::vector<Span>;

// The escape of some view that holds x strictly inside, if one does.
std::optional<Span> escapeAround(const std::vector<Escapes>& views, uint32_t x) {
  for (const Escapes& escapes : views) {
    auto it = std::upper_bound(escapes.begin(), escapes.end(), x, [](uint32_t v, const Span& e) { return v < e.from; });
    if (it == escapes.begin()) continue;
    --it;
    if (it->from < x && x < it->to) return *it;
  }
  return std::nullopt;
}

// Every occurrence of a secret in the text, in every view, and the marks they
// touch, as disjoint spans; and each view's escapes.
struct Occurrences {
  std::vector<Span> spans;
  std::vector<Escapes> escapes;
  // A span begins or ends inside an escape of some view: the text beside its
  // mark may read otherwise than it did.
  bool cutsEscape = false;
  // The rests of escapes that a longer reading of a secret took and the one
  // as written left (endsInsideTail below): unless they begin another form,
  // they go under the mark before them.
  std::vector<Span> tails;
};

// The text as written, read as a view of itself.
struct TextBytes {
  std::string_view text;
  std::size_t size() const { return text.size(); }
  ViewByte operator[](std::size_t k) const {
    return {static_cast<unsigned char>(text[k]), static_cast<uint32_t>(k), static_cast<uint32_t>(k + 1)};
  }
};

// A piece of a secret of kBesideMarkBytes or more right before a mark already
// in the text, or right after one, as a view reads it: its beginning before
// the mark or its end after it (not the whole secret: that one is an
// occurrence of its own), the mark and the piece as one span. A text scrubbed
// of one secret that overlapped another leaves such a piece.
// The automaton's state before a byte hangs only on the bytes just before it,
// as many as its longest string: each mark is looked beside from that far.
template <class Bytes>
void piecesBesideMarks(const Bytes& bytes, const std::vector<uint32_t>& marks, const SecretAutomaton& a,
                       const SecretAutomaton& reversed, std::vector<Span>& found) {
  // The first byte for which below is false: it holds for a prefix of the bytes.
  const auto firstNotBelow = [&bytes](auto below) {
    std::size_t lo = 0, hi = bytes.size();
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      if (below(bytes[mid])) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  // The first byte whose start (end) is x or more; both ascend.
  const auto firstFrom = [&](uint32_t x) { return firstNotBelow([x](const auto& b) { return b.from < x; }); };
  const auto firstTo = [&](uint32_t x) { return firstNotBelow([x](const auto& b) { return b.to < x; }); };
  State s = kStart;
  std::size_t read = 0;  // s stands after bytes[0, read)
  for (const uint32_t mark : marks) {
    for (std::size_t k = firstFrom(mark); k < bytes.size() && bytes[k].from == mark; ++k) {
      if (k == 0) continue;
      if (k - read > a.longestString()) {
        s = kStart;
        read = k - a.longestString();
      }
      for (; read < k; ++read) s = a.next(s, bytes[read].c);
      if (const uint32_t d = a.depth(s); d >= kBesideMarkBytes && a.longestEnding(s) != d)
        found.push_back({bytes[k - d].from, mark + kMarkBytes});
    }
  }
  s = kStart;
  std::size_t unread = bytes.size();  // s stands after bytes[unread, size) read back to front
  for (auto m = marks.rbegin(); m != marks.rend(); ++m) {
    const uint32_t end = *m + kMarkBytes;
    const std::size_t first = firstTo(end);
    std::size_t last = first;
    while (last < bytes.size() && bytes[last].to == end) ++last;
    for (std::size_t k = last; k-- > first;) {
      if (k + 1 >= bytes.size()) continue;
      if (unread - (k + 1) > reversed.longestString()) {
        s = kStart;
        unread = k + 1 + reversed.longestString();
      }
      while (unread > k + 1) s = reversed.next(s, bytes[--unread].c);
      if (const uint32_t d = reversed.depth(s); d >= kBesideMarkBytes && reversed.longestEnding(s) != d)
        found.push_back({*m, bytes[k + d].to});
    }
  }
}

// reversed(): the automaton of the secrets back to front, asked for only where the text holds a mark.
template <class Reversed>
Occurrences findOccurrences(std::string_view text, const SecretAutomaton& a, const Reversed& reversed) {
  Occurrences out;
  const std::vector<uint32_t> marks = markStarts(text);
  std::vector<Span> found;
  std::vector<Span> rawSpans;     // the occurrences as written, joined
  std::vector<ViewByte> viewed;  // the bytes as one view read them, where marks are to be looked beside
  // An occurrence that a view reads to the end of an escape, where the text as
  // written holds one from the same place that ends inside that escape, after
  // its introducer ("...%" of one, "%25" of the next form): the shorter one is
  // taken, and the rest of the escape is read again after its mark, where it
  // may begin another form ("\\u0072..." after a secret ending in "\\").
  const auto endsInsideTail = [&rawSpans, &out](Span sp, uint32_t tailFrom) {
    auto it = std::upper_bound(rawSpans.begin(), rawSpans.end(), sp.from, [](uint32_t v, const Span& r) { return v < r.from; });
    if (it == rawSpans.begin()) return false;
    --it;
    if (!(it->from <= sp.from && tailFrom < it->to && it->to < sp.to)) return false;
    out.tails.push_back({it->to, sp.to});
    return true;
  };
  {
    std::vector<Span> spans;
    State s = kStart;
    // A state that a byte leads back to is met again in a run of that byte.
    State loopState = kStart;
    int loopByte = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (s != loopState || c != loopByte) {
        const State t = a.next(s, c);
        if (t == s) {
          loopState = s;
          loopByte = c;
        }
        s = t;
      }
      if (const uint32_t n = a.longestEnding(s)) {
        const Span sp{static_cast<uint32_t>(i + 1 - n), static_cast<uint32_t>(i + 1)};
        if (!insideOneMark(marks, sp)) addJoined(spans, sp);
      }
    }
    found = spans;
    rawSpans = std::move(spans);
    if (!marks.empty()) piecesBesideMarks(TextBytes{text}, marks, a, reversed(), found);
  }
  std::vector<ViewByte> bytes;
  std::vector<uint32_t> starts;  // of each decoded byte
  starts.reserve(text.size());
  for (const EscapedView v : viewsThatDecode(text)) {
    ViewDecoder decoder(v);
    std::vector<Span> spans;
    Escapes escapes;
    starts.clear();
    viewed.clear();
    State s = kStart;
    const auto absorbOne = [&](const ViewByte& b) {
      starts.push_back(b.from);
      if (!marks.empty()) viewed.push_back(b);
      if (b.to - b.from > 1 && (escapes.empty() || escapes.back().from != b.from)) escapes.push_back({b.from, b.to});
      s = a.next(s, b.c);
      if (const uint32_t n = a.longestEnding(s)) {
        const Span sp{starts[starts.size() - n], b.to};
        if (!insideOneMark(marks, sp) && !(b.to - b.from > 1 && endsInsideTail(sp, b.from))) addJoined(spans, sp);
      }
    };
    const auto absorb = [&] {
      for (const ViewByte& b : bytes) absorbOne(b);
      bytes.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Most bytes stand for themselves: read without the decoder's buffer.
      if (const int c = decoder.plain(static_cast<unsigned char>(text[i])); c >= 0) {
        absorbOne({static_cast<unsigned char>(c), static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1)});
        continue;
      }
      decoder.take(text, i, bytes);
      absorb();
    }
    decoder.finish(text, bytes);
    absorb();
    found.insert(found.end(), spans.begin(), spans.end());
    out.escapes.push_back(std::move(escapes));
    if (!marks.empty()) piecesBesideMarks(viewed, marks, a, reversed(), found);
  }
  std::sort(found.begin(), found.end(), [](const Span& x, const Span& y) { return x.from < y.from; });

  // Overlapping spans go together, and so does a mark that one of them overlaps.
  Span cluster;
  bool open = false, holdsSecret = false;
  const auto close = [&] {
    if (open && holdsSecret) out.spans.push_back(cluster);
    open = false;
  };
  for (std::size_t m = 0, f = 0; m < marks.size() || f < found.size();) {
    const bool isMark = f == found.size() || (m < marks.size() && marks[m] <= found[f].from);
    const Span item = isMark ? Span{marks[m], marks[m] + kMarkBytes} : found[f];
    if (open && item.from < cluster.to) {
      cluster.to = std::max(cluster.to, item.to);
      holdsSecret = holdsSecret || !isMark;
    } else {
      close();
      cluster = item;
      open = true;
      holdsSecret = !isMark;
    }
    if (isMark) ++m;
    else ++f;
  }
  close();
  out.cutsEscape = std::any_of(out.spans.begin(), out.spans.end(), [&](const Span& sp) {
    return escapeAround(out.escapes, sp.from) || escapeAround(out.escapes, sp.to);
  });
  return out;
}

// The text up to `end` with every span that begins before it under one mark.
std::string withMarks(std::string_view text, const std::vector<Span>& spans, std::size_t end) {
  std::string out;
  out.reserve(end);
  std::size_t at = 0;
  for (const Span& s : spans) {
    if (s.from >= end) break;
    out.append(text.substr(at, s.from - at));
    out += kRedactedMark;
    at = s.to;
  }
  if (at < end) out.append(text.substr(at, end - at));
  return out;
}

// The text with every span under one mark, and where each mark went.
struct MarkedText {
  std::string text;
  std::vector<uint32_t> markAt;  // in text, one for each span
  std::vector<Span> spans;

  // Where a byte boundary of the text went; one inside a span goes inside its mark.
  uint32_t toMarked(uint32_t x) const {
    const auto it = std::upper_bound(spans.begin(), spans.end(), x, [](uint32_t v, const Span& s) { return v < s.from; });
    if (it == spans.begin()) return x;
    const std::size_t k = static_cast<std::size_t>(it - spans.begin()) - 1;
    if (x < spans[k].to) return x == spans[k].from ? markAt[k] : markAt[k] + 1;
    return markAt[k] + kMarkBytes + (x - spans[k].to);
  }
  // Rests of escapes as bytes of the marked text (each follows a span's end).
  std::vector<Span> tailsMarked(const std::vector<Span>& tails) const {
    std::vector<Span> out;
    for (const Span& t : tails) out.push_back({toMarked(t.from), toMarked(t.to)});
    return out;
  }
  // The byte boundary of the text a boundary of the marked text stands for; one inside a mark stands for its span's end.
  uint32_t toText(uint32_t m) const {
    const auto it = std::upper_bound(markAt.begin(), markAt.end(), m);
    if (it == markAt.begin()) return m;
    const std::size_t k = static_cast<std::size_t>(it - markAt.begin()) - 1;
    if (m == markAt[k]) return spans[k].from;
    if (m < markAt[k] + kMarkBytes) return spans[k].to;
    return spans[k].to + (m - markAt[k] - kMarkBytes);
  }
};

MarkedText withMarksMapped(std::string_view text, const std::vector<Span>& spans) {
  MarkedText out;
  out.spans = spans;
  out.text.reserve(text.size());
  std::size_t at = 0;
  for (const Span& s : spans) {
    out.text.append(text.substr(at, s.from - at));
    out.markAt.push_back(static_cast<uint32_t>(out.text.size()));
    out.text += kRedactedMark;
    at = s.to;
  }
  out.text.append(text.substr(at));
  return out;
}

// After the marks are in, a mark and the text beside it may write a secret
// ("[redacted]A" for the secret "dacted]A"), and so may an escape that a mark
// cut in two: the text is read again, left to
// right, by every view at once; an occurrence found goes under the mark it
// touches, and reading goes on from that mark. What is read stays as it was
// read, so each view goes back to where the mark begins without reading
// anything twice but the few bytes of a cut escape: linear in the text.
class MarkClosure {
 public:
  // tails: rests of escapes (Occurrences::tails), as bytes of this text.
  MarkClosure(const SecretAutomaton& a, std::string_view text, std::vector<Span> tails = {})
      : a_(a), text_(text), textMarks_(markStarts(text)), tails_(std::move(tails)) {
    std::sort(tails_.begin(), tails_.end(), [](const Span& x, const Span& y) { return x.to < y.to; });
    runs_.emplace_back();
    for (const EscapedView v : viewsThatDecode(text)) runs_.emplace_back().decoder.emplace(v);
    out_.reserve(text.size());
    from_.reserve(text.size());
    to_.reserve(text.size());
    for (Run& r : runs_) {
      r.from.reserve(text.size());
      r.to.reserve(text.size());
      r.after.reserve(text.size());
    }
  }

  // The text scrubbed; for each of its bytes, the bytes of the text read it stands for.
  struct Result {
    std::string text;
    std::vector<uint32_t> from, to;
  };

  Result result() {
    std::size_t at = 0, nextMark = 0, until = 0;
    bool finished = false;
    std::optional<Span> pending;
    // Every step shortens what is left or joins two marks; the bound only guards that reasoning.
    const std::size_t bound = 64 * (text_.size() + 16);
    for (std::size_t steps = 0;; ++steps) {
      if (steps > bound) {
        const auto n = static_cast<uint32_t>(text_.size());
        return {std::string(kRedactedMark), std::vector<uint32_t>(kMarkBytes, 0), std::vector<uint32_t>(kMarkBytes, n)};
      }
      std::optional<Span> found;
      bool exhausted = false;
      if (!again_.empty()) {
        Unit u = again_.back();
        again_.pop_back();
        if (!pending) u = lengthenMarkBack(u);
        found = take(u);
        noteRestOfEscape(u);
      } else if (at < text_.size()) {
        if (!pending) {
          at = readPlain(lengthenMark(at, nextMark), nextMark);
          if (at == text_.size()) continue;
        }
        Unit u{false, static_cast<unsigned char>(text_[at]), static_cast<uint32_t>(at), static_cast<uint32_t>(at + 1)};
        if (nextMark < textMarks_.size() && textMarks_[nextMark] == at) {
          u.mark = true;
          at += kMarkBytes;
          u.to = static_cast<uint32_t>(at);
          ++nextMark;
        } else {
          ++at;
        }
        if (!pending) u = lengthenMarkBack(u);
        found = take(u);
        noteRestOfEscape(u);
      } else if (!finished) {
        finished = true;
        for (Run& r : runs_) {
          if (!r.decoder) continue;
          bytes_.clear();
          r.decoder->finish(out_, bytes_);
          found = joined(found, absorb(r));
        }
      } else {
        exhausted = true;
      }
      if (!rests_.empty()) found = joined(found, restsSeen({found, pending}, exhausted));
      // An occurrence waits while the views read a little further: another
      // view may read one that overlaps it (the rest of an escape it cut), and
      // both go under one mark.
      if (found) {
        pending = joined(pending, found);
        until = std::max<std::size_t>(until, pending->to + kLookahead);
      }
      if (pending && (exhausted || out_.size() >= until || settled(*pending))) {
        replace(*pending);
        pending.reset();
        until = 0;
        finished = false;
        continue;
      }
      if (exhausted) break;
    }
    return {std::move(out_), std::move(from_), std::move(to_)};
  }

 private:
  // A byte or a mark to be read, and the bytes of the text it stands for.
  struct Unit {
    bool mark = false;
    unsigned char byte = 0;
    uint32_t from = 0, to = 0;
  };
  // What the automaton does over a mark from one state: its state after the
  // mark, and the first occurrence that ends inside the mark and begins before it.
  struct OverMark {
    State after = kStart;
    int matchAt = -1;
    uint32_t matchBytes = 0;
  };
  // One view of the text read so far: each decoded byte's bytes of the text and the state after it.
  struct Run {
    std::optional<ViewDecoder> decoder;  // none: the text as written
    std::vector<uint32_t> from, to;
    std::vector<State> after;
    State state = kStart;
    std::unordered_map<State, OverMark> overMark;
  };

  // The bytes of the longest escape of any view ("\uD83D\uDE00").
  static constexpr std::size_t kLookahead = 12;

  // Whether no view can still read an occurrence that overlaps p: none is in
  // an escape, and what each has read of a secret begins after p.
  bool settled(Span p) const {
    for (const Run& r : runs_) {
      if (r.decoder && !r.decoder->idle()) return false;
      const uint32_t d = a_.depth(r.state);
      if (d > 0 && r.from[r.from.size() - d] < p.to) return false;
    }
    return true;
  }

  // Two occurrences that overlap as one; of two apart, the first (the other is read again after it).
  static std::optional<Span> joined(std::optional<Span> a, std::optional<Span> b) {
    if (!a) return b;
    if (!b) return a;
    if (b->from < a->to && a->from < b->to) return Span{std::min(a->from, b->from), std::max(a->to, b->to)};
    return b->from < a->from ? b : a;
  }

  std::optional<Span> absorbOne(Run& r, const ViewByte& b) {
    r.from.push_back(b.from);
    r.to.push_back(b.to);
    r.state = a_.next(r.state, b.c);
    r.after.push_back(r.state);
    if (const uint32_t n = a_.longestEnding(r.state)) {
      const Span s{r.from[r.from.size() - n], b.to};
      if (!insideOneMark(marks_, s)) return s;
    }
    return std::nullopt;
  }

  std::optional<Span> absorb(Run& r) {
    std::optional<Span> found;
    for (const ViewByte& b : bytes_) found = joined(found, absorbOne(r, b));
    return found;
  }

  std::optional<Span> feed(Run& r, uint32_t at) {
    const auto c = static_cast<unsigned char>(out_[at]);
    // A byte that stands for itself skips the decoder's buffer.
    if (const int p = r.decoder ? r.decoder->plain(c) : c; p >= 0)
      return absorbOne(r, {static_cast<unsigned char>(p), at, at + 1});
    bytes_.clear();
    if (r.decoder) r.decoder->take(out_, at, bytes_);
    else bytes_.push_back({static_cast<unsigned char>(out_[at]), at, at + 1});
    return absorb(r);
  }

  const OverMark& overMark(Run& r) {
    const auto it = r.overMark.find(r.state);
    if (it != r.overMark.end()) return it->second;
    OverMark m;
    State s = r.state;
    for (uint32_t j = 0; j < kMarkBytes; ++j) {
      s = a_.next(s, static_cast<unsigned char>(kRedactedMark[j]));
      if (const uint32_t n = a_.longestEnding(s); n > j + 1 && m.matchAt < 0) {
        m.matchAt = static_cast<int>(j);
        m.matchBytes = n;
      }
    }
    m.after = s;
    return r.overMark.emplace(r.state, m).first->second;
  }

  std::optional<Span> takeMark(const Unit& u) {
    const auto at = static_cast<uint32_t>(out_.size());
    out_ += kRedactedMark;
    from_.insert(from_.end(), kMarkBytes, u.from);
    to_.insert(to_.end(), kMarkBytes, u.to);
    marks_.push_back(at);
    std::optional<Span> found;
    for (Run& r : runs_) {
      if (r.decoder && !r.decoder->idle()) {
        // An escape waits: the mark's first byte ends it, byte by byte.
        for (uint32_t x = at; x < at + kMarkBytes; ++x) found = joined(found, feed(r, x));
        continue;
      }
      // A mark holds no escape: every view reads it as written, the same way from the same state.
      // (Only the state after the whole mark is kept: no reading goes back into a mark.)
      const OverMark m = overMark(r);
      for (uint32_t j = 0; j < kMarkBytes; ++j) {
        r.from.push_back(at + j);
        r.to.push_back(at + j + 1);
        r.after.push_back(m.after);
      }
      r.state = m.after;
      if (m.matchAt >= 0) {
        const auto end = static_cast<uint32_t>(m.matchAt) + 1;
        found = joined(found, Span{r.from[r.from.size() - kMarkBytes + end - m.matchBytes], at + end});
      }
    }
    return found;
  }

  // Right after a mark, with nothing waiting and the text as written its only
  // view: while the next byte ends a secret that begins in the mark, and the
  // byte after it begins none, the mark only grows by that byte (reading it,
  // settling on the byte after and going back to the mark's end leaves all
  // else as it was). Done here in place, a mark that eats a long run of text
  // byte by byte costs two steps of the automaton a byte. The text from `at`
  // on is read next (nextMark: its first mark); gives where to read on.
  std::size_t lengthenMark(std::size_t at, std::size_t nextMark) {
    if (runs_.size() != 1 || runs_[0].decoder || !again_.empty() || !rests_.empty() || !tails_.empty() ||
        marks_.empty() || marks_.back() + kMarkBytes != out_.size())
      return at;
    const std::size_t end = nextMark < textMarks_.size() ? textMarks_[nextMark] : text_.size();
    const State afterMark = runs_[0].state;
    std::size_t x = at;
    while (x + 1 < end) {
      const State s = a_.next(afterMark, static_cast<unsigned char>(text_[x]));
      if (const uint32_t n = a_.longestEnding(s); n < 2 || n > kMarkBytes + 1) break;
      if (a_.depth(a_.next(s, static_cast<unsigned char>(text_[x + 1]))) != 0) break;
      ++x;
    }
    if (x != at) std::fill(to_.end() - kMarkBytes, to_.end(), static_cast<uint32_t>(x));
    return x;
  }

  // Bytes that end no secret, in a text whose only view is the text as
  // written, with nothing waiting: each read as take() would, without a turn
  // of its own. Gives where to read on (a mark, a byte that ends a secret, or
  // the text's end).
  std::size_t readPlain(std::size_t at, std::size_t nextMark) {
    if (runs_.size() != 1 || runs_[0].decoder || !again_.empty() || !rests_.empty() || !tails_.empty()) return at;
    Run& r = runs_[0];
    const std::size_t end = nextMark < textMarks_.size() ? textMarks_[nextMark] : text_.size();
    State s = r.state;
    std::size_t x = at;
    // A state that a byte leads back to is met again in a run of that byte.
    State loopState = kStart;
    int loopByte = -1;
    for (; x < end; ++x) {
      const auto c = static_cast<unsigned char>(text_[x]);
      const State t = s == loopState && c == loopByte ? s : a_.next(s, c);
      if (t == s) {
        loopState = s;
        loopByte = c;
      }
      if (a_.longestEnding(t) != 0) break;
      r.after.push_back(t);
      s = t;
    }
    r.state = s;
    // Each byte stands for itself, in the text and in out_.
    const std::size_t pos = out_.size(), n = x - at;
    out_.append(text_.substr(at, n));
    const auto count = [n](std::vector<uint32_t>& v, std::size_t first) {
      const std::size_t old = v.size();
      v.resize(old + n);
      std::iota(v.begin() + static_cast<std::ptrdiff_t>(old), v.end(), static_cast<uint32_t>(first));
    };
    count(from_, at);
    count(to_, at + 1);
    count(r.from, pos);
    count(r.to, pos + 1);
    return x;
  }

  // The same before a mark about to be read: while the text before it and
  // the mark's first bytes end a secret that begins before the mark and no
  // secret is begun after the whole mark, the mark takes that text in and is
  // read again from before it (as the occurrence found, at once settled,
  // would have it). Gives the mark as it is to be read.
  Unit lengthenMarkBack(Unit u) {
    if (!u.mark || runs_.size() != 1 || runs_[0].decoder || !rests_.empty() || !tails_.empty()) return u;
    Run& r = runs_[0];
    for (;;) {
      const OverMark& m = overMark(r);
      if (m.matchAt < 0 || a_.depth(m.after) != 0) return u;
      const std::size_t start = out_.size() + static_cast<uint32_t>(m.matchAt) + 1 - m.matchBytes;
      if (!marks_.empty() && marks_.back() + kMarkBytes > start) return u;
      u.from = from_[start];
      out_.resize(start);
      from_.resize(start);
      to_.resize(start);
      r.from.resize(start);
      r.to.resize(start);
      r.after.resize(start);
      r.state = start ? r.after[start - 1] : kStart;
    }
  }

  // Once the rest of an escape was read, still plain and right after the mark
  // of the secret before it, it waits to be seen not to begin another form.
  void noteRestOfEscape(const Unit& u) {
    while (nextTail_ < tails_.size() && tails_[nextTail_].to < u.to) ++nextTail_;
    if (u.mark || nextTail_ == tails_.size() || tails_[nextTail_].to != u.to) return;
    const Span t = tails_[nextTail_];
    const std::size_t n = t.to - t.from;
    if (out_.size() < n + kMarkBytes) return;
    const std::size_t first = out_.size() - n;
    if (from_[first] != t.from || to_[first - 1] != t.from) return;
    if (const auto mark = markHolding(marks_, static_cast<uint32_t>(first - 1)))
      rests_.push_back({*mark, static_cast<uint32_t>(first), static_cast<uint32_t>(out_.size())});
  }

  // A rest that no view reads as the beginning of something: the mark before
  // it and the rest as one occurrence. A rest some view is still reading from
  // waits, until the text ends.
  struct Rest;
  static bool inRest(uint32_t at, const Rest& r) { return at >= r.first && at < r.end; }

  std::optional<Span> restsSeen(std::initializer_list<std::optional<Span>> occurrences, bool exhausted) {
    std::optional<Span> found;
    for (auto it = rests_.begin(); it != rests_.end();) {
      bool begins = false;  // an occurrence read begins in the rest: it goes under its own mark
      for (const auto& o : occurrences) {
        if (o && o->from >= it->first && o->from < it->end) begins = true;
      }
      if (begins) {
        it = rests_.erase(it);
        continue;
      }
      bool open = false;
      for (const Run& r : runs_) {
        if (r.decoder && !r.decoder->idle() && inRest(r.decoder->waitingFrom(), *it)) open = true;
        const uint32_t d = a_.depth(r.state);
        if (d > 0 && inRest(r.from[r.from.size() - d], *it)) open = true;
      }
      if (open && !exhausted) {
        ++it;
        continue;
      }
      found = joined(found, Span{it->mark, it->end});
      it = rests_.erase(it);
    }
    return found;
  }

  std::optional<Span> take(Unit u) {
    if (u.mark) return takeMark(u);
    out_ += static_cast<char>(u.byte);
    from_.push_back(u.from);
    to_.push_back(u.to);
    const auto at = static_cast<uint32_t>(out_.size() - 1);
    std::optional<Span> found;
    for (Run& r : runs_) found = joined(found, feed(r, at));
    return found;
  }

  // Back to the text up to `at`, which starts no escape's middle byte of what is kept.
  void rollback(Run& r, uint32_t at) {
    const auto k = static_cast<std::size_t>(std::upper_bound(r.to.begin(), r.to.end(), at) - r.to.begin());
    r.from.resize(k);
    r.to.resize(k);
    r.after.resize(k);
    r.state = k ? r.after[k - 1] : kStart;
    if (!r.decoder) return;
    r.decoder->reset();
    // The start of an escape cut at `at` waits again; it completes nothing.
    for (uint32_t x = k ? r.to[k - 1] : 0; x < at; ++x) {
      bytes_.clear();
      r.decoder->take(out_, x, bytes_);
      (void)absorb(r);
    }
  }

  // The occurrence, and the marks it overlaps, under one mark; reading goes on after it.
  void replace(Span s) {
    uint32_t from = s.from, to = s.to;
    const auto first = markHolding(marks_, from);
    if (first) from = *first;
    if (const auto last = markHolding(marks_, to - 1)) to = *last + kMarkBytes;
    const Unit mark{true, 0, from_[from], to_[to - 1]};
    std::vector<Unit>& after = after_;
    after.clear();
    auto m = std::lower_bound(marks_.begin(), marks_.end(), to);
    for (uint32_t x = to; x < out_.size();) {
      if (m != marks_.end() && *m == x) {
        after.push_back({true, 0, from_[x], to_[x]});
        x += kMarkBytes;
        ++m;
      } else {
        after.push_back({false, static_cast<unsigned char>(out_[x]), from_[x], to_[x]});
        ++x;
      }
    }
    // An occurrence that begins in a mark makes that mark longer: what comes
    // before the mark and the mark itself stay as they were read.
    uint32_t keep = from;
    if (first) {
      keep = from + kMarkBytes;
      marks_.erase(std::upper_bound(marks_.begin(), marks_.end(), from), marks_.end());
    } else {
      marks_.erase(std::lower_bound(marks_.begin(), marks_.end(), from), marks_.end());
    }
    out_.resize(keep);
    from_.resize(keep);
    to_.resize(keep);
    if (first) std::fill(to_.begin() + from, to_.end(), mark.to);
    for (Run& r : runs_) rollback(r, keep);
    // Rests after the occurrence are read again with the rest of the text.
    std::erase_if(rests_, [&](const Rest& r) { return r.end > from; });
    nextTail_ = static_cast<std::size_t>(
        std::lower_bound(tails_.begin(), tails_.end(), mark.from, [](const Span& t, uint32_t x) { return t.to <= x; }) -
        tails_.begin());
    for (auto it = after.rbegin(); it != after.rend(); ++it) again_.push_back(*it);
    if (!first) again_.push_back(mark);
  }

  const SecretAutomaton& a_;
  std::string_view text_;
  std::vector<uint32_t> textMarks_;
  std::string out_;
  std::vector<uint32_t> from_, to_;  // for each byte of out_, the bytes of text_ it stands for
  std::vector<uint32_t> marks_;  // starts in out_, ascending
  std::vector<Run> runs_;
  std::vector<Unit> again_;  // to be read before the rest of the text, last first
  std::vector<Unit> after_;  // what replace() reads again, kept for its buffer
  std::vector<Span> tails_;  // ascending by end
  std::size_t nextTail_ = 0;
  struct Rest {
    uint32_t mark, first, end;  // in out_: the mark, the rest's first byte and its end
  };
  std::vector<Rest> rests_;
  std::vector<ViewByte> bytes_;
};

// Whether a mark could be part of an occurrence of this secret: the secret
// holds the mark, or begins with the mark's end, or ends with its beginning.
bool touchesMark(std::string_view s) {
  if (s.size() > kRedactedMark.size() && s.find(kRedactedMark) != std::string_view::npos) return true;
  for (std::size_t n = 1; n < kRedactedMark.size() && n < s.size(); ++n) {
    if (s.substr(0, n) == kRedactedMark.substr(kRedactedMark.size() - n)) return true;
    if (s.substr(s.size() - n) == kRedactedMark.substr(0, n)) return true;
  }
  return false;
}

}  // namespace

SecretRedactor::SecretRedactor(std::span<const std::string_view> secrets)
    : automaton_(std::make_unique<SecretAutomaton>(secrets)) {
  touchesMark_ = std::any_of(secrets.begin(), secrets.end(), [](std::string_view s) { return touchesMark(s); });
  // Each secret back to front, for its ends after a mark; its automaton is made when a text first holds a mark.
  for (std::string_view secret : secrets) backwards_.emplace_back(secret.rbegin(), secret.rend());
}

SecretRedactor::~SecretRedactor() {
  for (std::string& b : backwards_) wipeText(b);
}

const SecretAutomaton& SecretRedactor::reversed() const {
  std::call_once(reversedOnce_, [this] {
    const std::vector<std::string_view> views(backwards_.begin(), backwards_.end());
    reversed_ = std::make_unique<SecretAutomaton>(views);
  });
  return *reversed_;
}

bool SecretRedactor::empty() const { return automaton_->empty(); }

std::size_t SecretRedactor::longestForm() const { return automaton_->longestString() * kSecretFormBytesPerByte; }

std::string SecretRedactor::redact(std::string_view text) const {
  std::string once = redactOnce(text);
  if (once == text) return once;
  // A mark made may have cut a secret that a view could not read before (a
  // neighbour's "%" took its first bytes into an escape): what is left of it
  // beside the mark goes under the mark now.
  return redactOnce(once);
}

std::string SecretRedactor::redactOnce(std::string_view text) const {
  if (empty() || text.empty()) return std::string(text);
  const Occurrences found = findOccurrences(text, *automaton_, [this]() -> const SecretAutomaton& { return reversed(); });
  if (found.spans.empty() && !touchesMark_) return std::string(text);
  if (!touchesMark_ && !found.cutsEscape) return withMarks(text, found.spans, text.size());
  const MarkedText marked = withMarksMapped(text, found.spans);
  return MarkClosure(*automaton_, marked.text, marked.tailsMarked(found.tails)).result().text;
}

RedactedPrefix SecretRedactor::redactPrefix(std::string_view text, std::size_t keep) const {
  if (text.size() <= keep) return {redact(text), text.size()};
  std::size_t end = keep;
  // Whole characters: back to the first byte of the one cut (of no more than
  // four bytes; a longer run of continuation bytes is no character to keep whole).
  const auto continues = [&text](std::size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
  std::size_t lead = end;
  while (lead > 0 && end - lead < 3 && continues(lead)) --lead;
  if (!continues(lead)) end = lead;
  if (empty()) return {std::string(text.substr(0, end)), end};
  // A secret written across the cut begins before it: all of it lies within its longest form.
  std::size_t past = longestForm();
  for (;;) {
    const std::string_view read = text.substr(0, std::min(text.size(), keep + past));
    const Occurrences found = findOccurrences(read, *automaton_, [this]() -> const SecretAutomaton& { return reversed(); });
    // Nor is an escape or a mark cut in two.
    const std::vector<uint32_t> marks = markStarts(read);
    for (bool moved = true; moved;) {
      moved = false;
      if (const auto e = escapeAround(found.escapes, static_cast<uint32_t>(end))) {
        end = e->from;
        moved = true;
      }
      if (const auto m = markHolding(marks, static_cast<uint32_t>(end)); m && *m < end) {
        end = *m;
        moved = true;
      }
    }
    if (!touchesMark_ && !found.cutsEscape) {
      std::size_t covered = end;
      for (const Span& s : found.spans) {
        if (s.from < end) covered = std::max<std::size_t>(covered, s.to);
      }
      std::string out = withMarks(read, found.spans, end);
      if (!found.spans.empty()) out = redactOnce(out);  // as in redact()
      return {std::move(out), covered};
    }
    // A mark and the text beside it may write a secret across the cut too: the
    // text read is scrubbed whole and then cut, and it must reach as far past
    // the cut, scrubbed, as a secret's longest form.
    const MarkedText marked = withMarksMapped(read, found.spans);
    const uint32_t cut = marked.toMarked(static_cast<uint32_t>(end));
    if (marked.text.size() - cut < longestForm() && read.size() < text.size()) {
      past *= 2;
      continue;
    }
    MarkClosure::Result r = MarkClosure(*automaton_, marked.text, marked.tailsMarked(found.tails)).result();
    std::size_t n = 0;
    while (n < r.text.size() && r.from[n] < cut) ++n;
    const uint32_t coveredMarked = n > 0 ? std::max(cut, r.to[n - 1]) : cut;
    r.text.resize(n);
    return {redactOnce(r.text), std::max<std::size_t>(end, marked.toText(coveredMarked))};
  }
}

std::string redactSecrets(std::string_view text, std::span<const std::string_view> secrets) {
  return SecretRedactor(secrets).redact(text);
}

RedactedPrefix redactSecretsPrefix(std::string_view text, std::span<const std::string_view> secrets,
                                   std::size_t keep) {
  return SecretRedactor(secrets).redactPrefix(text, keep);
}

}  // namespace twk
