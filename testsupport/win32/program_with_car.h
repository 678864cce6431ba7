#pragma once
// Windows tests: the built program as its own process against one simulated
// car, the driver registered as a maker's driver is. The driver keeps its log
// in the given folder, so the test sees what the program put on the bus.
#include <windows.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/win32/program_process.h"
#include "testsupport/win32/sim_driver.h"

namespace twk::testing {

class ProgramWithCar {
 public:
  // The scenario's text; the library's file name (unique per run); the folder
  // for the driver's log; environment variables of the program beside the
  // USB stand-in's answer and the log's name (TWK_SIM_LOG_FILE empty: no
  // log); the program's arguments (the workspace brand).
  ProgramWithCar(const std::string& scenarioJSON, const std::wstring& libraryFile, const std::filesystem::path& folder,
                 std::map<std::wstring, std::wstring> env = {}, DWORD waitMs = 20000,
                 const std::vector<std::string>& args = {"tesla"});
  ~ProgramWithCar();
  ProgramWithCar(const ProgramWithCar&) = delete;
  ProgramWithCar& operator=(const ProgramWithCar&) = delete;

  // The main window, or null when the program did not start or show it.
  HWND window() const { return window_; }
  // Closes the window; the program's exit status, nothing when it did not end.
  std::optional<DWORD> close();
  // The driver's log once its latest call is at or after the simulated time
  // (microseconds); nothing when it did not get there in time.
  std::optional<nlohmann::json> simLogReaching(int64_t timeUs) const;
  const std::filesystem::path& simLogFile() const { return simLog_; }

 private:
  DWORD waitMs_;
  std::filesystem::path simLog_;
  DriverCopy driver_;
  ScopedPassThruRegistration registration_;
  ProgramProcess program_;
  HWND window_ = nullptr;
};

// Posts a button press to the program's window.
void pressButton(HWND window, int id);
// The program has handled everything posted to it so far.
bool programCaughtUp(HWND window, DWORD milliseconds = 20000);
// The program has painted everything posted so far; then the whole display
// as "screenshots\<name>.png" beside the test program. False when either failed.
bool shootProgram(HWND window, const std::string& name);
// The text of the first child of the window whose text begins with prefix.
std::string childTextStartingWith(HWND window, const std::string& prefix);

}  // namespace twk::testing
