/*
 * Checks the USB monitor in three parts: turning a finished PowerShell run into an outcome,
 * building the path and script for that run, and recording outcomes in the shared state. No
 * process is started; the runs are made up by hand.
 */
#include "link/usb_monitor.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

using Outcome = USBQueryResult::Outcome;

platform::ProcessRun run(bool started, bool timedOut, uint32_t code, std::string output) {
  platform::ProcessRun r;
  r.started = started;
  r.timedOut = timedOut;
  r.exitCode = code;
  r.output = std::move(output);
  return r;
}

// Present needs a run that started, ended in time, returned 0 and printed more than white space. A
// timeout outranks exit code 1, which alone would mean Absent. Only the ends of the output are
// trimmed, so line breaks between devices stay.
TEST(USBQuery, OnlyACompletedQueryTellsPresentOrAbsent) {
  struct Case {
    platform::ProcessRun run;
    Outcome outcome;
    std::string description;
  } cases[] = {
      {run(true, false, 0, "  TWK Sim | OK | Tarnwick 1.0\r\n"), Outcome::Present, "TWK Sim | OK | Tarnwick 1.0"},
      {run(true, false, 0, "a | OK | x 1\r\nb | OK | y 2\r\n"), Outcome::Present, "a | OK | x 1\r\nb | OK | y 2"},
      {run(true, false, 1, ""), Outcome::Absent, "nie wykryto urządzenia"},
      {run(true, false, 1, "TWK Sim | OK"), Outcome::Absent, "nie wykryto urządzenia"},
      {run(true, false, 0, " \r\n "), Outcome::Absent, "nie wykryto urządzenia"},
      {run(false, false, 0, ""), Outcome::Unknown, "nie wykryto urządzenia"},
      {run(true, true, 1, "TWK Sim | OK"), Outcome::Unknown, "nie wykryto urządzenia"},
  };
  for (const Case& c : cases) {
    const USBQueryResult r = classifyUSBQuery(c.run);
    EXPECT_EQ(r.outcome, c.outcome) << c.run.output;
    EXPECT_EQ(r.description, c.description) << c.run.output;
  }
}

TEST(USBQuery, RunsPowerShellOfTheSystemFolderOnly) {
  const auto path = powerShellPath();
  if (platform::systemDirectory().empty()) {
    EXPECT_TRUE(path.empty());  // no system folder: no query at all, never a bare name
  } else {
    EXPECT_EQ(path, platform::systemDirectory() / "WindowsPowerShell" / "v1.0" / "powershell.exe");
  }
  const std::string script = usbQueryScript();
  EXPECT_NE(script.find("USB\\VID_18E1&PID_0104*"), std::string::npos);
  EXPECT_NE(script.find("Mongoose|JLR VCI|J2534"), std::string::npos);
  // Exit code 1 is what the classification reads as Absent, so script and classifier must agree on
  // it.
  EXPECT_NE(script.find("exit 1"), std::string::npos);
}

TEST(USBState, UnknownResultsKeepWhatWasKnown) {
  {
    // The state is global; clearing the flag makes the first result count whatever ran before. The
    // block ends the lock before the calls below.
    std::lock_guard lock(usbState.mu);
    usbState.known = false;
  }
  EXPECT_EQ(lastUSBState(), (std::pair<bool, std::string>{false, "nie wykryto urządzenia"}));
  EXPECT_FALSE(recordUSBResult({Outcome::Unknown, "x"}));
  EXPECT_TRUE(recordUSBResult({Outcome::Present, "TWK Sim | OK"}));  // the first result always counts
  EXPECT_FALSE(recordUSBResult({Outcome::Present, "TWK Sim | OK"}));
  // Returns false for no change, and the Present result with its description survives.
  EXPECT_FALSE(recordUSBResult({Outcome::Unknown, "nie wykryto urządzenia"}));
  EXPECT_EQ(lastUSBState(), (std::pair<bool, std::string>{true, "TWK Sim | OK"}));
  EXPECT_TRUE(recordUSBResult({Outcome::Present, "TWK Sim | OK | 2.0"}));  // the description changed
  EXPECT_TRUE(recordUSBResult({Outcome::Absent, "nie wykryto urządzenia"}));
  EXPECT_EQ(lastUSBState().first, false);
}

}  // namespace
}  // namespace twk
