#pragma once
// Secrets taken out of texts that came from outside (a server's reply, a
// page's request) before such a text is logged, shown or kept in an error. A
// peer may write a secret back as it got it or escaped: each secret is found
// as written, JSON-escaped (\" \\ \/ \n \uXXXX ...), percent-encoded (%XX in
// either case) and form-encoded ("+" for a blank), each read the way a
// decoder reads the text, left to right (a form that a neighbouring "%4" or
// backslash would swallow into its own escape is read as that escape). Base64
// forms are secrets of their own: the caller passes them.
//
// The time is linear in the text's length for any set of secrets, and a peer's
// text is cut to what is kept before it is scrubbed.
#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace twk {

class SecretAutomaton;

inline constexpr std::string_view kRedactedMark = "[redacted]";

// The most bytes of text one byte of a secret may take written back: "\u00XX".
inline constexpr std::size_t kSecretFormBytesPerByte = 6;

// What is kept of the beginning of a text: the scrubbed text, and how many
// bytes of the text it stands for (a secret across the cut goes whole).
struct RedactedPrefix {
  std::string text;
  std::size_t textBytes = 0;
};

// Every occurrence of a secret, in any form above, is replaced by
// kRedactedMark. Occurrences that overlap one another, or a mark already in
// the text, go under one mark together, so nothing of either is left; one that
// lies wholly inside a mark already there is that mark and stays. An
// occurrence that a mark and the text beside it make goes under the mark too,
// and so does a piece of 8 bytes or more of a secret right beside a mark
// already there (its beginning before it, or its end after it): what is left
// of a secret that overlapped another one that a text was scrubbed of.
// Empty secrets are passed over. The redactor is made once for a set of secrets and used from
// any thread; it wipes what it holds of them when it goes.
class SecretRedactor {
 public:
  explicit SecretRedactor(std::span<const std::string_view> secrets);
  ~SecretRedactor();
  SecretRedactor(const SecretRedactor&) = delete;
  SecretRedactor& operator=(const SecretRedactor&) = delete;

  bool empty() const;
  // Bytes of the longest form of the longest secret.
  std::size_t longestForm() const;

  std::string redact(std::string_view text) const;
  // The first `keep` bytes of the text (whole characters, no escape cut),
  // scrubbed; a secret written across the cut goes whole under its mark. The
  // text is read keep + longestForm() bytes far, and only where a mark could be
  // part of a secret further, until that much of it follows the cut scrubbed.
  RedactedPrefix redactPrefix(std::string_view text, std::size_t keep) const;

 private:
  const SecretAutomaton& reversed() const;
  std::string redactOnce(std::string_view text) const;

  std::unique_ptr<SecretAutomaton> automaton_;
  std::vector<std::string> backwards_;  // each secret back to front
  mutable std::once_flag reversedOnce_;
  mutable std::unique_ptr<SecretAutomaton> reversed_;  // of backwards_, once asked for
  bool touchesMark_ = false;  // a secret that a mark could make part of
};

std::string redactSecrets(std::string_view text, std::span<const std::string_view> secrets);
RedactedPrefix redactSecretsPrefix(std::string_view text, std::span<const std::string_view> secrets, std::size_t keep);

}  // namespace twk
