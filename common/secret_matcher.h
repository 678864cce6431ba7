#pragma once
// Where a set of secrets stands in a text, by every reading a peer's decoder
// may give it (common/escaped_views.h): each "%", "\" and "+" read both as the
// start of an escape and as itself, from every byte on, escapes of several
// kinds in one form. What is found: every occurrence of a secret; and, where a
// text may have been cut (its ends, and a mark "[redacted]" in it), a piece
// of 8 bytes or more of a secret that goes on past it: its beginning at the
// end of the text or before a mark, its end at the start of the text or after
// a mark, with the mark (at an end of the text, with an escape cut there in
// part). The secrets are looked for as given and as Base64 at each of its
// three alignments (inside a longer Base64 text too).
//
// One pass each way over the text, whatever the number and length of the
// secrets: readings that part at an escape go on side by side only as long as
// one of them holds a beginning of a secret the other does not.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/escaped_views.h"
#include "common/secret_automaton.h"

namespace twk {

inline constexpr std::string_view kRedactedMark = "[redacted]";

// The fewest bytes of a secret that count as a piece of it where a text may be cut.
inline constexpr std::size_t kSecretPieceBytes = 8;

// The most bytes of text one byte of a secret may take written back: "\u00XX".
inline constexpr std::size_t kSecretFormBytesPerByte = 6;

// Bytes [from, to) of a text.
struct SecretSpan {
  uint32_t from = 0;
  uint32_t to = 0;
};

// The secret and its Base64 forms: at each alignment, the characters that
// hang on the secret's bytes alone (what any Base64 text holding it shows).
std::vector<std::string> secretForms(std::string_view secret);

class SecretMatcher {
 public:
  // Each secret with its forms; empty ones are passed over. The matcher wipes
  // what it holds of them when it goes.
  explicit SecretMatcher(std::span<const std::string_view> secrets);
  SecretMatcher(const SecretMatcher&) = delete;
  SecretMatcher& operator=(const SecretMatcher&) = delete;

  bool empty() const { return forward_.empty(); }
  // Bytes of the longest secret written back, each byte as an escape.
  std::size_t longestForm() const { return longestSecret_ * kSecretFormBytesPerByte; }
  // The most bytes of text that anything found may take, beside a boundary.
  std::size_t reach() const { return forward_.longestString() * kSecretFormBytesPerByte + kLongestEscape; }
  // Bytes of the longest form.
  std::size_t longestFormBytes() const { return forward_.longestString(); }

  // Adds what it finds in the text to `out`, except what lies inside one
  // mark. marks: the starts of the marks in the text, ascending. A text that
  // starts (ends) where its whole did not is not cut there.
  void find(std::string_view text, std::span<const uint32_t> marks, bool startIsCut, bool endIsCut,
            std::vector<SecretSpan>& out) const;

  // Whether some form holds a whole mark.
  bool holdsMark() const { return holdsMark_; }
  // What find() would find that begins in the mark at `mark` (one of marks)
  // and goes past it; with no form holding a whole mark, all that the text
  // after a mark can make with it. True when the text ended before all of it was read.
  bool findFromMark(std::string_view text, std::span<const uint32_t> marks, uint32_t mark, bool endIsCut,
                    std::vector<SecretSpan>& out) const;
  // The same for what ends in the mark and begins before it.
  bool findUpToMark(std::string_view text, std::span<const uint32_t> marks, uint32_t mark, bool startIsCut,
                    std::vector<SecretSpan>& out) const;
  // Read on from a mark ending at `from` as long as something begun in the
  // mark is held: where the farthest occurrence that begins in the mark ends
  // (`from` for none); kUndecided where a byte could be read otherwise than as
  // it stands or `bound` (where the text or a mark begins) comes near.
  static constexpr uint32_t kUndecided = UINT32_MAX;
  uint32_t eatenAfterMark(std::string_view text, uint32_t from, uint32_t bound) const;
  // The same back from a mark beginning at `to`: where the farthest occurrence that ends in it begins.
  uint32_t eatenBeforeMark(std::string_view text, uint32_t to, uint32_t bound) const;
  // For each place p of the text, where the widest beginning of a secret that
  // ends there begins (UINT32_MAX: none): what a mark at p would take with it.
  void piecesBefore(std::string_view text, std::span<const uint32_t> marks, std::vector<uint32_t>& start) const;
  // For each place p, where the widest end of a secret that begins there ends (0: none).
  void piecesAfter(std::string_view text, std::span<const uint32_t> marks, std::vector<uint32_t>& end) const;

 private:
  struct Forms;
  explicit SecretMatcher(const Forms& forms);

  SecretAutomaton forward_;
  SecretAutomaton backward_;  // the forms back to front
  std::size_t longestSecret_ = 0;
  bool holdsMark_ = false;
  SecretAutomaton::State afterMark_ = SecretAutomaton::kStart;   // of a mark read from the start
  SecretAutomaton::State beforeMark_ = SecretAutomaton::kStart;  // of one read back from its end
};

// The starts of the marks in a text, ascending.
std::vector<uint32_t> markStarts(std::string_view text);

// How far a text read on from `from` (back from `to`) may go and still hold
// what a form of `bytes` bytes makes: past it every reading of the text, each
// escape read either way, decodes more (and no further than `far`). Nothing
// found that begins (ends) there reaches past it.
uint32_t readingReachAfter(std::string_view text, uint32_t from, std::size_t bytes, std::size_t far);
uint32_t readingReachBefore(std::string_view text, uint32_t to, std::size_t bytes, std::size_t far);

}  // namespace twk
