#pragma once
// The log secrets are the process's own: a test that registers any (an
// accepted run request does) starts from none and puts the set back after.
#include <string>
#include <vector>

#include "online/log_redaction.h"

namespace twk::testing {

class ScopedLogSecrets {
 public:
  ScopedLogSecrets() : saved_(registeredLogSecrets()) { restoreLogSecrets({}); }
  ~ScopedLogSecrets() { restoreLogSecrets(saved_); }
  ScopedLogSecrets(const ScopedLogSecrets&) = delete;
  ScopedLogSecrets& operator=(const ScopedLogSecrets&) = delete;

 private:
  std::vector<std::string> saved_;
};

}  // namespace twk::testing
