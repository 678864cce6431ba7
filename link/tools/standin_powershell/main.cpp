// A stand-in for PowerShell in the Windows tests: installed at the system path
// of powershell.exe in the test prefix, it answers the program's USB query as
// TWK_STANDIN_POWERSHELL says (tests set it before the query starts):
//   unset          no device: exits 1 without output
//   hang           never ends by itself
//   <code>         exits with that code, without output
//   <code>|a|b...  writes each line ("a", "b", ...) and exits with that code
//   <code>:text    writes the text as it stands (it may hold "|" and line
//                  breaks, as the query's device lines do) and exits with that code
// Anything but the USB query is refused with exit code 2.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"

namespace {

int run(const std::vector<std::string>& args) {
  bool query = false;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "-Command" && args[i + 1].find("Get-PnpDevice") != std::string::npos) query = true;
  }
  if (!query) {
    std::fprintf(stderr, "stand-in powershell: not the USB query\n");
    return 2;
  }
  const char* mode = std::getenv("TWK_STANDIN_POWERSHELL");
  if (!mode) return 1;
  const std::string m = mode;
  if (m == "hang") {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  if (const std::size_t colon = m.find(':'); colon != std::string::npos && m.find('|') > colon) {
    std::printf("%s\r\n", m.substr(colon + 1).c_str());
    std::fflush(stdout);
    return std::atoi(m.substr(0, colon).c_str());
  }
  const std::size_t bar = m.find('|');
  const int code = std::atoi(m.substr(0, bar).c_str());
  for (std::size_t at = bar; at != std::string::npos;) {
    const std::size_t next = m.find('|', at + 1);
    std::printf("%s\r\n", m.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1).c_str());
    at = next;
  }
  std::fflush(stdout);
  return code;
}

}  // namespace

int main() { return run(twk::platform::commandLineArguments()); }
