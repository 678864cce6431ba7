#pragma once
// Windows tests of the connection on the real window: the stand-in USB
// answer, the lamp and the texts as the window thread holds them, list rows,
// and waiting on conditions while checking that the window keeps answering.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "testsupport/win32/desktop_session.h"

namespace twk::testing {

// The stand-in PowerShell's answer for the queries started from now on:
// nullptr no device, "hang", or "<code>:<output>".
void setStandInUSBAnswer(const char* mode);
// One interface found, as the Plug and Play query prints it.
inline constexpr const char* kStandInInterfaceLine = "TWK Sim USB Interface | OK | Tarnwick (simulated) 1.0";
inline constexpr const char* kStandInPresent = "0:TWK Sim USB Interface | OK | Tarnwick (simulated) 1.0";

struct LampState {
  std::string colour, text;
};
LampState lampOf(DesktopSession& s);

// The text of a control the shell made (read on the window thread).
std::string controlText(DesktopSession& s, uintptr_t handle);
// Every row of a list box, in order.
std::vector<std::string> listRows(DesktopSession& s, uintptr_t handle);

// True when the window answers a sent message within the time.
bool answersWithin(HWND window, UINT milliseconds);

// Polls until done() or the time passed; meanwhile the window must answer a
// sent message within 1 s, asked again at once when it was late (unresponsive
// is set when it misses both).
struct ResponsiveWait {
  HWND window;
  bool unresponsive = false;
  std::string stage;          // what the test does now, named by the test
  std::string stalledStage;   // the stage in which the window first did not answer
  bool until(const std::function<bool()>& done, DWORD milliseconds);
};

// A picture of the whole display under "screenshots" beside the test program,
// after the window painted its last change.
bool shootWindow(DesktopSession& s, const std::string& name);

}  // namespace twk::testing
