#pragma once
// The program's folders: the program folder beside the executable and the
// document folders under the user's Documents folder.
#include <filesystem>
#include <string>

namespace twk {

// Empty until initFolders has run; written only by its first run, so any
// thread may read them once initFolders has returned (every role calls it at
// its start, before any task begins).
extern std::string sessionsDir;
extern std::string snapshotsDir;
extern std::string batteryReportsDir;
extern std::string appDir;

// Sets the folders and writes the built-in files. Only the first call does
// the work; a later or concurrent call waits until the first is done.
void initFolders();

// The folders as the system names them now, the three document folders made
// (a failure to make one is not reported). initFolders keeps its first answer
// for the life of the process.
struct ProgramFolders {
  std::string sessions, snapshots, batteryReports, app;
};
ProgramFolders prepareProgramFolders();
// The user's own settings folder (%APPDATA%\Tarnwick Diagnostics, the home
// folder's AppData\Roaming where APPDATA is unset), made and kept owner-only:
// the mail settings and the administrator store live there.
std::filesystem::path privateSettingsFolder();
// Writes the built-in pictures, the icon and the sample signal map where missing.
void writeMissingBuiltinFiles();

}  // namespace twk
