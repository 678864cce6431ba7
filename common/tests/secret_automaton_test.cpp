/*
 * Feeds texts to SecretAutomaton one byte at a time, from kStart on, and compares each state with
 * a slow search through the text's suffixes. A table of chosen strings and a run of random ones
 * both go through expectSameAsSuffixes, with different sets of quick bytes that must not change
 * the answers. The last test sets nextQuick against next, with one Shortcuts object carried from
 * call to call.
 */
#include "common/secret_automaton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace twk {
namespace {

// With longer set, a string equal to s does not count. For s = "ab", the list {"ab"} gives true
// without longer and false with it, while {"abc"} gives true both ways.
bool isPrefixOfSome(std::string_view s, const std::vector<std::string>& strings, bool longer) {
  for (const std::string& t : strings) {
    if (t.size() >= s.size() + (longer ? 1 : 0) && t.compare(0, s.size(), s) == 0) return true;
  }
  return false;
}

// After every byte of the text, what the automaton says against what the
// text's suffixes plainly are: the longest that begins a string, the longest
// that is one, whether a longer string goes on from it, and each shorter one.
void expectSameAsSuffixes(const std::vector<std::string>& strings, std::string_view quick, std::string_view text) {
  // The views borrow the bytes of strings, which the caller keeps alive until the check is over.
  std::vector<std::string_view> views;
  for (const std::string& s : strings) views.push_back(s);
  const SecretAutomaton a(views, quick);
  // The automaton gets the empty strings too, but the expected answers are worked out without
  // them, so an empty string must not count as found or change a state.
  std::vector<std::string> nonEmpty;
  for (const std::string& s : strings) {
    if (!s.empty()) nonEmpty.push_back(s);
  }
  SecretAutomaton::State state = SecretAutomaton::kStart;
  for (std::size_t i = 1; i <= text.size(); ++i) {
    state = a.next(state, static_cast<unsigned char>(text[i - 1]));
    std::vector<std::size_t> beginnings;  // longest first
    std::size_t longest = 0;
    // Going from the whole text so far down to one byte puts beginnings in the order in which
    // shorter() must visit them. With "aab", "ab", "b" and "abaab", after "aab" they are 3, 2, 1
    // and longest is 3; only "ab" goes on, to "abaab".
    for (std::size_t l = i; l > 0; --l) {
      const std::string_view suffix = text.substr(i - l, l);
      if (!isPrefixOfSome(suffix, nonEmpty, false)) continue;
      beginnings.push_back(l);
      for (const std::string& s : nonEmpty) {
        if (s == suffix) longest = std::max(longest, l);
      }
    }
    const std::string at = "after \"" + std::string(text.substr(0, i)) + "\"";
    // When no string ends here, longest is still 0, and longestEnding must say 0 as well.
    ASSERT_EQ(a.longestEnding(state), longest) << at;
    SecretAutomaton::State s = state;
    // shorter() is followed on a copy, as the next byte has to go on from the deepest state and
    // not from the end of this chain.
    for (const std::size_t l : beginnings) {
      ASSERT_EQ(a.depth(s), l) << at;
      ASSERT_EQ(a.goesOn(s), isPrefixOfSome(text.substr(i - l, l), nonEmpty, true)) << at;
      s = a.shorter(s);
    }
    // The chain must reach kStart right after the last beginning: a link too many or too few fails
    // here.
    ASSERT_EQ(s, SecretAutomaton::kStart) << at;
    ASSERT_EQ(a.depth(s), 0u);
  }
}

TEST(SecretAutomaton, EveryStateIsTheLongestBeginningThatEndsThere) {
  struct Case {
    const char* what;
    std::vector<std::string> strings;
    std::string text;
  };
  const Case cases[] = {
      {"one string", {"abcab"}, "xabcabcabx"},
      {"strings inside others and alike", {"aab", "ab", "b", "aab", "", "abaab"}, "aabaabab%aabb"},
      {"a string that repeats itself", {"%a%a%a%a%a"}, "%a%a%a%a%a%a%\\a%a%a% a%"},
      {"strings that differ only at the end", {"ab%c", "ab%d", "ab%", "ab\\c"}, "ab%cab%dab%eab\\cab"},
      {"bytes above 127", {"\xC5\xBC\xC3\xB3", "\xFF\x00\xFF"}, std::string("\xC5\xBC\xC3\xB3\xFF\x00\xFF\xFF", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectSameAsSuffixes(c.strings, "", c.text);
    // The same strings and text again, now with quick bytes that occur in some of the cases,
    // against the same expected answers.
    expectSameAsSuffixes(c.strings, "%\\ ", c.text);
  }
}

TEST(SecretAutomaton, RandomStringsOverFewBytesGiveTheSameStatesWithAndWithoutQuickBytes) {
  // The seed is fixed, so a failing round comes back with the same strings on the next run.
  std::mt19937 random(7);
  const std::string alphabet = "ab% \\";
  for (int round = 0; round < 200; ++round) {
    // One to five strings of 0 to 8 bytes over five characters, so that empty strings, equal ones
    // and shared beginnings can turn up.
    std::vector<std::string> strings(1 + random() % 5);
    for (std::string& s : strings) {
      s.resize(random() % 9);
      for (char& c : s) c = alphabet[random() % alphabet.size()];
    }
    std::string text(random() % 40, 'a');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    SCOPED_TRACE(round);
    expectSameAsSuffixes(strings, round % 2 == 0 ? "% \\" : "b", text);
    // An ASSERT in the helper returns only from the helper, so the loop has to stop itself after
    // the first failing round.
    if (HasFatalFailure()) return;
  }
}

// Strings that repeat themselves make long walks down shorter beginnings: a
// reader that keeps what it walked must still land where a plain walk does,
// from every state, whatever it walked before.
TEST(SecretAutomaton, WhatAReaderKeptOfItsWalksLeadsWhereTheWalkDoes) {
  const std::vector<std::string> strings = {std::string(40, 'a'), "ab" + std::string(30, 'a') + "%",
                                            "abababababababababababababab1", "abcabcabcabcabcabcabcabcx"};
  std::vector<std::string_view> views(strings.begin(), strings.end());
  const SecretAutomaton a(views, "%");
  // Holds kStart and the state after each byte of each string; strings that begin alike may put
  // the same state in more than once.
  std::vector<SecretAutomaton::State> states = {SecretAutomaton::kStart};
  for (const std::string& s : strings) {
    SecretAutomaton::State state = SecretAutomaton::kStart;
    for (const char c : s) states.push_back(state = a.next(state, static_cast<unsigned char>(c)));
  }
  // Bytes that go on from some of the states, the quick byte "%", and "z", which none of the
  // strings holds.
  const std::string bytes = "abcx1%z";
  std::vector<std::pair<SecretAutomaton::State, unsigned char>> asks;
  for (const SecretAutomaton::State s : states) {
    for (const char c : bytes) asks.emplace_back(s, static_cast<unsigned char>(c));
  }
  std::mt19937 random(11);
  for (int round = 0; round < 4; ++round) {
    // A new order each round fills the shortcuts along another path, so an answer that depends on
    // earlier walks would show.
    std::shuffle(asks.begin(), asks.end(), random);
    SecretAutomaton::Shortcuts known;
    // The second pass repeats each question with the shortcuts the first pass left behind.
    for (int twice = 0; twice < 2; ++twice) {
      for (const auto& [s, c] : asks) {
        ASSERT_EQ(a.nextQuick(s, c, known), a.next(s, c)) << "state " << s << " byte " << c;
      }
    }
  }
}

}  // namespace
}  // namespace twk
