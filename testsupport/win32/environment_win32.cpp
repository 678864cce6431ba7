#include <windows.h>

#include <cstdlib>

#include "common/utf.h"
#include "testsupport/environment.h"

namespace twk::testing {

void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
  const std::u16string wname = utf8ToUtf16(name);
  const std::u16string wvalue = value ? utf8ToUtf16(*value) : std::u16string();
  // Both the system's block and the C library's copy, which getenv reads.
  SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(wname.c_str()),
                          value ? reinterpret_cast<const wchar_t*>(wvalue.c_str()) : nullptr);
  _wputenv_s(reinterpret_cast<const wchar_t*>(wname.c_str()), reinterpret_cast<const wchar_t*>(wvalue.c_str()));
}

}  // namespace twk::testing
