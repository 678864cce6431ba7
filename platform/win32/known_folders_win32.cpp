/*
 * Asks the shell for the user's Documents folder, with both system calls looked up at run time. An
 * empty path means that a call was unavailable or the folder could not be found.
 */
#include <windows.h>

#include "platform/known_folders.h"
#include "platform/win32/system_library.h"

namespace twk::platform {

std::filesystem::path systemDocumentsFolder() {
  // FOLDERID_Documents
  static const GUID kDocuments = {0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
  using GetPathFn = HRESULT(WINAPI*)(const GUID&, DWORD, HANDLE, PWSTR*);
  using FreeFn = void(WINAPI*)(LPVOID);
  const auto getPath = systemProc<GetPathFn>(L"shell32.dll", "SHGetKnownFolderPath");
  const auto freeMemory = systemProc<FreeFn>(L"ole32.dll", "CoTaskMemFree");
  if (!getPath || !freeMemory) return {};
  PWSTR path = nullptr;
  const HRESULT hr = getPath(kDocuments, 0, nullptr, &path);
  std::filesystem::path result;
  if (SUCCEEDED(hr) && path) result = std::filesystem::path(path);
  // The path string belongs to the caller and must go back through CoTaskMemFree, after the copy
  // above.
  if (path) freeMemory(path);
  return result;
}

}  // namespace twk::platform
