#pragma once
// "settings.json" in the program folder: the theme and the key of the last
// vehicle profile applied (read back only to be written again).
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/error.h"

namespace twk {

extern std::atomic<int> uiTheme;              // 0 light, 1 dark
extern std::atomic<int> savedVehicleProfile;  // 0..8

inline constexpr std::string_view kSettingsFileName = "settings.json";
// A bigger settings file is not read.
inline constexpr std::uintmax_t kSettingsFileLimit = 1 << 20;

struct AppSettings {
  std::string theme;           // "light" or "dark"
  std::string vehicleProfile;  // the profile key; omitted from the file when empty
};

// The file's bytes: "{", one member a line indented by two blanks, "}", and no
// line break after the last line.
std::string formatAppSettings(const AppSettings& settings);

// The record of a file's text; an error when it is not a JSON object with text
// members (unknown members are ignored, missing ones are empty).
Result<AppSettings> parseAppSettings(std::string_view text);

// Reads the file of appDir into uiTheme and savedVehicleProfile. A missing
// file gives the defaults silently; an unreadable, oversized or invalid one
// gives them with a status text naming the file, which is left as it is.
void loadAppSettings();
// Writes uiTheme and savedVehicleProfile to the file (replacing it whole); a
// failure leaves the settings in force for this run. With a main window the
// file is written by a task, the newest record last; without one, at once.
void saveAppSettings();
// Waits until every record saved so far is written; false when the time ran out.
bool waitForAppSettingsSaved(std::chrono::milliseconds limit);
// Writes the record saved last and not yet written, at once on the calling
// thread (after a write in progress): the session ends, and the process with it.
void writeSavedAppSettingsNow();
// While held, the task that writes a saved record waits before it writes, as
// at the moment a session ends right after the choice.
void holdAppSettingsWritesForTests(bool hold);

std::filesystem::path appSettingsPath();

}  // namespace twk
