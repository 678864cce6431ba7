/*
 * Deletes a folder tree from the leaves up. deleteTreeNoFollow calls itself for each entry and
 * then removes the emptied folder; a failure does not stop it, so as much as possible goes and the
 * first error is returned. removeTreeNoFollow does the same for callers that do not need the
 * error.
 */
#include <windows.h>

#include <string>

#include "common/errorf.h"
#include "common/path_text.h"
#include "platform/temp_folder.h"
#include "platform/win32/wide.h"

namespace twk::platform {
namespace {

void keepFirst(Error& first, BOOL ok, const std::filesystem::path& path) {
  if (!ok && !first) {
    first = errorf("nie można usunąć {}: {}", utf8FromPath(path), systemErrorText(GetLastError()));
  }
}

}  // namespace

// Junctions and symbolic links are reparse points: removed as links, never entered.
Error deleteTreeNoFollow(const std::filesystem::path& folder) {
  const std::wstring path = folder.wstring();
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    // Already gone counts as deleted.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    return errorf("nie można usunąć {}: {}", utf8FromPath(folder), systemErrorText(code));
  }
  Error first;
  const bool directory = attributes & FILE_ATTRIBUTE_DIRECTORY;
  // Windows refuses to delete a read-only file, so the flag goes first.
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A link to a folder needs the folder call, a link to a file the file call; the target stays.
    keepFirst(first, directory ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str()), folder);
    return first;
  }
  if (!directory) {
    keepFirst(first, DeleteFileW(path.c_str()), folder);
    return first;
  }
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      // Following the second of these would climb out of the tree.
      if (name == L"." || name == L"..") continue;
      Error err = deleteTreeNoFollow(folder / name);
      if (err && !first) first = err;
    } while (FindNextFileW(find, &found));
    // Closed before the removal below, as an open search still holds the folder.
    FindClose(find);
  }
  // Fails when an entry could not be deleted, but then first already holds that cause.
  keepFirst(first, RemoveDirectoryW(path.c_str()), folder);
  return first;
}

void removeTreeNoFollow(const std::filesystem::path& folder) { (void)deleteTreeNoFollow(folder); }

}  // namespace twk::platform
