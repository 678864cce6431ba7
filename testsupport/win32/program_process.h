#pragma once
// Windows tests: the real program as a separate process, with its standard
// streams captured, its main window found by class, and its exit status.
#include <windows.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace twk::testing {

// The class of the program's main window.
inline constexpr const wchar_t* kProgramWindowClass = L"TarnwickDiagnosticsV060MultiBrand";

// The built program beside the running test program.
std::wstring programPath();
// A file or folder beside the running test program.
std::wstring besideTestProgram(const std::wstring& name);

class ProgramProcess {
 public:
  // Starts the program with the arguments (UTF-8) and extra environment variables.
  ProgramProcess(const std::vector<std::string>& args, const std::map<std::wstring, std::wstring>& env = {},
                 const std::string& stdinText = "");
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  bool started() const { return process_ != nullptr; }
  // The process's top-level window of the given class, waiting up to the time.
  HWND findWindow(const std::wstring& className, DWORD milliseconds);
  // The exit status, waiting up to the time; nothing when it is still running.
  std::optional<DWORD> waitExit(DWORD milliseconds);
  // What the program wrote to its standard output and error (complete after waitExit).
  std::string standardOutput();
  std::string standardError();

 private:
  HANDLE process_ = nullptr;
  HANDLE job_ = nullptr;  // the program and all it starts: they end with the test's object
  DWORD pid_ = 0;
  HANDLE outRead_ = nullptr, errRead_ = nullptr;
  HANDLE outThread_ = nullptr, errThread_ = nullptr;
  std::string out_, err_;
};

}  // namespace twk::testing
