#pragma once
// Sets an environment variable for the life of the object and puts back what
// was there before (tests only: the environment is the process's).
#include <optional>
#include <string>

namespace twk::testing {

class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const std::string& value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// Sets (or, with nothing, removes) one variable where the C library and the
// system both see it.
void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value);

}  // namespace twk::testing
