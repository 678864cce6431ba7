/*
 * Works out the program's folders, creates the document folders and fills the program folder with
 * the built-in files that are absent. initFolders runs the work once: prepareProgramFolders
 * returns the paths as a value, setFolders copies them into the shared strings, and
 * writeMissingBuiltinFiles then reads appDir from there. privateSettingsFolder stands apart and
 * works its path out again at each call.
 */
#include "services/folders.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include "services/builtin_files.h"
#include "common/path_text.h"
#include "common/text.h"
#include "platform/files.h"
#include "platform/known_folders.h"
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
  fs::permissions(p, static_cast<fs::perms>(0755), fs::perm_options::replace, ec);
}

fs::path documentsFolder() {
  fs::path documents = platform::documentsFolder();
  if (!documents.empty()) return documents;
  fs::path home = platform::userHomeDir();
  // Without a home folder the result is the relative path ./Documents.
  if (home.empty()) home = ".";
  return home / "Documents";
}

void setFolders() {
  const ProgramFolders folders = prepareProgramFolders();
  sessionsDir = folders.sessions;
  snapshotsDir = folders.snapshots;
  batteryReportsDir = folders.batteryReports;
  appDir = folders.app;
  // Has to come after appDir is set: with appDir still empty the files would go to the working
  // directory.
  writeMissingBuiltinFiles();
}

}  // namespace

void initFolders() { std::call_once(foldersOnce, setFolders); }

ProgramFolders prepareProgramFolders() {
  ProgramFolders folders;
  const fs::path product = documentsFolder() / "Tarnwick Diagnostics";
  folders.sessions = utf8FromPath(product / "Sessions");
  makeFolder(folders.sessions);
  folders.snapshots = utf8FromPath(product / "Snapshots");
  makeFolder(folders.snapshots);
  folders.batteryReports = utf8FromPath(product / "Battery Reports");
  makeFolder(folders.batteryReports);
  const fs::path exe = platform::executablePath();
  folders.app = exe.empty() ? "." : utf8FromPath(exe.parent_path());
  return folders;
}

void writeMissingBuiltinFiles() {
  const fs::path dir = pathFromUtf8(appDir.empty() ? "." : appDir);
  for (const BuiltinFile& file : builtinFiles()) {
    std::error_code ec;
    const fs::path path = dir / file.name;
    // Skips only a file that was examined without error and found. status runs first and fills ec,
    // so the order of the two tests matters; when the examination fails, the create-new call is
    // tried anyway.
    if (fs::status(path, ec).type() != fs::file_type::not_found && !ec) continue;
    // Whatever the examination said, an existing file keeps its bytes.
    (void)platform::createNewFile(path, file.bytes, static_cast<fs::perms>(0644));
  }
}

fs::path privateSettingsFolder() {
  const auto env = [](const char* name) { return platform::environmentVariable(name).value_or(""); };
  // A value of blanks only counts as unset.
  const std::string base(trimSpace(env("APPDATA")));
  fs::path dir;
  if (!base.empty()) {
    dir = pathFromUtf8(base);
  } else {
    std::string home = env("USERPROFILE");
    if (home.empty()) home = env("HOME");
    dir = pathFromUtf8(home) / "AppData" / "Roaming";
  }
  dir /= "Tarnwick Diagnostics";
  std::error_code ec;
  fs::create_directories(dir, ec);
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  return dir;
}

}  // namespace twk
