#pragma once
// Many byte strings looked for at once, in one pass over a text whatever their
// number and length (Aho-Corasick): after each byte, the longest of them that
// ends there. The tables spell the strings out, so they are wiped when the
// automaton goes.
//
// The states are numbered in the order of a walk of the strings' tree, each
// beginning before its longer ones: a string read on its way lies in memory
// one state after the other. For a few bytes given at the start, the next
// state is in a table of its own (nextQuick): a reading that forks at such a
// byte from deep inside a long string takes it in one step, not a walk down
// all the shorter beginnings that end there.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace twk {

class SecretAutomaton {
 public:
  using State = uint32_t;
  static constexpr State kStart = 0;
  static constexpr std::size_t kMostQuickBytes = 4;

  // Empty strings are passed over. quickBytes: at most kMostQuickBytes bytes
  // whose next state is kept for every state (where some string holds them).
  explicit SecretAutomaton(std::span<const std::string_view> strings, std::string_view quickBytes = {});
  ~SecretAutomaton();
  SecretAutomaton(const SecretAutomaton&) = delete;
  SecretAutomaton& operator=(const SecretAutomaton&) = delete;

  // The state after one more byte.
  State next(State s, unsigned char c) const {
    // A byte no string holds leads back to the start at once.
    if (used_[c]) {
      for (; s != kStart; s = nodes_[s].fail) {
        if (const State* to = edgeTo(s, c)) return *to;
      }
    }
    return fromStart_[c];
  }
  // The same, in one look for a quick byte.
  State nextQuick(State s, unsigned char c) const {
    if (const int q = quickIndex_[c]; q >= 0) return quick_[s * quickBytes_ + static_cast<std::size_t>(q)];
    return next(s, c);
  }
  // Next states one reader of the automaton found by a long walk down
  // shorter beginnings, kept for every state met on the way: readings that
  // fork again and again from deep inside a string that repeats itself walk
  // each stretch once. Wiped when it goes.
  class Shortcuts {
   public:
    Shortcuts() = default;
    ~Shortcuts();
    Shortcuts(const Shortcuts&) = delete;
    Shortcuts& operator=(const Shortcuts&) = delete;

   private:
    friend class SecretAutomaton;
    const State* find(uint64_t key) const;
    void keep(uint64_t key, State to);
    std::vector<uint64_t> keys_;  // 0: free (a key holds its state plus one)
    std::vector<State> to_;
    std::size_t count_ = 0;
    std::vector<State> walked_;
  };
  // nextQuick, with what the reader walked before.
  State nextQuick(State s, unsigned char c, Shortcuts& known) const;
  // Bytes of the longest string that ends where this state stands; 0 for none.
  uint32_t longestEnding(State s) const {
    const uint32_t d = nodes_[s].depth;
    if ((d & kEndsBit) == 0) return 0;
    return (d & kOwnBit) != 0 ? d & kDepthBits : endingAt(s);
  }
  // Bytes of the longest beginning of a string that ends where this state stands.
  uint32_t depth(State s) const { return nodes_[s].depth & kDepthBits; }
  // The state of the longest shorter beginning that ends where this one does.
  State shorter(State s) const { return nodes_[s].fail; }
  // Whether a longer string begins with this state's beginning.
  bool goesOn(State s) const { return nodes_[s + 1].firstEdge != nodes_[s].firstEdge; }
  bool empty() const { return longestString_ == 0; }
  std::size_t longestString() const { return longestString_; }

 private:
  // Most states end no string: those where one ends are marked in their
  // depth (kOwnBit: the state's whole beginning is one), the others listed
  // apart. One more state after the last holds where its edges end.
  static constexpr uint32_t kEndsBit = 0x80000000u;
  static constexpr uint32_t kOwnBit = 0x40000000u;
  static constexpr uint32_t kDepthBits = 0x3FFFFFFFu;
  struct Node {
    uint32_t fail = kStart;
    uint32_t depth = 0;
    uint32_t firstEdge = 0;
  };
  static const unsigned char* findLinear(const unsigned char* first, const unsigned char* last, unsigned char c) {
    while (first != last && *first != c) ++first;
    return first;
  }
  static const unsigned char* findSorted(const unsigned char* first, const unsigned char* last, unsigned char c);
  // The state s's edge for c leads to, if it has one.
  const State* edgeTo(State s, unsigned char c) const {
    const uint32_t firstEdge = nodes_[s].firstEdge;
    const unsigned char* first = edgeBytes_.data() + firstEdge;
    const unsigned char* last = edgeBytes_.data() + nodes_[s + 1].firstEdge;
    const unsigned char* at = last - first <= 8 ? findLinear(first, last, c) : findSorted(first, last, c);
    return at != last ? &edgeTargets_[firstEdge + static_cast<std::size_t>(at - first)] : nullptr;
  }
  uint32_t endingAt(State s) const;

  std::vector<Node> nodes_;
  std::vector<std::pair<State, uint32_t>> endings_;  // by state: the longest string that ends there
  std::vector<unsigned char> edgeBytes_;  // each node's edges together, in byte order
  std::vector<uint32_t> edgeTargets_;
  std::array<State, 256> fromStart_{};
  std::array<bool, 256> used_{};          // bytes some string holds
  std::array<int8_t, 256> quickIndex_{};  // -1: not a quick byte (or one no string holds)
  std::size_t quickBytes_ = 0;
  std::vector<State> quick_;  // per state, the next one for each quick byte
  std::size_t longestString_ = 0;
};

}  // namespace twk
