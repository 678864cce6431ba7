#pragma once
// Secrets taken out of texts that came from outside (a server's reply, a
// page's request) before such a text is logged, shown or kept in an error. A
// peer may write a secret back as it got it or escaped: each secret is found
// as written, JSON-escaped (\" \\ \/ \n \uXXXX ...), percent-encoded (%XX in
// either case) and form-encoded ("+" for a blank). Base64 forms are secrets of
// their own: the caller passes them.
#include <span>
#include <string>
#include <string_view>

namespace twk {

inline constexpr std::string_view kRedactedMark = "[redacted]";

// The text with every occurrence of a secret, in any form above, replaced by
// kRedactedMark. Occurrences that overlap one another, or a mark already in
// the text, go under one mark together, so nothing of either is left; one that
// lies wholly inside a mark already there is that mark and stays. The result
// is searched again until it holds no secret (a mark next to the text around it
// can make one). Empty secrets are passed over.
std::string redactSecrets(std::string_view text, std::span<const std::string_view> secrets);

}  // namespace twk
