// The dispatcher's rules on the recording window system.
#include "app/commands.h"

#include <gtest/gtest.h>

#include <set>

#include "app/admin_store.h"
#include "app/battery_controls.h"
#include "app/command_table.h"
#include "app/controls.h"
#include "app/desktop.h"
#include "services/language.h"
#include "services/shell_window.h"
#include "services/status.h"
#include "app/settings_panels.h"
#include "app/ui_ops.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "link/usb_monitor.h"
#include "testsupport/environment.h"
#include "testsupport/fake_registry.h"
#include "testsupport/fake_window_system.h"
#include "testsupport/temp_dir.h"
#include "vehicle/runtime.h"

namespace twk {
namespace {

using testing::ScopedFakeWindowSystem;

// Each test starts on a fake registry, a fake window system and a temporary APPDATA, and reads
// from ran which identifiers the dispatcher carried out. Members are built in the order declared,
// so home must stay above appData, which takes its path.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mainWindow = 0;
    adminUnlocked = false;
    uiLanguage = 0;
    // The window's USB monitor must not start a real query from a unit test;
    // its task may outlive the test, so the answer stays for the program's life.
    setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Unknown, kNoUSBDeviceText}; });
    registry.fake.setString(platform::kRegistryViewDefault, "SOFTWARE\\Tarnwick Diagnostics", "InitialAdminPassword",
                            "Start-2024");
    // The callback holds this fixture's address, so TearDown has to clear it before the fixture
    // goes; a later command would otherwise write to a dead vector.
    setCommandTraceForTests([this](int id, std::string_view) { ran.push_back(id); });
  }
  void TearDown() override {
    setCommandTraceForTests(nullptr);
    {
      std::lock_guard lock(usbState.mu);
      // The monitor's task may still be running, so its stop is closed before the pointer is
      // dropped. The pointer is null when no monitor was started.
      if (usbState.monitorStop) usbState.monitorStop->close();
      usbState.monitorStop.reset();
    }
    mainWindow = 0;
    uiLanguage = 0;
  }
  // A failed ASSERT here returns only from start, not from the test that called it.
  void start(std::vector<std::string> args) { ASSERT_EQ(runDesktop(args), 0); }
  std::string text(platform::Handle h) { return ws.fake.windows.at(h).text; }

  testing::TempDir home{"commands"};
  testing::ScopedEnvironmentVariable appData{"APPDATA", home.text()};
  testing::ScopedFakeRegistry registry;
  ScopedFakeWindowSystem ws;
  std::vector<int> ran;
};

TEST_F(CommandsTest, EachIdentifierHasOneEntry) {
  std::set<int> ids;
  for (const CommandAction& c : commandTable()) {
    EXPECT_TRUE(ids.insert(c.id).second) << c.id;
    // Compares addresses: the lookup must hand out the table's own entry, not an equal copy.
    EXPECT_EQ(findCommand(c.id), &c);
    EXPECT_EQ(c.onSelectionChange, c.id == 1208) << c.id;
    // The cell tiles' identifiers are theirs alone.
    EXPECT_FALSE(c.id >= kFirstCellTileId && c.id < kFirstCellTileId + kCellTileCount) << c.id;
  }
  EXPECT_EQ(findCommand(1207), nullptr);
}

TEST_F(CommandsTest, OnlyTheProfileComboLooksAtTheNotification) {
  start({"nissan"});
  // For 1208 only notification 1, the combo's selection change, counts; these six leave ran empty.
  // The other two identifiers below run with 0x0300 and 7 alike.
  for (int notification : {0, 3, 4, 7, 8, 9}) handleCommand(1208, notification);
  EXPECT_TRUE(ran.empty());
  handleCommand(1208, 1);
  handleCommand(1000, 0x0300);
  handleCommand(1011, 7);
  EXPECT_EQ(ran, (std::vector<int>{1208, 1000, 1011}));
}

TEST_F(CommandsTest, TheRenaultProfileReloadsItsProfileNotTheSignalMap) {
  start({"renault"});
  mainWindow = 0;  // the status texts stay pending, for the test to read
  const std::filesystem::path profile = home.path() / "renault_zoe_profile.json";  // missing: the built-in one
  {
    // profilePath is shared state under runtimeMu. The block ends the lock before any command is
    // handled, so a handler that takes the same mutex cannot deadlock.
    std::unique_lock lock(vehicleRuntime.runtimeMu);
    vehicleRuntime.profilePath = utf8FromPath(profile);
  }
  // Whatever the start left in the boxes and the pending status is dropped, so the checks below
  // see the reloads alone.
  ws.fake.messageBoxes.clear();
  (void)takePendingStatus();
  const char* reloaded[] = {"Przeładowano profil Renault Zoe i rozpoczęto nową pustą sesję.",
                            "Renault Zoe profile reloaded and a new empty session started.",
                            "Renault-Zoe-Profil neu geladen und neue leere Sitzung gestartet.",
                            "Профиль Renault Zoe перезагружен, начата новая пустая сессия.",
                            "Profil Renault Zoe byl znovu načten a byla zahájena nová prázdná relace."};
  for (int lang : {0, 1, 2, 3, 4}) {
    uiLanguage = lang;
    handleCommand(1204, 0);
    EXPECT_EQ(takePendingStatus(), reloaded[lang]);
  }
  ASSERT_TRUE(ws.fake.messageBoxes.empty()) << ws.fake.messageBoxes.front().text;
  // A broken profile file is named in a box in the language in force.
  ASSERT_FALSE(writeFileAtomic(profile, "{\"profile_id\": "));
  for (int lang : {0, 1, 2, 3, 4}) {
    uiLanguage = lang;
    handleCommand(1204, 0);
  }
  // One box for each of the five languages, in the order pressed; the ASSERT keeps the indexing
  // below in range.
  ASSERT_EQ(ws.fake.messageBoxes.size(), 5u);
  const char* captions[] = {"Profil Renault Zoe", "Renault Zoe profile", "Renault-Zoe-Profil", "Профиль Renault Zoe",
                            "Profil Renault Zoe"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ws.fake.messageBoxes[static_cast<std::size_t>(i)].title, captions[i]);
    EXPECT_EQ(ws.fake.messageBoxes[static_cast<std::size_t>(i)].flags, 16u);
  }
  EXPECT_EQ(pendingStatusText().find("mapę sygnałów"), std::string::npos);
}

TEST_F(CommandsTest, LockedAdministratorActionsTouchNothing) {
  start({"tesla"});
  handleCommand(1011, 0);
  handleCommand(1802, 0);
  setText(adminNewPasswordEdit, "Inne-1234");
  setText(smtpPasswordEdit, "skrzynka");
  ws.fake.messageBoxes.clear();
  // The fields are filled, so only the lock can stop these presses. The same 1808 succeeds below
  // once adminUnlocked is set, which shows the refusal did not come from missing input.
  for (int id : {1808, 1782, 1784, 1812}) handleCommand(id, 0);
  EXPECT_TRUE(ws.fake.messageBoxes.empty());
  EXPECT_EQ(text(adminNewPasswordEdit), "Inne-1234");
  EXPECT_EQ(text(smtpPasswordEdit), "skrzynka");
  EXPECT_FALSE(std::filesystem::exists(adminAuthPath()));  // the store was not even read

  // Signed in, the same press changes the password.
  setText(adminPasswordEdit, "Start-2024");
  handleCommand(1805, 0);
  ASSERT_TRUE(adminUnlocked);
  EXPECT_TRUE(ws.fake.messageBoxes.empty());
  setText(adminNewPasswordEdit, "Inne-1234");
  handleCommand(1808, 0);
  ASSERT_EQ(ws.fake.messageBoxes.size(), 1u);
  EXPECT_EQ(ws.fake.messageBoxes[0].text, "Nowe hasło administratora zostało zapisane.");
  // Asks the password check itself, since the message alone would not prove that the new password
  // took effect.
  EXPECT_TRUE(verifyAdminPassword("Inne-1234"));
}

}  // namespace
}  // namespace twk
