#include <windows.h>

#include <string>

#include "platform/temp_folder.h"

namespace twk::platform {

// Junctions and symbolic links are reparse points: removed as links, never entered.
void removeTreeNoFollow(const std::filesystem::path& folder) {
  const std::wstring path = folder.wstring();
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  const bool directory = attributes & FILE_ATTRIBUTE_DIRECTORY;
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    if (directory) RemoveDirectoryW(path.c_str());
    else DeleteFileW(path.c_str());
    return;
  }
  if (!directory) {
    DeleteFileW(path.c_str());
    return;
  }
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") removeTreeNoFollow(folder / name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

}  // namespace twk::platform
