/*
 * Sets the program's working folders under the user's Documents folder, creates them, and notes
 * the folder of the executable. The shared strings hold UTF-8 text and start empty, so initFolders
 * has to run before they are read.
 */
#include "app/services/folders.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "common/path_text.h"
#include "platform/process.h"

namespace twk {
namespace fs = std::filesystem;

std::string sessionsDir;
std::string snapshotsDir;
std::string batteryReportsDir;
std::string appDir;

namespace {

std::once_flag foldersOnce;

void makeFolder(const std::string& path) {
  std::error_code ec;  // a folder that cannot be made is reported by whoever later writes into it
  const fs::path p = pathFromUtf8(path);
  fs::create_directories(p, ec);
  // Replaces the mode outright, also on a folder that was already there.
  fs::permissions(p, static_cast<fs::perms>(0755), fs::perm_options::replace, ec);
}

void setFolders() {
  fs::path home = platform::userHomeDir();
  // Without a home folder the paths become relative to the current folder.
  if (home.empty()) home = ".";
  const fs::path product = home / "Documents" / "Tarnwick Diagnostics";
  sessionsDir = utf8FromPath(product / "Sessions");
  makeFolder(sessionsDir);
  snapshotsDir = utf8FromPath(product / "Snapshots");
  makeFolder(snapshotsDir);
  batteryReportsDir = utf8FromPath(product / "Battery Reports");
  makeFolder(batteryReportsDir);
  const fs::path exe = platform::executablePath();
  appDir = exe.empty() ? "." : utf8FromPath(exe.parent_path());
  writeMissingBuiltinFiles();
}

}  // namespace

// Concurrent callers wait until the first run has finished.
void initFolders() { std::call_once(foldersOnce, setFolders); }

}  // namespace twk
