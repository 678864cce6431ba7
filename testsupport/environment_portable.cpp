/*
 * Sets a process environment variable, replacing an old value, or removes it, through POSIX calls.
 */
#ifndef _WIN32
#include <cstdlib>

#include "testsupport/environment.h"

namespace twk::testing {

void setEnv(const std::string& name, const std::string& value) { ::setenv(name.c_str(), value.c_str(), 1); }
void unsetEnv(const std::string& name) { ::unsetenv(name.c_str()); }

}  // namespace twk::testing
#endif
