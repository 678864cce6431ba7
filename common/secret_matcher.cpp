#include "common/secret_matcher.h"

#include <algorithm>
#include <array>

#include "common/base64.h"
#include "common/escaped_views.h"
#include "common/secret_text.h"

namespace twk {
namespace {

using State = SecretAutomaton::State;
constexpr State kStart = SecretAutomaton::kStart;
constexpr auto kMarkBytes = static_cast<uint32_t>(kRedactedMark.size());
constexpr auto kPiece = static_cast<uint32_t>(kSecretPieceBytes);

// Bytes that a reading cannot take as they stand without looking further.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> t{};
  t['%'] = t['\\'] = t['+'] = true;
  return t;
}();

// The bytes a reading forks at (what it reads as it stands where another
// takes an escape or a blank) that the automata step over in one look; read
// backward, an escape ends in a hex digit or a letter, too many to keep.
constexpr std::string_view kForkBytesForward = "%\\ ";
constexpr std::string_view kForkBytesBackward = " ";

constexpr uint32_t kNoBuffer = UINT32_MAX;

// One reading of the text: where it stands, the automaton's state there, and
// for each byte it decoded the byte and the far edge of the text it stands
// for (its start read forward, its end read backward); only the last depth()
// count.
// The edges are in a buffer of the pass's; a reading forked from another
// reads the older ones from the first's buffer as it stood then (base, the
// first baseLength), so a fork that soon ends copies nothing.
struct Edge {
  uint32_t at = 0;
  unsigned char byte = 0;
};

struct Reading {
  uint32_t at = 0;
  State state = kStart;
  uint32_t buffer = kNoBuffer;
  uint32_t base = kNoBuffer;
  uint32_t baseLength = 0;
};

// A pass over the text in one direction: Forward finds occurrences and the
// beginnings of secrets before boundaries; backward, the ends after them.
template <bool Forward>
class Pass {
 public:
  Pass(const SecretAutomaton& a, std::string_view text, std::span<const uint32_t> marks,
       std::vector<SecretSpan>& out)
      : a_(a), text_(text), marks_(marks), out_(out), keptEdges_(std::max<std::size_t>(a.longestString(), 1)) {}

  // Reads text [lo, hi) from its far end (hi forward... lo backward) to the
  // other; boundaries: where pieces count (ascending). This and readPlain are
  // flattened: what they call for each byte is a few lines, and gcc stops
  // inlining it wherever its budget for the whole file runs out first.
  [[gnu::flatten]] void run(uint32_t lo, uint32_t hi, std::span<const uint32_t> boundaries) {
    readings_.clear();
    spare_.clear();
    for (uint32_t b = 0; b < buffers_.size(); ++b) spare_.push_back(b);
    readings_.push_back({Forward ? lo : hi, kStart, newBuffer()});
    buffers_[readings_.front().buffer].edges.reserve(std::min<std::size_t>(hi - lo, 2 * keptEdges_));
    const uint32_t first = Forward ? lo : hi;
    const uint32_t last = Forward ? hi : lo;
    // Boundaries in reading order.
    std::size_t nb = Forward ? 0 : boundaries.size();
    for (uint32_t x = first;;) {
      if (readings_.size() == 1 && readings_[0].at == x && x != last && !held())
        x = readPlain(x, last, boundaries, nb);
      std::vector<std::size_t>& standing = standing_;
      standing.clear();
      for (std::size_t i = 0; i < readings_.size(); ++i) {
        if (readings_[i].at == x) standing.push_back(i);
      }
      if (standing.size() > 1) settle(standing);
      piecesAt(x, boundaries, nb);
      if (sink_) {
        for (const std::size_t i : standing) pieceHere(readings_[i], x);
      }
      if (x == last) {
        ranOut_ = held() && holding(x);
        break;
      }
      if (held() && !holding(x)) break;
      forks_.clear();
      for (const std::size_t i : standing) step(readings_[i], x);
      if (standing.empty() && !held() && beginsHere(x)) {
        // Every byte is where a reading may begin: one begun here is kept
        // only once it holds a beginning of a secret (until then one begun
        // further on reads the same).
        Reading fresh{x, kStart, newBuffer()};
        step(fresh, x);
        if (fresh.state != kStart) forks_.push_back(fresh);
        else letGo(fresh);
      }
      readings_.insert(readings_.end(), forks_.begin(), forks_.end());
      x = Forward ? x + 1 : x - 1;
    }
  }

  // Reading stops once it is past `at` and no reading holds anything begun
  // before it (after it, read backward): what is read further is no matter.
  void holdOnlyUntil(uint32_t at) { hold_ = at; }
  // Occurrences read backward are found too.
  void findOccurrencesBackward() { occurrencesBackward_ = true; }
  // For each place, the widest piece a reading standing there holds
  // (forward: the least start, UINT32_MAX for none; backward: the greatest end, 0).
  void piecesAtEachPlace(std::vector<uint32_t>& sink) { sink_ = &sink; }
  // Whether the text ended while a reading still held something begun before the place held to.
  bool ranOut() const { return ranOut_; }

 private:
  bool held() const { return hold_ != kGone; }
  bool holding(uint32_t x) const {
    if (Forward ? x < hold_ : x > hold_) return true;
    return std::any_of(readings_.begin(), readings_.end(), [this](const Reading& r) {
      const uint32_t d = a_.depth(r.state);
      return d > 0 && (Forward ? edgeOf(r, d) < hold_ : edgeOf(r, d) > hold_);
    });
  }

  void report(uint32_t from, uint32_t to) {
    if (!marks_.empty()) {
      auto it = std::upper_bound(marks_.begin(), marks_.end(), from);
      if (it != marks_.begin() && to <= *std::prev(it) + kMarkBytes) return;  // inside one mark
    }
    out_.push_back({from, to});
  }

  // What the reading holds of its last n bytes: where they begin (end).
  uint32_t edgeOf(const Reading& r, uint32_t n) const { return lastEdge(r, n).at; }
  const Edge& lastEdge(const Reading& r, uint32_t n) const {
    const std::vector<Edge>& own = buffers_[r.buffer].edges;
    if (n <= own.size()) return own[own.size() - n];
    return buffers_[r.base].edges[r.baseLength - (n - own.size())];
  }

  void taken(Reading& r, unsigned char c, uint32_t near, uint32_t far) { takenAs(r, a_.next(r.state, c), c, near, far); }

  // A byte taken, the automaton's state after it already known.
  void takenAs(Reading& r, State s, unsigned char c, uint32_t near, uint32_t far) {
    r.state = s;
    Buffer& own = buffers_[r.buffer];
    own.edges.push_back({near, c});
    // Only the last depth() edges count: a long text read with one reading
    // keeps no more than twice the longest form of them.
    if (own.edges.size() >= 2 * keptEdges_ && own.forks == 0 && r.base == kNoBuffer)
      own.edges.erase(own.edges.begin(), own.edges.end() - static_cast<std::ptrdiff_t>(keptEdges_));
    if (Forward) {
      if (const uint32_t n = a_.longestEnding(r.state)) report(edgeOf(r, n), far);
    } else if (occurrencesBackward_) {
      if (const uint32_t n = a_.longestEnding(r.state)) report(far, edgeOf(r, n));
    }
  }

  // Reading c as it stands where another reading took an escape (or "+" as a
  // blank): only worth a reading of its own where it goes on with a secret.
  void fork(Reading& r, unsigned char c, uint32_t near, uint32_t far) {
    const State s = a_.nextQuick(r.state, c, shortcuts_);
    const uint32_t d = a_.depth(s);
    if (d == 0) return;
    if (r.base != kNoBuffer) ownEdges(r);
    Reading f{far, kStart, newBuffer(), r.buffer, static_cast<uint32_t>(buffers_[r.buffer].edges.size())};
    ++buffers_[r.buffer].forks;
    takenAs(f, s, c, near, far);
    forks_.push_back(std::move(f));
  }

  void step(Reading& r, uint32_t x) {
    if (Forward) {
      const auto c = static_cast<unsigned char>(text_[x]);
      const Escape e = c == '%' || c == '\\' ? escapeAt(text_, x) : Escape{};
      if (e.length != 0) {
        fork(r, c, x, x + 1);
        const auto end = static_cast<uint32_t>(x + e.length);
        for (std::size_t k = 0; k < e.count; ++k) taken(r, e.bytes[k], x, end);
        r.at = end;
        return;
      }
      if (c == '+') fork(r, ' ', x, x + 1);
      taken(r, c, x, x + 1);
      r.at = x + 1;
    } else {
      const auto c = static_cast<unsigned char>(text_[x - 1]);
      const Escape e = mayEndEscape(x) ? escapeEndingAt(text_, x) : Escape{};
      if (e.length != 0) {
        fork(r, c, x, x - 1);
        for (std::size_t k = e.count; k-- > 0;) taken(r, e.bytes[k], x, static_cast<uint32_t>(x - e.length));
        r.at = static_cast<uint32_t>(x - e.length);
        return;
      }
      if (c == '+') fork(r, ' ', x, x - 1);
      taken(r, c, x, x - 1);
      r.at = x - 1;
    }
  }

  // Whether a reading begun at x might hold a beginning of a secret after its
  // first byte: no, when that byte is read only as itself and begins none.
  bool beginsHere(uint32_t x) const {
    const auto c = static_cast<unsigned char>(text_[Forward ? x : x - 1]);
    if (kSpecial[c] || (!Forward && mayEndEscape(x))) return true;
    return a_.next(kStart, c) != kStart;
  }

  // Whether a reading begun at x, where no other stands, is kept past its
  // first step (or forks there), as the slow way would keep it: whether
  // anything it reads there leaves the start.
  bool startsReading(uint32_t x) const {
    if (!beginsHere(x)) return false;
    const auto c = static_cast<unsigned char>(text_[Forward ? x : x - 1]);
    const Escape e = Forward ? (c == '%' || c == '\\' ? escapeAt(text_, x) : Escape{})
                             : (mayEndEscape(x) ? escapeEndingAt(text_, x) : Escape{});
    if (e.length == 0) return (c == '+' && a_.next(kStart, ' ') != kStart) || a_.next(kStart, c) != kStart;
    if (a_.next(kStart, c) != kStart) return true;
    State s = kStart;
    for (std::size_t k = 0; k < e.count; ++k) {
      s = a_.next(s, e.bytes[Forward ? k : e.count - 1 - k]);
      if (s != kStart) return true;
    }
    return false;
  }

  // Whether an escape could end right before text_[x]: each begins with "%" or a backslash.
  bool mayEndEscape(uint32_t x) const {
    return (x >= 2 && text_[x - 2] == '\\') || (x >= 3 && text_[x - 3] == '%') || (x >= 6 && text_[x - 6] == '\\');
  }

  // The widest piece the reading holds where it stands at x, to the sink.
  void pieceHere(const Reading& r, uint32_t x) {
    const uint32_t d = pieceBytes(r.state);
    if (d == 0) return;
    uint32_t& v = (*sink_)[x];
    v = Forward ? std::min(v, edgeOf(r, d)) : std::max(v, edgeOf(r, d));
  }

  // The text from x on that one reading takes byte by byte, with no
  // boundary near (each place it leaves from to the sink, if one is kept):
  // gives where it stops.
  [[gnu::flatten]] uint32_t readPlain(uint32_t x, uint32_t last, std::span<const uint32_t> boundaries, std::size_t nb) {
    Reading& r = readings_[0];
    // Pieces are looked for from kLongestEscape bytes before a boundary.
    uint32_t stop = last;
    if (Forward) {
      while (nb < boundaries.size() && boundaries[nb] < x) ++nb;
      if (nb < boundaries.size()) stop = std::min<uint32_t>(stop, boundaries[nb] > kLongestEscape ? boundaries[nb] - kLongestEscape : 0);
      if (stop <= x) return x;
      while (x < stop) {
        const auto c = static_cast<unsigned char>(text_[x]);
        if (sink_) pieceHere(r, x);
        if (kSpecial[c]) {
          if (!takenAlone(r, x, stop)) break;
          continue;
        }
        taken(r, c, x, x + 1);
        ++x;
        // Bytes that begin nothing leave a reading at the start as it is.
        if (r.state == kStart) {
          while (x < stop && !kSpecial[static_cast<unsigned char>(text_[x])] &&
                 a_.next(kStart, static_cast<unsigned char>(text_[x])) == kStart)
            ++x;
        }
      }
    } else {
      while (nb > 0 && boundaries[nb - 1] > x) --nb;
      if (nb > 0) stop = std::max<uint32_t>(stop, boundaries[nb - 1] + kLongestEscape);
      if (stop >= x) return x;
      while (x > stop) {
        const auto c = static_cast<unsigned char>(text_[x - 1]);
        if (sink_) pieceHere(r, x);
        if (kSpecial[c] || mayEndEscape(x)) {
          if (!takenAlone(r, x, stop)) break;
          continue;
        }
        taken(r, c, x, x - 1);
        --x;
        if (r.state == kStart) {
          while (x > stop && !kSpecial[static_cast<unsigned char>(text_[x - 1])] && !mayEndEscape(x) &&
                 a_.next(kStart, static_cast<unsigned char>(text_[x - 1])) == kStart)
            --x;
        }
      }
    }
    if (a_.depth(r.state) == 0) {
      letGo(r);
      r.buffer = newBuffer();
    }
    r.at = x;
    return x;
  }

  // A "%", a backslash or a "+" (read backward, a byte that may end an
  // escape) that the one reading takes as the slow way would, where that way
  // would start no reading beside it: no fork goes on with a secret and no
  // byte inside an escape begins one. False, and nothing read, otherwise.
  bool takenAlone(Reading& r, uint32_t& x, uint32_t stop) {
    const auto c = static_cast<unsigned char>(text_[Forward ? x : x - 1]);
    const Escape e = Forward ? (c == '%' || c == '\\' ? escapeAt(text_, x) : Escape{})
                             : (mayEndEscape(x) ? escapeEndingAt(text_, x) : Escape{});
    if (e.length == 0) {
      if (c == '+' && a_.depth(a_.nextQuick(r.state, ' ', shortcuts_)) != 0) return false;
      if (Forward) taken(r, c, x, x + 1);
      else taken(r, c, x, x - 1);
      x = Forward ? x + 1 : x - 1;
      return true;
    }
    const auto length = static_cast<uint32_t>(e.length);
    if (Forward ? x + length > stop : x < stop + length) return false;
    if (a_.depth(a_.nextQuick(r.state, c, shortcuts_)) != 0) return false;
    for (uint32_t k = 1; k < length; ++k) {
      if (startsReading(Forward ? x + k : x - k)) return false;
    }
    if (Forward) {
      for (std::size_t k = 0; k < e.count; ++k) taken(r, e.bytes[k], x, x + length);
      x += length;
    } else {
      for (std::size_t k = e.count; k-- > 0;) taken(r, e.bytes[k], x, x - length);
      x -= length;
    }
    return true;
  }

  // Readings standing at one place read alike from there on: of two in the
  // same state one will do, whose every byte stands for the widest text of
  // either. One whose beginning of a secret ends the other's, each byte of it
  // standing for no wider text, finds nothing the other does not find wider
  // (the automaton's state of the other holds it): not needed beside it. So
  // a reading begun inside an escape that another took goes where they meet,
  // however often a secret's bytes repeat.
  void settle(std::vector<std::size_t>& standing) {
    const uint32_t x = readings_[standing.front()].at;
    std::vector<std::size_t>& kept = kept_;
    kept.clear();
    for (const std::size_t i : standing) {
      Reading& r = readings_[i];
      const uint32_t d = a_.depth(r.state);
      const auto same = std::find_if(kept.begin(), kept.end(), [&](std::size_t k) { return readings_[k].state == r.state; });
      if (same == kept.end()) {
        if (std::any_of(kept.begin(), kept.end(), [&](std::size_t k) { return covers(readings_[k], r); })) {
          r.at = kGone;
          continue;
        }
        std::erase_if(kept, [&](std::size_t k) {
          if (!covers(r, readings_[k])) return false;
          readings_[k].at = kGone;
          return true;
        });
        kept.push_back(i);
        continue;
      }
      Reading& o = readings_[*same];
      ownEdges(o);
      std::vector<Edge>& mine = buffers_[o.buffer].edges;
      for (uint32_t j = 1; j <= d; ++j) {
        uint32_t& m = mine[mine.size() - j].at;
        const uint32_t theirs = edgeOf(r, j);
        m = Forward ? std::min(m, theirs) : std::max(m, theirs);
      }
      r.at = kGone;
    }
    for (const std::size_t k : kept) {
      if (kept.size() > 1 && readings_[k].state == kStart) readings_[k].at = kGone;
    }
    bool gone = false;
    for (Reading& r : readings_) {
      if (r.at != kGone) continue;
      letGo(r);
      gone = true;
    }
    if (!gone) return;
    std::erase_if(readings_, [](const Reading& r) { return r.at == kGone; });
    standing.clear();
    for (std::size_t i = 0; i < readings_.size(); ++i) {
      if (readings_[i].at == x) standing.push_back(i);
    }
  }

  // Whether reading o, standing where r does, holds r's beginning of a
  // secret at its end, each byte of it standing for as wide a text.
  bool covers(const Reading& o, const Reading& r) const {
    const uint32_t d = a_.depth(r.state);
    if (a_.depth(o.state) < d) return false;
    for (uint32_t j = 1; j <= d; ++j) {
      const Edge& mine = lastEdge(o, j);
      const Edge& theirs = lastEdge(r, j);
      if (mine.byte != theirs.byte || (Forward ? mine.at > theirs.at : mine.at < theirs.at)) return false;
    }
    return true;
  }

  // A piece before (after) a boundary; at an end of the text, an escape cut
  // there in part may lie between the reading and the end.
  void piecesAt(uint32_t x, std::span<const uint32_t> boundaries, std::size_t& nb) {
    if (Forward) {
      while (nb < boundaries.size() && boundaries[nb] < x) ++nb;
      for (std::size_t k = nb; k < boundaries.size() && boundaries[k] - x < kLongestEscape; ++k) {
        const uint32_t m = boundaries[k];
        if (m == text_.size() ? !beginsEscape(text_.substr(x, m - x)) : m != x) continue;
        // The piece and the mark it stands before as one.
        const uint32_t to = m == text_.size() ? m : m + kMarkBytes;
        for (const std::size_t i : standing_) {
          const Reading& r = readings_[i];
          if (const uint32_t d = pieceBytes(r.state)) report(edgeOf(r, d), to);
        }
      }
    } else {
      while (nb > 0 && boundaries[nb - 1] > x) --nb;
      for (std::size_t k = nb; k-- > 0 && x - boundaries[k] < kLongestEscape;) {
        const uint32_t e = boundaries[k];
        if (e == 0 ? !endsEscape(text_.substr(e, x - e)) : e != x) continue;
        const uint32_t from = e == 0 ? 0 : e - kMarkBytes;
        for (const std::size_t i : standing_) {
          const Reading& r = readings_[i];
          if (const uint32_t d = pieceBytes(r.state)) report(from, edgeOf(r, d));
        }
      }
    }
  }

  // Bytes of the longest piece that ends where the state stands: a beginning of
  // kPiece bytes or more that some secret goes on from; 0 for none.
  uint32_t pieceBytes(State s) const {
    for (; a_.depth(s) >= kPiece; s = a_.shorter(s)) {
      if (a_.goesOn(s)) return a_.depth(s);
    }
    return 0;
  }

  // A buffer of the pass's for a reading's edges, and the readings forked
  // from its owner that still read it.
  struct Buffer {
    std::vector<Edge> edges;
    uint32_t forks = 0;
    bool owned = true;
  };

  // An empty buffer, one let go of if there is one.
  uint32_t newBuffer() {
    if (!spare_.empty()) {
      const uint32_t b = spare_.back();
      spare_.pop_back();
      buffers_[b].edges.clear();
      buffers_[b].forks = 0;
      buffers_[b].owned = true;
      return b;
    }
    buffers_.emplace_back();
    return static_cast<uint32_t>(buffers_.size() - 1);
  }

  void release(uint32_t b) {
    if (b == kNoBuffer) return;
    Buffer& buf = buffers_[b];
    if (!buf.owned && buf.forks == 0) spare_.push_back(b);
  }

  // The reading reads no buffer any more.
  void letGo(Reading& r) {
    dropBase(r);
    buffers_[r.buffer].owned = false;
    release(r.buffer);
    r.buffer = kNoBuffer;
  }

  void dropBase(Reading& r) {
    if (r.base == kNoBuffer) return;
    --buffers_[r.base].forks;
    release(r.base);
    r.base = kNoBuffer;
  }

  // The reading's edges in its own buffer, one that no fork reads, before
  // they change.
  void ownEdges(Reading& r) {
    const auto need = std::min<std::size_t>(a_.depth(r.state), edgeCount(r));
    if (r.base == kNoBuffer && buffers_[r.buffer].forks == 0) return;
    std::vector<Edge> kept(need);
    for (std::size_t j = 0; j < need; ++j) kept[j] = lastEdge(r, static_cast<uint32_t>(need - j));
    letGo(r);
    r.buffer = newBuffer();
    buffers_[r.buffer].edges = std::move(kept);
  }

  std::size_t edgeCount(const Reading& r) const {
    return buffers_[r.buffer].edges.size() + (r.base == kNoBuffer ? 0 : r.baseLength);
  }

  static constexpr uint32_t kGone = UINT32_MAX;

  const SecretAutomaton& a_;
  std::string_view text_;
  std::span<const uint32_t> marks_;
  std::vector<SecretSpan>& out_;
  std::vector<Reading> readings_;
  std::vector<Reading> forks_;
  std::vector<std::size_t> standing_;
  std::vector<Buffer> buffers_;
  std::vector<uint32_t> spare_;  // buffers no reading reads
  std::vector<std::size_t> kept_;
  uint32_t hold_ = kGone;
  bool ranOut_ = false;
  bool occurrencesBackward_ = false;
  std::vector<uint32_t>* sink_ = nullptr;
  SecretAutomaton::Shortcuts shortcuts_;
  std::size_t keptEdges_;  // no state is deeper
};

std::string base64Of(std::string_view bytes) {
  return base64Encode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// How far the text read on from each of some places, each no earlier than
// the one before, may go and still hold what a form of `bytes` bytes makes,
// in one walk: the fewest bytes a reading from a first place decodes up to
// each place, worked out once for all the places within reach of it. A
// reading from a later place decodes no fewer up to any place than the
// difference (it and a reading up to its start make one), so the reach that
// difference gives is never short of the one a walk from that place alone
// gives. Past a place where that count is kLongestEscape over the most, it
// never comes back under it: a reading to any farther place parts within an
// escape before it.
class ReachesAfter {
 public:
  ReachesAfter(std::string_view text, std::size_t bytes, std::size_t far) : text_(text), bytes_(bytes), far_(far) {}

  uint32_t from(uint32_t at) {
    // Past what the last one reached, counts begin again here.
    if (fewest_.empty() || at > within_) {
      first_ = within_ = at;
      fewest_.assign(1, 0);
    }
    const auto limit = static_cast<uint32_t>(std::min<std::size_t>(text_.size(), at + far_));
    const std::size_t most = fewestUpTo(at) + bytes_ + kLongestEscape;
    // The place found for an earlier one only widens this one's reach.
    uint32_t within = std::max(at, within_);
    for (uint32_t p = within + 1; p <= limit; ++p) {
      const uint32_t m = fewestUpTo(p);
      if (m <= most) within = p;
      else if (m > most + kLongestEscape) break;
    }
    within_ = within;
    return static_cast<uint32_t>(std::min<std::size_t>(limit, std::size_t{within} + kLongestEscape));
  }

 private:
  uint32_t fewestUpTo(uint32_t p) {
    for (auto q = static_cast<uint32_t>(first_ + fewest_.size()); q <= p; ++q) {
      uint32_t m = fewest_.back() + 1;
      if ((q >= 2 && text_[q - 2] == '\\') || (q >= 3 && text_[q - 3] == '%') || (q >= 6 && text_[q - 6] == '\\')) {
        if (const Escape e = escapeEndingAt(text_, q); e.length != 0 && q - e.length >= first_)
          m = std::min<uint32_t>(m, fewest_[q - e.length - first_] + static_cast<uint32_t>(e.count));
      }
      fewest_.push_back(m);
    }
    return fewest_[p - first_];
  }

  std::string_view text_;
  std::size_t bytes_;
  std::size_t far_;
  uint32_t first_ = 0;
  std::vector<uint32_t> fewest_;  // from first_ on
  uint32_t within_ = 0;
};

}  // namespace

uint32_t readingReachAfter(std::string_view text, uint32_t from, std::size_t bytes, std::size_t far) {
  return ReachesAfter(text, bytes, far).from(from);
}

// The fewest bytes a reading of the text back from `to` decodes down to each
// of the last places: an escape reaches on no further than kLongestEscape.
uint32_t readingReachBefore(std::string_view text, uint32_t to, std::size_t bytes, std::size_t far) {
  const std::size_t most = bytes + kLongestEscape;
  const auto limit = static_cast<uint32_t>(to > far ? to - far : 0);
  constexpr uint32_t kKept = 16;
  static_assert(kKept > kLongestEscape);
  std::array<uint32_t, kKept> fewest{};
  uint32_t within = to;  // the farthest place down to which some reading decodes no more than most
  for (uint32_t p = to; p != limit;) {
    --p;
    const uint32_t read = to - p;
    uint32_t m = fewest[(read - 1) % kKept] + 1;
    const Escape e = text[p] == '%' || text[p] == '\\' ? escapeAt(text.substr(0, to), p) : Escape{};
    if (e.length != 0 && e.length <= read)
      m = std::min<uint32_t>(m, fewest[(read - e.length) % kKept] + static_cast<uint32_t>(e.count));
    fewest[read % kKept] = m;
    if (m <= most) within = p;
    // Each unit a reading takes is no longer than an escape: from here on none decodes few enough.
    else if (within - p > kLongestEscape) break;
  }
  return within > limit + kLongestEscape ? within - static_cast<uint32_t>(kLongestEscape) : limit;
}

std::vector<uint32_t> markStarts(std::string_view text) {
  std::vector<uint32_t> starts;  // marks cannot overlap: "[" and "]" differ
  for (std::size_t at = text.find(kRedactedMark); at != std::string_view::npos;
       at = text.find(kRedactedMark, at + kMarkBytes))
    starts.push_back(static_cast<uint32_t>(at));
  return starts;
}

std::vector<std::string> secretForms(std::string_view secret) {
  std::vector<std::string> forms;
  if (secret.empty()) return forms;
  forms.emplace_back(secret);
  for (std::size_t align = 0; align < 3; ++align) {
    std::string padded(align, '\0');
    padded.append(secret);
    std::string b64 = base64Of(padded);
    wipeText(padded);
    // Characters that hang on bytes before the secret or after it are left out.
    const std::size_t first = align == 0 ? 0 : align + 1;
    const std::size_t end = 8 * (align + secret.size()) / 6;
    if (end > first && end - first >= kSecretPieceBytes) forms.push_back(b64.substr(first, end - first));
    wipeText(b64);
  }
  return forms;
}

// The forms of all secrets, and each back to front, as the automata take them.
struct SecretMatcher::Forms {
  std::vector<std::string> forward, backward;
  std::vector<std::string_view> forwardViews, backwardViews;
  std::size_t longestSecret = 0;
  bool holdsMark = false;

  explicit Forms(std::span<const std::string_view> secrets) {
    for (const std::string_view s : secrets) {
      longestSecret = std::max(longestSecret, s.size());
      for (std::string& f : secretForms(s)) {
        holdsMark = holdsMark || f.find(kRedactedMark) != std::string::npos;
        backward.emplace_back(f.rbegin(), f.rend());
        forward.push_back(std::move(f));
      }
    }
    forwardViews.assign(forward.begin(), forward.end());
    backwardViews.assign(backward.begin(), backward.end());
  }
  ~Forms() {
    for (std::string& f : forward) wipeText(f);
    for (std::string& f : backward) wipeText(f);
  }
};

SecretMatcher::SecretMatcher(std::span<const std::string_view> secrets) : SecretMatcher(Forms(secrets)) {}

SecretMatcher::SecretMatcher(const Forms& forms)
    : forward_(forms.forwardViews, kForkBytesForward),
      backward_(forms.backwardViews, kForkBytesBackward),
      longestSecret_(forms.longestSecret),
      holdsMark_(forms.holdsMark) {
  for (const char c : kRedactedMark) afterMark_ = forward_.next(afterMark_, static_cast<unsigned char>(c));
  for (std::size_t i = kRedactedMark.size(); i-- > 0;)
    beforeMark_ = backward_.next(beforeMark_, static_cast<unsigned char>(kRedactedMark[i]));
}

void SecretMatcher::find(std::string_view text, std::span<const uint32_t> marks, bool startIsCut, bool endIsCut,
                         std::vector<SecretSpan>& out) const {
  if (empty() || text.empty()) return;
  const auto n = static_cast<uint32_t>(text.size());
  std::vector<uint32_t> ends(marks.begin(), marks.end());
  if (endIsCut) ends.push_back(n);
  Pass<true>(forward_, text, marks, out).run(0, n, ends);
  // The ends of secrets are looked for only as far from each place they may
  // begin as the longest form written in this text reaches.
  std::vector<uint32_t> starts;
  if (startIsCut) starts.push_back(0);
  for (const uint32_t m : marks) starts.push_back(m + kMarkBytes);
  if (starts.empty()) return;
  const std::size_t far = reach();
  ReachesAfter reaches(text, forward_.longestString(), far);
  Pass<false> back(backward_, text, marks, out);
  for (std::size_t k = 0; k < starts.size();) {
    const uint32_t lo = starts[k];
    uint32_t hi = reaches.from(lo);
    std::size_t j = k + 1;
    while (j < starts.size() && starts[j] <= hi) {
      hi = std::max(hi, reaches.from(starts[j]));
      ++j;
    }
    back.run(lo, hi, std::span(starts).subspan(k, j - k));
    k = j;
  }
}

bool SecretMatcher::findFromMark(std::string_view text, std::span<const uint32_t> marks, uint32_t mark, bool endIsCut,
                                 std::vector<SecretSpan>& out) const {
  if (empty()) return false;
  const auto n = static_cast<uint32_t>(text.size());
  std::vector<uint32_t> ends;
  for (const uint32_t m : marks) {
    if (m > mark) ends.push_back(m);
  }
  if (endIsCut) ends.push_back(n);
  Pass<true> pass(forward_, text, marks, out);
  pass.holdOnlyUntil(mark + kMarkBytes);
  pass.run(mark, n, ends);
  return pass.ranOut();
}

bool SecretMatcher::findUpToMark(std::string_view text, std::span<const uint32_t> marks, uint32_t mark, bool startIsCut,
                                 std::vector<SecretSpan>& out) const {
  if (empty()) return false;
  std::vector<uint32_t> starts;
  if (startIsCut) starts.push_back(0);
  for (const uint32_t m : marks) {
    if (m < mark) starts.push_back(m + kMarkBytes);
  }
  Pass<false> pass(backward_, text, marks, out);
  pass.holdOnlyUntil(mark);
  pass.findOccurrencesBackward();
  pass.run(0, mark + kMarkBytes, starts);
  return pass.ranOut();
}

namespace {

// The pieces at each place (Pass::piecesAtEachPlace), the pass kept for
// where the text is not plain. A place with `settled` bytes before it
// (after it, read backward) each read only as itself, and no escape landing
// among them, holds one reading at most, in the state a walk of those bytes
// from the start gives: that walk finds its piece.
template <bool Forward>
void piecesAtPlaces(const SecretAutomaton& a, std::string_view text, std::span<const uint32_t> marks,
                    std::vector<uint32_t>& sink) {
  const auto n = static_cast<uint32_t>(text.size());
  constexpr uint32_t none = Forward ? UINT32_MAX : 0;
  sink.assign(n + 1, none);
  if (a.empty()) return;
  const auto settled = static_cast<uint32_t>(std::max(a.longestString(), kLongestEscape));
  // An escape read forward lands as far as its length past its start.
  const uint32_t window = Forward ? settled + static_cast<uint32_t>(kLongestEscape) : settled;
  // Whether the byte read next from place x is read only as itself in every reading.
  const auto plain = [&](uint32_t x) {
    if (Forward) return !kSpecial[static_cast<unsigned char>(text[x])];
    const bool mayEnd = (x >= 2 && text[x - 2] == '\\') || (x >= 3 && text[x - 3] == '%') || (x >= 6 && text[x - 6] == '\\');
    return !kSpecial[static_cast<unsigned char>(text[x - 1])] && !mayEnd;
  };
  // Places in reading order: the i-th is at(i).
  const auto at = [n](uint32_t i) { return Forward ? i : n - i; };
  // The walk, and the stretches it cannot take (ascending in reading order).
  std::vector<SecretSpan> rest;
  State s = kStart;
  const auto byteAt = [&](uint32_t x) { return static_cast<unsigned char>(text[Forward ? x : x - 1]); };
  // Where a piece of d bytes at x begins (ends).
  const auto edge = [](uint32_t x, uint32_t d) { return d == 0 ? none : Forward ? x - d : x + d; };
  for (uint32_t i = 0, run = 0; i <= n; ++i) {
    const uint32_t x = at(i);
    const bool walked = run >= window || run == i;
    uint32_t d = 0;
    if (walked) {
      for (State t = s; a.depth(t) >= kPiece; t = a.shorter(t)) {
        if (a.goesOn(t)) {
          d = a.depth(t);
          break;
        }
      }
      sink[x] = edge(x, d);
    } else if (!rest.empty() && rest.back().to == i) {
      ++rest.back().to;
    } else {
      rest.push_back({i, i + 1});
    }
    if (i == n) break;
    if (plain(x)) {
      const unsigned char c = byteAt(x);
      const State t = a.next(s, c);
      ++run;
      // A run of a byte that leaves the state as it is: each place in it alike.
      if (t == s && walked) {
        for (; i + 1 < n && byteAt(at(i + 1)) == c && plain(at(i + 1)); ++i, ++run) sink[at(i + 1)] = edge(at(i + 1), d);
      }
      s = t;
    } else {
      s = kStart;
      run = 0;
    }
  }
  if (rest.empty()) return;
  // The rest by passes begun `settled` plain bytes before a stretch (or at
  // the text's edge), stretches close together in one.
  std::vector<uint32_t> passed(n + 1, none);
  std::vector<SecretSpan> out;
  Pass<Forward> pass(a, text, marks, out);
  pass.piecesAtEachPlace(passed);
  for (std::size_t k = 0; k < rest.size();) {
    std::size_t j = k + 1;
    while (j < rest.size() && rest[j].from <= rest[j - 1].to + 2 * window) ++j;
    const uint32_t first = rest[k].from > settled ? rest[k].from - 1 - settled : 0;
    const uint32_t last = rest[j - 1].to - 1;
    if (Forward) pass.run(at(first), at(last), {});
    else pass.run(at(last), at(first), {});
    for (; k < j; ++k) {
      for (uint32_t i = rest[k].from; i < rest[k].to; ++i) sink[at(i)] = passed[at(i)];
    }
  }
}

}  // namespace

void SecretMatcher::piecesBefore(std::string_view text, std::span<const uint32_t> marks,
                                 std::vector<uint32_t>& start) const {
  piecesAtPlaces<true>(forward_, text, marks, start);
}

void SecretMatcher::piecesAfter(std::string_view text, std::span<const uint32_t> marks, std::vector<uint32_t>& end) const {
  piecesAtPlaces<false>(backward_, text, marks, end);
}

uint32_t SecretMatcher::eatenAfterMark(std::string_view text, uint32_t from, uint32_t bound) const {
  State s = afterMark_;
  uint32_t end = from;
  for (uint32_t x = from, read = 0;; ++x) {
    if (forward_.depth(s) <= read) return end;
    if (x + kLongestEscape >= bound) return kUndecided;
    const auto c = static_cast<unsigned char>(text[x]);
    if (kSpecial[c]) return kUndecided;
    s = forward_.next(s, c);
    ++read;
    if (forward_.longestEnding(s) > read) end = x + 1;
  }
}

uint32_t SecretMatcher::eatenBeforeMark(std::string_view text, uint32_t to, uint32_t bound) const {
  State s = beforeMark_;
  uint32_t start = to;
  for (uint32_t x = to, read = 0;; --x) {
    if (backward_.depth(s) <= read) return start;
    if (x < bound + kLongestEscape + 1) return kUndecided;
    const auto c = static_cast<unsigned char>(text[x - 1]);
    // A byte that might end an escape (each begins with "%" or a backslash at most 6 bytes before).
    if (kSpecial[c] || text[x - 2] == '\\' || text[x - 3] == '%' || text[x - 6] == '\\') return kUndecided;
    s = backward_.next(s, c);
    ++read;
    if (backward_.longestEnding(s) > read) start = x - 1;
  }
}

}  // namespace twk
