#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "common/text.h"
#include "online/commander_transport.h"
#include "platform/process.h"

namespace twk {
namespace {

constexpr auto kNetshLimit = std::chrono::seconds(5);
constexpr auto kKeepAnswer = std::chrono::seconds(5);

std::mutex ssidMu;
std::function<std::string()> ssidQueryForTests;  // guarded by ssidMu
std::string cachedSSID;                          // guarded by ssidMu
std::chrono::steady_clock::time_point cachedAt;  // guarded by ssidMu
bool haveCached = false;                         // guarded by ssidMu

std::string queryNetsh() {
  const std::filesystem::path system = platform::systemDirectory();
  if (system.empty()) return {};
  const platform::ProcessRun run = platform::runHiddenProcess(
      system / "netsh.exe", {"wlan", "show", "interfaces"},
      std::chrono::duration_cast<std::chrono::milliseconds>(kNetshLimit));
  if (!run.started || run.timedOut || run.exitCode != 0) return {};
  return parseNetshSSID(run.output);
}

}  // namespace

std::string parseNetshSSID(std::string_view report) {
  std::size_t at = 0;
  while (at <= report.size()) {
    const std::size_t lf = report.find('\n', at);
    const std::string_view line =
        trimSpace(report.substr(at, lf == std::string_view::npos ? std::string_view::npos : lf - at));
    const std::size_t colon = line.find(':');
    if (startsWith(toLowerAscii(line), "ssid") && colon != std::string_view::npos) {
      return std::string(trimSpace(line.substr(colon + 1)));
    }
    if (lf == std::string_view::npos) break;
    at = lf + 1;
  }
  return {};
}

void setOnlineSSIDQueryForTests(std::function<std::string()> query) {
  std::lock_guard lock(ssidMu);
  ssidQueryForTests = std::move(query);
  haveCached = false;
}

std::string onlineCurrentSSID() {
  std::lock_guard lock(ssidMu);
  if (ssidQueryForTests) return ssidQueryForTests();
  const auto t = std::chrono::steady_clock::now();
  if (haveCached && t - cachedAt < kKeepAnswer) return cachedSSID;
  cachedSSID = queryNetsh();
  cachedAt = std::chrono::steady_clock::now();
  haveCached = true;
  return cachedSSID;
}

}  // namespace twk
