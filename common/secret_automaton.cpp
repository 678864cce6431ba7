#include "common/secret_automaton.h"

#include <algorithm>
#include <utility>

#include "common/secret_text.h"

namespace twk {

const unsigned char* SecretAutomaton::findSorted(const unsigned char* first, const unsigned char* last,
                                                 unsigned char c) {
  const unsigned char* at = std::lower_bound(first, last, c);
  return at != last && *at == c ? at : last;
}

uint32_t SecretAutomaton::endingAt(State s) const {
  const auto at = std::lower_bound(endings_.begin(), endings_.end(), std::pair<State, uint32_t>(s, 0));
  return at != endings_.end() && at->first == s ? at->second : 0;
}

SecretAutomaton::SecretAutomaton(std::span<const std::string_view> strings, std::string_view quickBytes) {
  // In byte order, the strings' beginnings come one after another as a walk
  // of their tree meets them: each string adds the states past what it
  // shares with the one before it, one after another.
  std::vector<std::string_view> sorted;
  sorted.reserve(strings.size());
  std::size_t total = 1;
  for (const std::string_view s : strings) {
    if (s.empty()) continue;
    sorted.push_back(s);
    total += s.size();
    longestString_ = std::max(longestString_, s.size());
  }
  std::sort(sorted.begin(), sorted.end());

  // What each string added: its states from `first` on, for its bytes from `shared` on.
  struct Added {
    std::string_view string;
    uint32_t shared = 0;
    State first = kStart;
  };
  std::vector<Added> added;
  // Until the failures are known, a state's fail holds its parent and its
  // depth counts its edges, then its longest string.
  nodes_.reserve(total + 1);
  nodes_.emplace_back();
  std::vector<State> path(longestString_ + 1, kStart);
  std::string_view before;
  for (const std::string_view s : sorted) {
    const auto shared =
        static_cast<std::size_t>(std::mismatch(s.begin(), s.end(), before.begin(), before.end()).first - s.begin());
    before = s;
    if (shared == s.size()) continue;  // the same string again
    added.push_back({s, static_cast<uint32_t>(shared), static_cast<State>(nodes_.size())});
    for (std::size_t d = shared; d < s.size(); ++d) {
      ++nodes_[path[d]].depth;
      path[d + 1] = static_cast<State>(nodes_.size());
      nodes_.push_back({path[d], 0, 0});
    }
  }

  // Each state's edges together, in byte order as the strings come.
  uint32_t edges = 0;
  for (Node& n : nodes_) {
    n.firstEdge = edges;
    edges += std::exchange(n.depth, 0);
  }
  nodes_.push_back({kStart, 0, edges});
  const std::size_t count = nodes_.size() - 1;
  edgeBytes_.resize(edges);
  edgeTargets_.resize(edges);
  for (const Added& a : added) {
    for (std::size_t d = a.shared; d < a.string.size(); ++d) {
      const auto v = static_cast<State>(a.first + (d - a.shared));
      Node& parent = nodes_[nodes_[v].fail];
      const uint32_t e = parent.firstEdge + parent.depth++;
      edgeBytes_[e] = static_cast<unsigned char>(a.string[d]);
      edgeTargets_[e] = v;
    }
  }
  nodes_[kStart].depth = 0;
  for (const unsigned char c : edgeBytes_) used_[c] = true;
  fromStart_.fill(kStart);
  for (uint32_t e = 0; e < nodes_[1].firstEdge; ++e) fromStart_[edgeBytes_[e]] = edgeTargets_[e];

  quickIndex_.fill(-1);
  std::vector<unsigned char> quick;
  for (const char q : quickBytes.substr(0, kMostQuickBytes)) {
    const auto c = static_cast<unsigned char>(q);
    if (quickIndex_[c] >= 0 || !used_[c]) continue;
    quickIndex_[c] = static_cast<int8_t>(quick.size());
    quick.push_back(c);
  }
  quickBytes_ = quick.size();
  quick_.resize(count * quickBytes_);
  for (std::size_t k = 0; k < quickBytes_; ++k) quick_[k] = fromStart_[quick[k]];

  // Depth by depth, shorter states first: a state's failure and next states
  // are of those. At each depth, the strings that added a state there.
  std::vector<const Added*> waiting;
  for (const Added& a : added) waiting.push_back(&a);
  std::sort(waiting.begin(), waiting.end(), [](const Added* x, const Added* y) { return x->shared < y->shared; });
  std::vector<const Added*> active;
  std::size_t w = 0;
  for (std::size_t d = 0; d < longestString_; ++d) {
    while (w < waiting.size() && waiting[w]->shared == d) active.push_back(waiting[w++]);
    std::size_t kept = 0;
    for (const Added* a : active) {
      const auto v = static_cast<State>(a->first + (d - a->shared));
      const auto c = static_cast<unsigned char>(a->string[d]);
      Node& n = nodes_[v];
      const State parent = n.fail;
      n.fail = parent == kStart ? kStart : next(nodes_[parent].fail, c);
      // Where a string ends, or what a shorter string that ends here is.
      n.depth = d + 1 == a->string.size() ? static_cast<uint32_t>(d + 1) : nodes_[n.fail].depth;
      for (std::size_t k = 0; k < quickBytes_; ++k) quick_[v * quickBytes_ + k] = quick_[n.fail * quickBytes_ + k];
      for (uint32_t e = n.firstEdge; e < nodes_[v + 1].firstEdge; ++e) {
        if (const int q = quickIndex_[edgeBytes_[e]]; q >= 0) quick_[v * quickBytes_ + static_cast<std::size_t>(q)] = edgeTargets_[e];
      }
      if (d + 1 < a->string.size()) active[kept++] = a;
    }
    active.resize(kept);
  }

  // The longest strings apart, in the order of the states; the depths.
  for (const Added& a : added) {
    for (std::size_t d = a.shared; d < a.string.size(); ++d) {
      const auto v = static_cast<State>(a.first + (d - a.shared));
      Node& n = nodes_[v];
      const auto depth = static_cast<uint32_t>(d + 1);
      if (n.depth == depth) n.depth = depth | kEndsBit | kOwnBit;
      else if (n.depth != 0) endings_.emplace_back(v, std::exchange(n.depth, depth | kEndsBit));
      else n.depth = depth;
    }
  }
  std::sort(endings_.begin(), endings_.end());
  wipeMemory(quick.data(), quick.size());
}

SecretAutomaton::Shortcuts::~Shortcuts() {
  wipeMemory(keys_.data(), keys_.size() * sizeof(uint64_t));
  wipeMemory(to_.data(), to_.size() * sizeof(State));
}

const SecretAutomaton::State* SecretAutomaton::Shortcuts::find(uint64_t key) const {
  if (count_ == 0) return nullptr;
  const std::size_t mask = keys_.size() - 1;
  for (std::size_t at = (key * 0x9E3779B97F4A7C15ull) >> 32 & mask;; at = (at + 1) & mask) {
    if (keys_[at] == key) return &to_[at];
    if (keys_[at] == 0) return nullptr;
  }
}

void SecretAutomaton::Shortcuts::keep(uint64_t key, State to) {
  if (2 * (count_ + 1) > keys_.size()) {
    std::vector<uint64_t> keys(std::max<std::size_t>(64, 2 * keys_.size()), 0);
    std::vector<State> targets(keys.size());
    std::swap(keys, keys_);
    std::swap(targets, to_);
    count_ = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] != 0) keep(keys[i], targets[i]);
    }
    wipeMemory(keys.data(), keys.size() * sizeof(uint64_t));
    wipeMemory(targets.data(), targets.size() * sizeof(State));
  }
  const std::size_t mask = keys_.size() - 1;
  std::size_t at = (key * 0x9E3779B97F4A7C15ull) >> 32 & mask;
  while (keys_[at] != 0 && keys_[at] != key) at = (at + 1) & mask;
  if (keys_[at] == 0) ++count_;
  keys_[at] = key;
  to_[at] = to;
}

SecretAutomaton::State SecretAutomaton::nextQuick(State s, unsigned char c, Shortcuts& known) const {
  if (quickIndex_[c] >= 0 || !used_[c]) return nextQuick(s, c);
  // A walk this short costs less than keeping it.
  constexpr std::size_t kKeptFrom = 8;
  std::vector<State>& walked = known.walked_;
  walked.clear();
  State to = fromStart_[c];
  for (; s != kStart; s = nodes_[s].fail) {
    const uint64_t key = (static_cast<uint64_t>(s) << 8 | c) + 1;
    if (const State* k = known.find(key)) {
      to = *k;
      break;
    }
    if (const State* t = edgeTo(s, c)) {
      to = *t;
      break;
    }
    walked.push_back(s);
  }
  // Each state walked past has no edge for c: its next state is the same.
  if (walked.size() >= kKeptFrom) {
    for (const State w : walked) known.keep((static_cast<uint64_t>(w) << 8 | c) + 1, to);
  }
  return to;
}

SecretAutomaton::~SecretAutomaton() {
  wipeMemory(edgeBytes_.data(), edgeBytes_.size());
  wipeMemory(endings_.data(), endings_.size() * sizeof(endings_[0]));
  wipeMemory(fromStart_.data(), sizeof fromStart_);
  wipeMemory(used_.data(), sizeof used_);
  wipeMemory(quick_.data(), quick_.size() * sizeof(State));
}

}  // namespace twk
