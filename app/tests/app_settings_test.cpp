/*
 * Checks how theme and vehicle profile are saved to and loaded from settings.json, and the keys
 * that stand for the profiles. The values live in the globals uiTheme and savedVehicleProfile: a
 * test sets them, saves or loads, then compares the globals, the bytes of the file or the status
 * text. The fixture points appDir at a folder of its own, so that is where the file is written and
 * looked for.
 */
#include "services/app_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "services/folders.h"
#include "services/shell_window.h"
#include "services/language.h"
#include "app/status.h"
#include "services/vehicle_profile_keys.h"
#include "common/file_write.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

class AppSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    savedAppDir_ = appDir;
    appDir = dir_.text();
    (void)setStatusAndClear();
  }
  // These globals outlive the fixture, so the next test would otherwise start with this one's
  // folder, theme and profile.
  void TearDown() override {
    appDir = savedAppDir_;
    uiTheme = 0;
    savedVehicleProfile = 0;
  }
  fs::path file() const { return dir_.path() / "settings.json"; }
  void write(std::string_view bytes) const { ASSERT_FALSE(writeFileAtomic(file(), bytes)); }
  std::string read() const { return readWholeFile(file()).value; }
  // The status handed over since the last call.
  static std::string setStatusAndClear() {
    // Taken before the clearing; the empty status then keeps this text from counting in the next
    // check.
    std::string text = pendingStatusText();
    setStatus("");
    return text;
  }

  testing::TempDir dir_{"settings"};
  std::string savedAppDir_;
};

TEST_F(AppSettingsFile, IsWrittenAsFourLinesWithoutAFinalLineBreak) {
  uiTheme = 1;
  savedVehicleProfile = 2;
  saveAppSettings();
  EXPECT_EQ(read(), "{\n  \"theme\": \"dark\",\n  \"vehicle_profile\": \"tesla_sx\"\n}");
  uiTheme = 0;
  savedVehicleProfile = 0;
  saveAppSettings();
  EXPECT_EQ(read(), "{\n  \"theme\": \"light\",\n  \"vehicle_profile\": \"auto\"\n}");
}

TEST_F(AppSettingsFile, RoundTripsByteForByte) {
  for (int profile = 0; profile <= 8; ++profile) {
    for (int theme : {0, 1}) {
      uiTheme = theme;
      savedVehicleProfile = profile;
      saveAppSettings();
      const std::string first = read();
      // The opposite theme and profile 0 are put in first, so the load itself has to bring the
      // saved theme back.
      uiTheme = 1 - theme;
      savedVehicleProfile = 0;
      loadAppSettings();
      EXPECT_EQ(uiTheme.load(), theme);
      EXPECT_EQ(savedVehicleProfile.load(), profile);
      saveAppSettings();
      EXPECT_EQ(read(), first);
    }
  }
  EXPECT_EQ(setStatusAndClear(), "");
}

TEST_F(AppSettingsFile, ReadsThemeAndProfileAsThePartsSay) {
  struct Case {
    std::string text;
    int theme, profile;
  };
  // The theme ignores case but not blanks, so "dark " falls back to light; the profile ignores
  // both. An unknown profile gives 0 without costing the file its theme.
  const Case cases[] = {
      {R"({"theme": "DARK"})", 1, 0},
      {R"({"theme": "dark "})", 0, 0},
      {R"({"theme": "Dark", "vehicle_profile": "vw"})", 1, 5},
      {R"({"vehicle_profile": " Nissan "})", 0, 4},
      {R"({"theme": "dark", "vehicle_profile": "something"})", 1, 0},
      {R"({"theme": "dark", "window": {"x": 3}, "extra": 7})", 1, 0},
      {R"({})", 0, 0},
  };
  for (const Case& c : cases) {
    write(c.text);
    // No row expects theme 5, so a load that left the theme alone would show.
    uiTheme = 5;
    savedVehicleProfile = 5;
    loadAppSettings();
    EXPECT_EQ(uiTheme.load(), c.theme) << c.text;
    EXPECT_EQ(savedVehicleProfile.load(), c.profile) << c.text;
    EXPECT_EQ(setStatusAndClear(), "") << c.text;  // unknown keys are no error
  }
}

TEST_F(AppSettingsFile, AnAliasIsWrittenBackAsTheProfileKey) {
  write(R"({"theme": "light", "vehicle_profile": "vw"})");
  loadAppSettings();
  // Only the profile number is kept between load and save, so "vw" becomes 5 and is written with
  // the key of 5.
  saveAppSettings();
  EXPECT_EQ(read(), "{\n  \"theme\": \"light\",\n  \"vehicle_profile\": \"volkswagen_meb\"\n}");
}

TEST_F(AppSettingsFile, AnUnusableFileGivesTheDefaultsAStatusAndStaysAsItIs) {
  // The padding alone has the size of the limit, so the whole is over it. The text is otherwise
  // valid, which leaves its size as the only reason to refuse it.
  const std::string big = R"({"theme": "dark", "pad": ")" + std::string(kSettingsFileLimit, 'x') + "\"}";
  const std::string cases[] = {
      "{\"theme\": \"dark\"",        // cut short
      "[\"dark\"]",                  // not an object
      "{\"theme\": 1}",              // a value of the wrong type
      "{\"vehicle_profile\": null}", // the same
      "",                            // empty
      big,                           // over 1 MiB
  };
  for (const std::string& bytes : cases) {
    write(bytes);
    // Values other than the defaults, so the reset to 0 is visible. The cut-short file names the
    // dark theme, and not even that part may be used.
    uiTheme = 1;
    savedVehicleProfile = 3;
    loadAppSettings();
    EXPECT_EQ(uiTheme.load(), 0) << bytes.substr(0, 40);
    EXPECT_EQ(savedVehicleProfile.load(), 0) << bytes.substr(0, 40);
    const std::string status = setStatusAndClear();
    EXPECT_NE(status.find("settings.json"), std::string::npos) << status;
    EXPECT_NE(status.find(dir_.text()), std::string::npos) << status;
    // Compared inside EXPECT_TRUE so that a failure does not print the whole oversized text.
    EXPECT_TRUE(read() == bytes) << bytes.substr(0, 40);
  }
}

TEST_F(AppSettingsFile, AMissingFileGivesTheDefaultsSilentlyAndIsNotCreated) {
  // The fixture does not restore the language, so this test puts it back itself.
  const int savedLanguage = uiLanguage.load();
  for (int language = 0; language < 5; ++language) {
    uiLanguage.store(language);
    uiTheme = 1;
    savedVehicleProfile = 4;
    loadAppSettings();
    EXPECT_EQ(uiTheme.load(), 0);
    EXPECT_EQ(savedVehicleProfile.load(), 0);
    EXPECT_EQ(setStatusAndClear(), "") << language;  // a first start greets nobody with a missing file
    EXPECT_FALSE(fs::exists(file()));
  }
  uiLanguage.store(savedLanguage);
}

TEST_F(AppSettingsFile, AFolderInPlaceOfTheFileIsNamedAsUnreadable) {
  // A folder under the file's name exists but cannot be read as a file, so this is not the silent
  // case of a missing one.
  fs::create_directories(file());
  uiTheme = 1;
  loadAppSettings();
  EXPECT_EQ(uiTheme.load(), 0);
  const std::string status = setStatusAndClear();
  // The expected words are Polish, so the test relies on that being the interface language.
  EXPECT_EQ(status.rfind("Plik " + dir_.text(), 0), 0u) << status;
  EXPECT_NE(status.find("settings.json nie daje się odczytać — użyto ustawień domyślnych, plik pozostawiono bez zmian."),
            std::string::npos)
      << status;
  EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(AppSettingsFile, AFailedSaveKeepsTheThemeInForce) {
  // The save does not create the folder, so it has nowhere to write.
  appDir = dir_.text("no such folder");
  uiTheme = 1;
  saveAppSettings();
  EXPECT_EQ(uiTheme.load(), 1);
  EXPECT_FALSE(fs::exists(dir_.path() / "no such folder"));
}

// With a window, the file is written by a task: however quickly the saves
// follow each other, the file ends with the newest, whole.
TEST_F(AppSettingsFile, WithAWindowTheNewestOfManySavesIsWhatTheFileHolds) {
  const platform::Handle savedWindow = mainWindow.load();
  mainWindow = 0x4711;  // no window operation is made: the save only knows that there is one
  for (int n = 0; n < 200; ++n) {
    uiTheme = n % 2;
    savedVehicleProfile = n % 9;
    saveAppSettings();
  }
  // Put back before the ASSERT, which would leave the test on failure with the invented handle
  // still in place.
  mainWindow = savedWindow;
  ASSERT_TRUE(waitForAppSettingsSaved(std::chrono::seconds(20)));
  // The last n is 199: 199 % 2 = 1 is dark and 199 % 9 = 1 is tesla_3y.
  EXPECT_EQ(read(), "{\n  \"theme\": \"dark\",\n  \"vehicle_profile\": \"tesla_3y\"\n}");  // save 199
  std::size_t left = 0;
  // Adds one for each entry with another name.
  for (const auto& entry : fs::directory_iterator(dir_.path())) left += entry.path().filename() != "settings.json";
  EXPECT_EQ(left, 0u) << "no temporary file is left";
}

TEST(VehicleProfileKeys, KeysAndAliases) {
  // Keys ignore case and outer blanks; an unknown one, such as "tesla", gives 0.
  const std::pair<std::string, int> cases[] = {
      {"auto", 0},         {"auto_tesla", 0},   {"tesla_3y", 1},     {"TESLA_SX", 2},   {"renault_zoe_discovery", 3},
      {"renault_zoe", 3},  {"nissan_leaf", 4},  {"nissan", 4},       {"volkswagen", 5}, {"vw_meb", 5},
      {" vw ", 5},         {"bmw_i3", 6},       {"i3", 6},           {"kia", 7},        {"ev6", 7},
      {"porsche_taycan", 8}, {"j1", 8},         {"", 0},             {"tesla", 0},
  };
  for (const auto& [key, profile] : cases) EXPECT_EQ(vehicleProfileFromKey(key), profile) << key;
  // Each key that can be written has to read back as the same number.
  for (int profile = 0; profile <= 8; ++profile) EXPECT_EQ(vehicleProfileFromKey(vehicleProfileKey(profile)), profile);
  // Numbers outside 0 to 8 give "auto", so a save still writes a key that loads.
  EXPECT_EQ(vehicleProfileKey(9), "auto");
  EXPECT_EQ(vehicleProfileKey(-1), "auto");
}

}  // namespace
}  // namespace twk
