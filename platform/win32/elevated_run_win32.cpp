// ShellExecuteExW with the "runas" verb: the system asks the user for consent
// and starts the program; we wait for its process and take its exit status.
#include <windows.h>
#include <shellapi.h>

#include "common/errorf.h"
#include "platform/elevated_run.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/wide.h"

namespace twk::platform {

Result<uint32_t> runElevatedAndWait(const ElevatedRun& run) {
  // Others may read the installer while it starts and runs (msiexec reads the
  // package only once started), never change or replace it.
  OwnedHandle held(run.heldFile.empty() ? nullptr
                                        : CreateFileW(run.heldFile.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (held.get() == INVALID_HANDLE_VALUE) return {{}, lastError("CreateFileW")};
  const std::wstring program = run.program.wstring();
  const std::wstring parameters = wide(run.parameters);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"runas";
  info.lpFile = program.c_str();
  info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
  info.lpDirectory = nullptr;  // our own, as a plain start would give it
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return {{}, lastError("ShellExecuteExW")};
  if (!info.hProcess) return {{}, Error("ShellExecuteExW: no process was started")};
  OwnedHandle process(info.hProcess);
  if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) return {{}, lastError("WaitForSingleObject")};
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) return {{}, lastError("GetExitCodeProcess")};
  return {static_cast<uint32_t>(code), {}};
}

}  // namespace twk::platform
