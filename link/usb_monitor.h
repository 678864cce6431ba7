#pragma once
// The USB presence of the interface: the Plug and Play query and the monitor
// task that repeats it, with the last result every reader shares.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "common/sync.h"
#include "platform/process.h"

namespace twk {

// What one query found. Unknown (it did not start or ran out of time) says
// nothing about the interface: the previous state stands.
struct USBQueryResult {
  enum class Outcome { Present, Absent, Unknown };
  Outcome outcome = Outcome::Unknown;
  std::string description;  // one line per device found; the absent text otherwise

  bool present() const { return outcome == Outcome::Present; }
};

// The text of an absent (or never found) interface.
inline constexpr const char* kNoUSBDeviceText = "nie wykryto urządzenia";
// A query that does not end within this is ended and counts as unknown.
constexpr auto kUSBQueryLimit = std::chrono::seconds(15);
// Pause between the end of one query and the start of the next.
constexpr auto kUSBQueryPause = std::chrono::milliseconds(1500);

struct UsbState {
  std::mutex mu;                          // guards the fields below
  bool present = false;                   // the interface was found
  std::string description;                // the query's answer
  bool known = false;                     // a first result exists
  std::optional<StopSignal> monitorStop;  // closed to stop the monitor task
};

extern UsbState usbState;

// The query script and the full path of the PowerShell that runs it (never a
// bare name that the program's folder could shadow).
const char* usbQueryScript();
std::filesystem::path powerShellPath();

// How a finished run reads: started, completed with status 0 and printed
// something is present; completed otherwise is absent; not started or timed out is unknown.
USBQueryResult classifyUSBQuery(const platform::ProcessRun& run);

// Any thread: runs the query and waits for it (at most the limit).
USBQueryResult detectTargetUSB();

// Tests: answers the query instead of PowerShell (nullptr restores it).
void setUSBQueryForTests(std::function<USBQueryResult()> answer);

// The monitor's last known result: (present, description); absent until a first result.
std::pair<bool, std::string> lastUSBState();

// Stores a result; true when it changed what was known. Unknown results change nothing.
bool recordUSBResult(const USBQueryResult& result);

// The monitor task: queries at once, then 1.5 s after each query ends, until
// stopped; posts WM_APP+2 after the first known result and on every change.
void monitorUSBLoop(StopSignal stop);

}  // namespace twk
