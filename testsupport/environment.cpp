/*
 * Saves a variable's value when built and puts it back when destroyed, so nested objects for one
 * name unwind in reverse order.
 */
#include "testsupport/environment.h"

#include <cstdlib>

namespace twk::testing {

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::string& value)
    : name_(std::move(name)) {
  // Null from getenv leaves previous_ empty, and the destructor then removes the variable.
  if (const char* v = std::getenv(name_.c_str())) previous_ = v;
  setEnvironmentVariable(name_, value);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() { setEnvironmentVariable(name_, previous_); }

#ifndef _WIN32
void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}
#endif

}  // namespace twk::testing
