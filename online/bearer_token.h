#pragma once
// The bearer token of a run request. It travels only to the worker's standard
// input and into the upload's "Authorization" header; it has no text form of its
// own, the technical log prints it as "[redacted]", and the token of a request
// that was accepted is also scrubbed from any log line that would carry it
// some other way.
#include <string>

#include "common/error.h"

namespace twk {

class BearerToken {
 public:
  BearerToken() = default;
  explicit BearerToken(std::string value);

  bool blank() const;
  // Every character visible ASCII (0x21-0x7E), as a bearer token's grammar has
  // it: no blank, no control character, nothing a header line could narrow
  // into one.
  bool visibleAscii() const;
  // Long enough, trimmed, to be a credential at all (and to be scrubbed from the log).
  bool longEnough() const;
  // From now on no log line of this process holds it. Only for the token of
  // an accepted request: a page's refused request registers nothing.
  void keepOutOfLog() const;
  // For the two places the token must go: the worker's input and the upload header.
  const std::string& secretValue() const { return value_; }
  // "Bearer <token>", or an error for a token that is not visible ASCII: a
  // control character would end the header line and begin a header of its own.
  Result<std::string> authorizationHeader() const;

 private:
  std::string value_;
};

}  // namespace twk
