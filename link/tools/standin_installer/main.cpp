// A stand-in for the interface maker's driver installer in the Windows tests:
// the package server of the tests carries it in its driver package. It
// appends one line to the file TWK_STANDIN_INSTALLER_LOG names:
//   <its own path> | <arguments joined with " | "> | exit <code>
// and ends with the code TWK_STANDIN_INSTALLER_EXIT gives (0 when unset).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/path_text.h"
#include "platform/process.h"

int main() {
  const auto code = twk::platform::environmentVariable("TWK_STANDIN_INSTALLER_EXIT");
  const int exitCode = code ? std::atoi(code->c_str()) : 0;
  std::string line = twk::utf8FromPath(twk::platform::executablePath());
  for (const std::string& arg : twk::platform::commandLineArguments()) line += " | " + arg;
  line += " | exit " + std::to_string(exitCode) + "\n";
  if (const auto log = twk::platform::environmentVariable("TWK_STANDIN_INSTALLER_LOG")) {
    if (FILE* f = std::fopen(log->c_str(), "ab")) {
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
    }
  }
  return exitCode;
}
