/*
 * Works out the program's folder paths once at start-up, creates the document folders and then has
 * the missing built-in files written. The paths are kept as UTF-8 strings in globals that stay
 * empty until initFolders has run.
 */
#include "app/folders.h"

#include <filesystem>
#include <system_error>

#include "platform/process.h"

namespace twk {
namespace fs = std::filesystem;

std::string sessionsDir;
std::string snapshotsDir;
std::string batteryReportsDir;
std::string appDir;

namespace {

// Goes through u8string because string() on Windows converts to the ANSI code page, which cannot
// hold every user name.
std::string pathText(const fs::path& p) {
  const auto u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

void makeFolder(const std::string& path) {
  std::error_code ec;  // a folder that cannot be made is reported by whoever later writes into it
  const fs::path p(std::u8string(path.begin(), path.end()));
  fs::create_directories(p, ec);
  // Sets the mode on folders that already existed too; passing ec keeps a failure from throwing.
  fs::permissions(p, static_cast<fs::perms>(0755), fs::perm_options::replace, ec);
}

}  // namespace

void initFolders() {
  fs::path home = platform::userHomeDir();
  // Without a home folder the document folders are made under the current directory.
  if (home.empty()) home = ".";
  const fs::path product = home / "Documents" / "Tarnwick Diagnostics";
  sessionsDir = pathText(product / "Sessions");
  makeFolder(sessionsDir);
  snapshotsDir = pathText(product / "Snapshots");
  makeFolder(snapshotsDir);
  batteryReportsDir = pathText(product / "Battery Reports");
  makeFolder(batteryReportsDir);
  const fs::path exe = platform::executablePath();
  appDir = exe.empty() ? "." : pathText(exe.parent_path());
  writeMissingBuiltinFiles();
}

}  // namespace twk
