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

SecretAutomaton::State SecretAutomaton::child(State s, unsigned char c) const {
  const Node& n = nodes_[s];
  const unsigned char* first = edgeBytes_.data() + n.firstEdge;
  const unsigned char* last = first + n.edges;
  const unsigned char* at = findSorted(first, last, c);
  return at != last ? edgeTargets_[n.firstEdge + static_cast<std::size_t>(at - first)] : kStart;
}

SecretAutomaton::SecretAutomaton(std::span<const std::string_view> strings, std::string_view quickBytes) {
  // In byte order, the strings' beginnings come one after another as a walk
  // of their tree meets them: each string adds the states past what it
  // shares with the one before it.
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

  // Until the failures are known, a state's fail holds its parent and its
  // longest the byte that leads to it (and kEnds where a string ends there).
  constexpr uint32_t kEnds = 0x100;
  nodes_.reserve(total);
  nodes_.emplace_back();
  std::vector<State> path(longestString_ + 1, kStart);
  std::string_view before;
  for (const std::string_view s : sorted) {
    const std::size_t shared =
        static_cast<std::size_t>(std::mismatch(s.begin(), s.end(), before.begin(), before.end()).first - s.begin());
    for (std::size_t d = shared; d < s.size(); ++d) {
      Node n;
      n.fail = path[d];
      n.longest = static_cast<unsigned char>(s[d]);
      n.depth = static_cast<uint32_t>(d + 1);
      ++nodes_[path[d]].edges;
      path[d + 1] = static_cast<State>(nodes_.size());
      nodes_.push_back(n);
    }
    nodes_[path[s.size()]].longest |= kEnds;
    before = s;
  }

  // Each state's edges together; its children come in byte order already.
  const std::size_t count = nodes_.size();
  uint32_t edges = 0;
  for (Node& n : nodes_) {
    n.firstEdge = edges;
    edges += n.edges;
    n.edges = 0;
  }
  edgeBytes_.resize(edges);
  edgeTargets_.resize(edges);
  for (std::size_t v = 1; v < count; ++v) {
    Node& parent = nodes_[nodes_[v].fail];
    const uint32_t e = parent.firstEdge + parent.edges++;
    edgeBytes_[e] = static_cast<unsigned char>(nodes_[v].longest);
    edgeTargets_[e] = static_cast<State>(v);
  }
  fromStart_.fill(kStart);
  for (uint32_t e = 0; e < nodes_[kStart].edges; ++e) fromStart_[edgeBytes_[e]] = edgeTargets_[e];

  quickIndex_.fill(-1);
  for (const char q : quickBytes.substr(0, kMostQuickBytes)) {
    if (quickIndex_[static_cast<unsigned char>(q)] < 0)
      quickIndex_[static_cast<unsigned char>(q)] = static_cast<int8_t>(quickBytes_++);
  }
  std::vector<unsigned char> quick;
  for (std::size_t c = 0; c < 256; ++c) {
    if (quickIndex_[c] >= 0) quick.push_back(static_cast<unsigned char>(c));
  }
  std::sort(quick.begin(), quick.end(), [this](unsigned char x, unsigned char y) { return quickIndex_[x] < quickIndex_[y]; });
  quick_.resize(count * quickBytes_);
  for (std::size_t k = 0; k < quickBytes_; ++k) quick_[k] = fromStart_[quick[k]];

  // Shorter states first: a state's failure and next states are of those.
  std::vector<uint32_t> atDepth(longestString_ + 2, 0);
  for (const Node& n : nodes_) ++atDepth[n.depth + 1];
  for (std::size_t d = 1; d < atDepth.size(); ++d) atDepth[d] += atDepth[d - 1];
  std::vector<State> order(count);
  for (std::size_t v = 0; v < count; ++v) order[atDepth[nodes_[v].depth]++] = static_cast<State>(v);
  for (std::size_t i = 1; i < count; ++i) {
    const State v = order[i];
    Node& n = nodes_[v];
    const State parent = n.fail;
    const auto c = static_cast<unsigned char>(n.longest);
    n.fail = parent == kStart ? kStart : next(nodes_[parent].fail, c);
    n.longest = (n.longest & kEnds) != 0 ? n.depth : nodes_[n.fail].longest;
    for (std::size_t k = 0; k < quickBytes_; ++k) {
      const State to = child(v, quick[k]);
      quick_[v * quickBytes_ + k] = to != kStart ? to : quick_[n.fail * quickBytes_ + k];
    }
  }
  wipeMemory(quick.data(), quick.size());
}

SecretAutomaton::~SecretAutomaton() {
  wipeMemory(edgeBytes_.data(), edgeBytes_.size());
  wipeMemory(fromStart_.data(), sizeof fromStart_);
  wipeMemory(quick_.data(), quick_.size() * sizeof(State));
}

}  // namespace twk
