#pragma once
// Secrets taken out of texts that came from outside (a server's reply, a
// page's request) before such a text is logged, shown or kept in an error. A
// peer may write a secret back as it got it or escaped, in any reading a
// decoder may give the text: what common/secret_matcher.h finds goes under the
// mark "[redacted]", and nothing else of the text changes.
//
// Found things that overlap one another, or a mark already in the text, go
// under one mark together; one that lies wholly inside a mark already there
// is that mark and stays; ones side by side stay two. The marks made are
// looked beside again, as the text they make with their neighbours reads,
// until nothing more is found: what is left is a text in which nothing would
// be found. The text is read in a pass each way whatever the secrets, and
// beside each mark made only as far as a secret's form reaches; a peer's text
// is cut to what is kept before it is scrubbed.
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/secret_matcher.h"

namespace twk {

// What is kept of the beginning of a text: the scrubbed text, and how many
// bytes of the text it stands for (a secret across the cut goes whole).
struct RedactedPrefix {
  std::string text;
  std::size_t textBytes = 0;
};

// Made once for a set of secrets (or for matchers of several sets, shared
// with other redactors) and used from any thread.
class SecretRedactor {
 public:
  explicit SecretRedactor(std::span<const std::string_view> secrets);
  explicit SecretRedactor(std::vector<std::shared_ptr<const SecretMatcher>> matchers);

  bool empty() const;
  // Bytes of the longest form of the longest secret.
  std::size_t longestForm() const;

  std::string redact(std::string_view text) const;
  // The first `keep` bytes of the text (whole characters, no escape or mark
  // cut), scrubbed; a secret written across the cut goes whole under its
  // mark. The text is read at most keep + longestForm() bytes far: as far
  // past the cut as some reading of it holds no more than the longest form.
  RedactedPrefix redactPrefix(std::string_view text, std::size_t keep) const;

  // Where the marks go in the text: the spans each one takes, ascending.
  // endIsCut false: the text goes on past its end, unseen.
  std::vector<SecretSpan> marked(std::string_view text, bool endIsCut = true) const;

 private:
  std::vector<std::shared_ptr<const SecretMatcher>> matchers_;
};

// The text with each span (ascending, apart) under one mark.
std::string withMarks(std::string_view text, std::span<const SecretSpan> spans);

std::string redactSecrets(std::string_view text, std::span<const std::string_view> secrets);
RedactedPrefix redactSecretsPrefix(std::string_view text, std::span<const std::string_view> secrets, std::size_t keep);

}  // namespace twk
