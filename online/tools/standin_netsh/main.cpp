// A stand-in for netsh in the Windows tests: installed at the system path of
// netsh.exe in the test prefix, it answers the Wi-Fi network query as
// TWK_STANDIN_NETSH says (tests set it before the query starts):
//   unset          no wireless interface: a one-line report, exit code 1
//   ssid:<name>    the report of one connected interface with that network name
//   hang           never ends by itself
//   hold:<folder>  never ends by itself, and holds "netsh-<pid>.held" in the
//                  folder shut meanwhile: a test sees that this query still runs
//   <code>         exits with that code, without output
// Anything but "wlan show interfaces" is refused with exit code 2.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/win32/wide.h"

namespace {

int run(const std::vector<std::string>& args) {
  if (args != std::vector<std::string>{"wlan", "show", "interfaces"}) {
    std::fprintf(stderr, "stand-in netsh: not the interface query\n");
    return 2;
  }
  const char* mode = std::getenv("TWK_STANDIN_NETSH");
  if (!mode) {
    std::printf("There is no wireless interface on the system.\r\n");
    return 1;
  }
  const std::string m = mode;
  if (m == "hang") {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  if (m.rfind("hold:", 0) == 0) {
    const std::wstring file = twk::platform::wide(m.substr(5)) + L"\\netsh-" + std::to_wstring(GetCurrentProcessId()) + L".held";
    // No sharing: until this process ends, nobody else opens the file.
    if (CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr) == INVALID_HANDLE_VALUE)
      return 3;
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  if (m.rfind("ssid:", 0) == 0) {
    std::printf(
        "\r\nThere is 1 interface on the system:\r\n\r\n"
        "    Name                   : Wi-Fi\r\n"
        "    Description            : Stand-in Wireless Adapter\r\n"
        "    State                  : connected\r\n"
        "    SSID                   : %s\r\n"
        "    BSSID                  : 02:00:00:00:00:01\r\n"
        "    Radio type             : 802.11n\r\n\r\n",
        m.substr(5).c_str());
    std::fflush(stdout);
    return 0;
  }
  return std::atoi(m.c_str());
}

}  // namespace

int main() { return run(twk::platform::commandLineArguments()); }
