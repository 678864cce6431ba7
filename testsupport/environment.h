#pragma once
#include <string>

namespace twk::testing {

// Sets or removes an environment variable of this process, as the program reads them.
void setEnv(const std::string& name, const std::string& value);
void unsetEnv(const std::string& name);

}  // namespace twk::testing
