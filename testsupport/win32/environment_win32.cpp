#include "platform/win32/wide.h"
#include "testsupport/environment.h"

namespace twk::testing {

void setEnv(const std::string& name, const std::string& value) {
  SetEnvironmentVariableW(platform::wide(name).c_str(), platform::wide(value).c_str());
}
void unsetEnv(const std::string& name) { SetEnvironmentVariableW(platform::wide(name).c_str(), nullptr); }

}  // namespace twk::testing
