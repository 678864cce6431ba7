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
  // The trie first, each node's children as (byte, node) pairs.
  struct TrieNode {
    std::vector<std::pair<unsigned char, uint32_t>> kids;
    uint32_t depth = 0;
    bool ends = false;
  };
  std::vector<TrieNode> trie(1);
  for (std::string_view s : strings) {
    if (s.empty()) continue;
    longestString_ = std::max(longestString_, s.size());
    uint32_t at = 0;
    for (const char ch : s) {
      const auto c = static_cast<unsigned char>(ch);
      auto& kids = trie[at].kids;
      const auto it = std::find_if(kids.begin(), kids.end(), [c](const auto& k) { return k.first == c; });
      if (it != kids.end()) {
        at = it->second;
        continue;
      }
      const auto id = static_cast<uint32_t>(trie.size());
      kids.emplace_back(c, id);
      const uint32_t depth = trie[at].depth + 1;
      trie.emplace_back();
      trie[id].depth = depth;
      at = id;
    }
    trie[at].ends = true;
  }

  // Breadth first, so that every node comes after the shorter ones its failure may lead to.
  std::vector<uint32_t> order{0};
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto& kids = trie[order[i]].kids;
    std::sort(kids.begin(), kids.end());
    for (const auto& k : kids) order.push_back(k.second);
  }
  std::vector<uint32_t> renamed(trie.size());
  for (std::size_t i = 0; i < order.size(); ++i) renamed[order[i]] = static_cast<uint32_t>(i);

  nodes_.resize(trie.size());
  edgeBytes_.reserve(trie.size());
  edgeTargets_.reserve(trie.size());
  fromStart_.fill(kStart);
  for (std::size_t i = 0; i < order.size(); ++i) {
    const TrieNode& t = trie[order[i]];
    Node& n = nodes_[i];
    n.firstEdge = static_cast<uint32_t>(edgeBytes_.size());
    n.edges = static_cast<uint32_t>(t.kids.size());
    n.depth = t.depth;
    for (const auto& [c, kid] : t.kids) {
      edgeBytes_.push_back(c);
      edgeTargets_.push_back(renamed[kid]);
    }
  }
  for (const auto& [c, kid] : trie[0].kids) fromStart_[c] = renamed[kid];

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
  for (TrieNode& t : trie) wipeMemory(t.kids.data(), t.kids.size() * sizeof(t.kids[0]));
}

SecretAutomaton::~SecretAutomaton() {
  wipeMemory(edgeBytes_.data(), edgeBytes_.size());
  wipeMemory(fromStart_.data(), sizeof fromStart_);
}

}  // namespace twk
