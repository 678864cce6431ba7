#pragma once
// Native tests of the window on the fake window system: the process-wide
// state the main window keeps, emptied for one test and put back after it. A
// test that runs the whole window leaves that state set (its controls'
// handles, the lamp, the language, the theme, the workspace, the saved
// vehicle profile, the Tesla pack view); a test that makes a few controls of its own relies on the
// rest being empty, whichever test ran before it.
#include <array>
#include <memory>
#include <string>

#include "app/controls.h"
#include "testsupport/temp_dir.h"

namespace twk::testing {

class ScopedWindowState {
 public:
  ScopedWindowState();
  ~ScopedWindowState();
  ScopedWindowState(const ScopedWindowState&) = delete;
  ScopedWindowState& operator=(const ScopedWindowState&) = delete;

 private:
  std::array<ControlList, kPageCount> pages_;
  ControlList navButtons_, startScreenControls_;
  std::array<platform::Handle, 3> lampLabels_{};
  std::array<platform::Handle, 24> single_{};
  platform::Handle mainWindow_ = 0;
  int language_ = 0, theme_ = 0, workspace_ = -1, savedProfile_ = 0, batteryView_ = 0;
  std::string lampColour_, lampText_;
};

// The program folder (appDir) as a fresh folder of the test's own with the
// built-in files, put back afterwards: what a test saves there (the settings
// file of a workspace it enters or a theme it chooses) is not read by the
// tests after it.
class ScopedProgramFolder {
 public:
  ScopedProgramFolder();
  ~ScopedProgramFolder();
  ScopedProgramFolder(const ScopedProgramFolder&) = delete;
  ScopedProgramFolder& operator=(const ScopedProgramFolder&) = delete;
  const TempDir& folder() const { return folder_; }

 private:
  TempDir folder_{"program_folder"};
  std::string saved_;
};

}  // namespace twk::testing
