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

SecretAutomaton::SecretAutomaton(std::span<const std::string_view> strings) {
  // The trie first, each node's children a list (no node holds a buffer of its own).
  struct TrieNode {
    uint32_t firstKid = 0;  // 0: none (the root is no one's child)
    uint32_t nextSibling = 0;
    uint32_t depth = 0;
    unsigned char byte = 0;
    bool ends = false;
  };
  std::size_t total = 1;
  for (std::string_view s : strings) total += s.size();
  std::vector<TrieNode> trie(1);
  trie.reserve(total);
  for (std::string_view s : strings) {
    if (s.empty()) continue;
    longestString_ = std::max(longestString_, s.size());
    uint32_t at = 0;
    for (const char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      uint32_t kid = trie[at].firstKid;
      while (kid != 0 && trie[kid].byte != c) kid = trie[kid].nextSibling;
      if (kid == 0) {
        kid = static_cast<uint32_t>(trie.size());
        TrieNode n;
        n.byte = c;
        n.depth = trie[at].depth + 1;
        n.nextSibling = trie[at].firstKid;
        trie.push_back(n);
        trie[at].firstKid = kid;
      }
      at = kid;
    }
    trie[at].ends = true;
  }

  // Breadth first, so that every node comes after the shorter ones its failure
  // may lead to; each node's children in byte order.
  std::vector<uint32_t> order{0};
  order.reserve(trie.size());
  std::vector<std::pair<unsigned char, uint32_t>> kids;  // every node's, in the order of the nodes
  kids.reserve(trie.size());
  std::vector<uint32_t> kidsAt(trie.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const uint32_t node = order[i];
    const std::size_t first = kids.size();
    kidsAt[node] = static_cast<uint32_t>(first);
    for (uint32_t k = trie[node].firstKid; k != 0; k = trie[k].nextSibling) kids.emplace_back(trie[k].byte, k);
    std::sort(kids.begin() + static_cast<std::ptrdiff_t>(first), kids.end());
    for (std::size_t k = first; k < kids.size(); ++k) order.push_back(kids[k].second);
  }
  std::vector<uint32_t> renamed(trie.size());
  for (std::size_t i = 0; i < order.size(); ++i) renamed[order[i]] = static_cast<uint32_t>(i);

  nodes_.resize(trie.size());
  edgeBytes_.reserve(trie.size());
  edgeTargets_.reserve(trie.size());
  fromStart_.fill(kStart);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const uint32_t node = order[i];
    const TrieNode& t = trie[node];
    Node& n = nodes_[i];
    n.firstEdge = static_cast<uint32_t>(edgeBytes_.size());
    n.depth = t.depth;
    const std::size_t end = i + 1 < order.size() ? kidsAt[order[i + 1]] : kids.size();
    n.edges = static_cast<uint32_t>(end - kidsAt[node]);
    for (std::size_t k = kidsAt[node]; k < end; ++k) {
      edgeBytes_.push_back(kids[k].first);
      edgeTargets_.push_back(renamed[kids[k].second]);
    }
  }
  for (uint32_t e = 0; e < nodes_[0].edges; ++e) fromStart_[edgeBytes_[e]] = edgeTargets_[e];

  for (std::size_t i = 0; i < order.size(); ++i) {
    const Node& n = nodes_[i];
    for (uint32_t e = n.firstEdge; e < n.firstEdge + n.edges; ++e) {
      const uint32_t kid = edgeTargets_[e];
      Node& k = nodes_[kid];
      k.fail = i == kStart ? kStart : next(n.fail, edgeBytes_[e]);
      const TrieNode& t = trie[order[kid]];
      k.longest = t.ends ? t.depth : nodes_[k.fail].longest;
    }
  }
  wipeMemory(kids.data(), kids.size() * sizeof(kids[0]));
  wipeMemory(trie.data(), trie.size() * sizeof(trie[0]));
}

SecretAutomaton::~SecretAutomaton() {
  wipeMemory(edgeBytes_.data(), edgeBytes_.size());
  wipeMemory(fromStart_.data(), sizeof fromStart_);
}

}  // namespace twk
