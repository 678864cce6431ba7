/*
 * Polls Windows for a matching USB device and tells the main window when the answer changes. On
 * each round monitorUSBLoop has detectTargetUSB run a hidden PowerShell query, classifyUSBQuery
 * turns the finished process into an outcome, and recordUSBResult stores it in usbState under its
 * mutex. The window message carries no data, so a reader fetches the stored answer through
 * lastUSBState.
 */
#include "link/usb_monitor.h"

#include "services/shell_window.h"
#include "common/text.h"
#include "platform/win_messages.h"
#include "platform/window_system.h"

namespace twk {

UsbState usbState;

// The @( ) keeps $d an array, so Count also works for no device or a single one. No match ends
// with exit code 1; otherwise each device gives one line: name | status | provider version.
const char* usbQueryScript() {
  return "$d = @(Get-PnpDevice -PresentOnly -ErrorAction SilentlyContinue | Where-Object { "
         "$_.InstanceId -like 'USB\\VID_18E1&PID_0104*' -or $_.FriendlyName -match 'Mongoose|JLR VCI|J2534' }); "
         "if ($d.Count -eq 0) { exit 1 }; "
         "foreach ($x in $d) { "
         "$p = (Get-PnpDeviceProperty -InstanceId $x.InstanceId -KeyName 'DEVPKEY_Device_DriverProvider' "
         "-ErrorAction SilentlyContinue).Data; "
         "$v = (Get-PnpDeviceProperty -InstanceId $x.InstanceId -KeyName 'DEVPKEY_Device_DriverVersion' "
         "-ErrorAction SilentlyContinue).Data; "
         "Write-Output ($x.FriendlyName + ' | ' + $x.Status + ' | ' + $p + ' ' + $v) }";
}

std::filesystem::path powerShellPath() {
  const std::filesystem::path system = platform::systemDirectory();
  if (system.empty()) return {};
  return system / "WindowsPowerShell" / "v1.0" / "powershell.exe";
}

// A query that did not start or ran out of time says nothing about the device, so it is Unknown,
// not Absent. Exit code 1 from the script gives Absent; exit code 0 with text gives Present with
// that text trimmed.
USBQueryResult classifyUSBQuery(const platform::ProcessRun& run) {
  if (!run.started || run.timedOut) return {USBQueryResult::Outcome::Unknown, kNoUSBDeviceText};
  const std::string_view text = trimSpace(run.output);
  if (run.exitCode != 0 || text.empty()) return {USBQueryResult::Outcome::Absent, kNoUSBDeviceText};
  return {USBQueryResult::Outcome::Present, std::string(text)};
}

namespace {
std::mutex testAnswerMu;
std::function<USBQueryResult()> testAnswer;  // guarded by testAnswerMu
}  // namespace

void setUSBQueryForTests(std::function<USBQueryResult()> answer) {
  std::lock_guard lock(testAnswerMu);
  testAnswer = std::move(answer);
}

USBQueryResult detectTargetUSB() {
  {
    // The lock is held while the test answer runs, so the answer must not call setUSBQueryForTests
    // itself.
    std::lock_guard lock(testAnswerMu);
    if (testAnswer) return testAnswer();
  }
  const std::filesystem::path shell = powerShellPath();
  if (shell.empty()) return {USBQueryResult::Outcome::Unknown, kNoUSBDeviceText};
  const std::vector<std::string> args = {"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden",
                                         "-ExecutionPolicy", "Bypass", "-Command", usbQueryScript()};
  return classifyUSBQuery(
      platform::runHiddenProcess(shell, args, std::chrono::duration_cast<std::chrono::milliseconds>(kUSBQueryLimit)));
}

std::pair<bool, std::string> lastUSBState() {
  std::lock_guard lock(usbState.mu);
  if (!usbState.known) return {false, kNoUSBDeviceText};
  return {usbState.present, usbState.description};
}

// An Unknown result leaves the stored state alone, so one timed-out query between two equal
// Present answers reports no change. The first certain answer counts as a change, even when it is
// Absent.
bool recordUSBResult(const USBQueryResult& result) {
  if (result.outcome == USBQueryResult::Outcome::Unknown) return false;
  std::lock_guard lock(usbState.mu);
  const bool changed =
      !usbState.known || usbState.present != result.present() || usbState.description != result.description;
  usbState.present = result.present();
  usbState.description = result.description;
  usbState.known = true;
  return changed;
}

void monitorUSBLoop(StopSignal stop) {
  for (;;) {
    if (recordUSBResult(detectTargetUSB())) {
      platform::windowSystem().postMessage(mainWindow.load(), win::WM_APP_USB, 0, 0);
    }
    // The stop is looked at only here, so one that comes during a query takes effect after that
    // query has ended.
    if (stop.waitFor(std::chrono::duration_cast<std::chrono::milliseconds>(kUSBQueryPause))) return;
  }
}

}  // namespace twk
