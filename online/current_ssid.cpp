#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "common/sync.h"
#include "common/text.h"
#include "online/commander_transport.h"
#include "platform/process.h"

namespace twk {
namespace {

constexpr auto kNetshLimit = std::chrono::seconds(5);
constexpr auto kKeepAnswer = std::chrono::seconds(5);

// The last answer and the query behind it. The lock is never held while netsh
// runs: a reader of the kept answer never waits for a query.
std::mutex ssidMu;
std::function<std::string()> ssidQueryForTests;  // guarded by ssidMu
std::string keptSSID;                            // guarded by ssidMu
std::chrono::steady_clock::time_point keptAt;    // guarded by ssidMu
bool haveKept = false;                           // guarded by ssidMu
bool backgroundQuery = false;                    // guarded by ssidMu: one runs
uint64_t ssidGeneration = 0;                     // guarded by ssidMu: renewed by a test's query

std::string queryNetsh() {
  const std::filesystem::path system = platform::systemDirectory();
  if (system.empty()) return {};
  const platform::ProcessRun run = platform::runHiddenProcess(
      system / "netsh.exe", {"wlan", "show", "interfaces"},
      std::chrono::duration_cast<std::chrono::milliseconds>(kNetshLimit));
  if (!run.started || run.timedOut || run.exitCode != 0) return {};
  return parseNetshSSID(run.output);
}

bool keptAnswerFreshLocked() { return haveKept && std::chrono::steady_clock::now() - keptAt < kKeepAnswer; }

void keepSSIDLocked(std::string answer) {
  keptSSID = std::move(answer);
  keptAt = std::chrono::steady_clock::now();
  haveKept = true;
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
  haveKept = false;
  backgroundQuery = false;  // one still running belongs to the query before and keeps nothing
  ++ssidGeneration;
}

std::string onlineCurrentSSID() {
  std::function<std::string()> testQuery;
  uint64_t generation = 0;
  {
    std::lock_guard lock(ssidMu);
    if (ssidQueryForTests) testQuery = ssidQueryForTests;
    else if (keptAnswerFreshLocked()) return keptSSID;
    generation = ssidGeneration;
  }
  if (testQuery) return testQuery();
  std::string answer = queryNetsh();
  std::lock_guard lock(ssidMu);
  if (generation == ssidGeneration) keepSSIDLocked(answer);
  return answer;
}

std::string onlineKnownSSID() {
  std::lock_guard lock(ssidMu);
  if (!keptAnswerFreshLocked() && !backgroundQuery) {
    backgroundQuery = true;
    startTask([query = ssidQueryForTests, generation = ssidGeneration] {
      std::string answer = query ? query() : queryNetsh();
      std::lock_guard lock(ssidMu);
      if (generation != ssidGeneration) return;
      keepSSIDLocked(std::move(answer));
      backgroundQuery = false;
    });
  }
  return haveKept ? keptSSID : std::string();
}

}  // namespace twk
