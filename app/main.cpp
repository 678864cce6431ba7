// The program's entry on Windows.
#include "app/entry.h"
#include "platform/process.h"
#include "platform/win32/win32_platform.h"

int main() {
  twk::platform::restrictLibrarySearchToSystem();
  twk::platform::installWin32Platform();
  // Runs after the platform is installed; the value returned here becomes the exit code of the
  // process.
  const int code = twk::runProcess(twk::platform::commandLineArguments());
  twk::platform::exitProcess(code);
}
