/*
 * Starts the program against a simulated car and lets a test press its buttons, read its window
 * and follow the driver's log. The members are built in the order they are declared: the driver is
 * copied and registered before the program starts, and the program is gone before both are
 * removed. The free functions work on the program's window from outside its process, through
 * window messages.
 */
#include "testsupport/win32/program_with_car.h"

#include "testsupport/sim_log_file.h"
#include "testsupport/win32/connection_window.h"
#include "testsupport/win32/desktop_session.h"

namespace twk::testing {
namespace {

// Widens byte by byte, which is right for ASCII only; other text needs platform::wide.
std::wstring wideAscii(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::map<std::wstring, std::wstring> withDriverEnvironment(std::map<std::wstring, std::wstring> env,
                                                           const std::filesystem::path& simLog) {
  // emplace leaves an existing key alone, so a value given by the caller wins over these defaults.
  env.emplace(L"TWK_STANDIN_POWERSHELL", wideAscii(kStandInPresent));
  // An empty name given by the caller keeps the driver from writing its log.
  env.emplace(L"TWK_SIM_LOG_FILE", simLog.wstring());
  return env;
}

}  // namespace

ProgramWithCar::ProgramWithCar(const std::string& scenarioJSON, const std::wstring& libraryFile,
                               const std::filesystem::path& folder, std::map<std::wstring, std::wstring> env,
                               DWORD waitMs, const std::vector<std::string>& args)
    : waitMs_(waitMs),
      simLog_(folder / (std::filesystem::path(libraryFile).stem().wstring() + L"_log.json")),
      driver_(simDriverPath(), libraryFile, scenarioJSON),
      // One name for every run: a run ends (and unregisters) before the next.
      registration_(L"TWK Program Sim Car", {{L"Name", L"TWK Program Sim Car"},
                                             {L"Vendor", L"Tarnwick Test"},
                                             {L"FunctionLibrary", driver_.path()}}),
      program_(args, withDriverEnvironment(std::move(env), simLog_)) {
  // When a step before has failed, window_ stays null at once instead of after the whole wait.
  if (driver_.ok() && registration_.status() == ERROR_SUCCESS && program_.started()) {
    window_ = program_.findWindow(kProgramWindowClass, waitMs_);
  }
}

ProgramWithCar::~ProgramWithCar() {
  // Asks the program to close by itself first; if it outlasts the wait, the destructor of program_
  // terminates it.
  if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
  (void)program_.waitExit(waitMs_);
}

std::optional<DWORD> ProgramWithCar::close() {
  if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
  // Cleared so that the destructor does not post a second WM_CLOSE to a window that may be gone.
  window_ = nullptr;
  return program_.waitExit(waitMs_);
}

std::optional<nlohmann::json> ProgramWithCar::simLogReaching(int64_t timeUs) const {
  std::optional<nlohmann::json> log;
  const bool reached = pumpUntil(
      [&] {
        // The file is read afresh on each check, and a log that cannot be had yet counts as not
        // there yet.
        log = readSimLogFile(simLog_);
        return log && latestCallTime(*log) >= timeUs;
      },
      waitMs_);
  return reached ? log : std::nullopt;
}

// Posting returns at once, so a handler that opens a modal dialog does not hold up the test.
void pressButton(HWND window, int id) { PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

bool programCaughtUp(HWND window, DWORD milliseconds) {
  DWORD_PTR ignored = 0;
  // A zero result covers both a timeout and a failed send, so a hung program gives false instead
  // of blocking the test.
  return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, milliseconds, &ignored) != 0;
}

bool shootProgram(HWND window, const std::string& name) {
  if (!programCaughtUp(window)) return false;
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  if (!programCaughtUp(window)) return false;
  const std::wstring folder = besideTestProgram(L"screenshots");
  // The result is ignored because the call also fails when the folder exists already.
  CreateDirectoryW(folder.c_str(), nullptr);
  return saveScreenshot(folder + L"\\" + wideAscii(name) + L".png");
}

std::string childTextStartingWith(HWND window, const std::string& prefix) {
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    const std::string t = DesktopSession::text(c);
    // rfind from position 0 matches only at the start of the text. An empty prefix matches the
    // first child.
    if (t.rfind(prefix, 0) == 0) return t;
  }
  return {};
}

}  // namespace twk::testing
