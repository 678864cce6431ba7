// Every command of the control tree, posted to the real window as a control
// would, reaches its action; the ones without an action cause nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/about_texts.h"
#include "app/admin_commands.h"
#include "app/battery_controls.h"
#include "app/command_table.h"
#include "app/command_tasks.h"
#include "app/controls.h"
#include "app/navigation.h"
#include "app/settings_panels.h"
#include "services/folders.h"
#include "services/workspace.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "link/usb_monitor.h"
#include "link/frames_mutex.h"
#include "services/status.h"
#include "report/report_command.h"
#include "tesla/tesla_state.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/dialog_recorder.h"

namespace twk {
namespace {

using testing::DesktopSession;
using testing::DialogRecorder;

using testing::hwnd;

// What the dispatcher ran, in order.
class CommandTrace {
 public:
  CommandTrace() {
    setCommandTraceForTests([this](int id, std::string_view action) {
      std::lock_guard lock(mu_);
      entries_.push_back({id, std::string(action)});
    });
  }
  ~CommandTrace() { setCommandTraceForTests(nullptr); }
  struct Entry {
    int id;
    std::string action;
  };
  std::vector<Entry> take() {
    std::lock_guard lock(mu_);
    return std::exchange(entries_, {});
  }

 private:
  std::mutex mu_;
  std::vector<Entry> entries_;
};

// The window's USB monitor outlives each session: it is answered (nothing
// plugged in) for the life of the program, and no mail leaves the machine.
void quietProgram() {
  setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Unknown, kNoUSBDeviceText}; });
  adminMail.sendResetCode = [](std::string_view) { return Error("brak serwera w teście"); };
  adminMail.sendTest = [] { return Error("brak serwera w teście"); };
}

enum class Effect {
  Inert,      // no action runs, nothing is shown
  Silent,     // the action runs and shows nothing
  Trace,      // the action runs (what it shows is its owner's)
  Page,       // the page shown afterwards
  Workspace,  // the workspace entered
  Status,     // the status line shows the text
  Message,    // a message box with this title
  Open,       // a shell-open request for this path
};

struct Row {
  int id;
  int notification;
  const char* action;  // "" for none
  Effect effect;
  int page = 0;
  std::string text = {};
};

bool statusShows(const std::string& text) {
  return testing::pumpUntil(
      [&] { return DesktopSession::text(hwnd(statusLine)).find(text) != std::string::npos; }, 5000);
}

// The prefix's browser (the bridge to the host's Chromium) is not found: the
// document commands end at once in their "no browser" outcome.
struct NoBrowserInSight {
  testing::ScopedEnvironmentVariable x86{"ProgramFiles(x86)", ""};
  testing::ScopedEnvironmentVariable programFiles{"ProgramFiles", ""};
  testing::ScopedEnvironmentVariable w6432{"ProgramW6432", ""};
  testing::ScopedEnvironmentVariable local{"LOCALAPPDATA", ""};
};

TEST(CommandDispatchWindow, EveryCommandReachesItsAction) {
  quietProgram();
  NoBrowserInSight noBrowser;
  testing::TempDir home("commands");
  testing::ScopedEnvironmentVariable appData("APPDATA", home.text());
  DialogRecorder dialogs;
  CommandTrace trace;
  DesktopSession s({"nissan"});
  ASSERT_NE(s.window(), nullptr);
  s.onWindowThread([] { adminUnlocked = false; });  // the administrator's commands are tried locked

  constexpr int kClicked = 0, kSelChange = 1, kSetFocus = 3, kKillFocus = 4, kDropDown = 7, kCloseUp = 8,
                kEditChange = 0x300;
  const std::vector<Row> rows = {
      // No action: holders, fields, lamps, statics, cell tiles and unknown values.
      {1205, kSelChange, "", Effect::Inert},
      {1206, kSelChange, "", Effect::Inert},
      {1207, kEditChange, "", Effect::Inert},
      {1305, kEditChange, "", Effect::Inert},
      {1505, kClicked, "", Effect::Inert},
      {1506, kClicked, "", Effect::Inert},
      {1507, kClicked, "", Effect::Inert},
      {1508, kClicked, "", Effect::Inert},
      {kFirstCellTileId, kClicked, "", Effect::Inert},
      {kFirstCellTileId + 197, kClicked, "", Effect::Inert},
      {1600, kClicked, "", Effect::Inert},
      {1700, kClicked, "", Effect::Inert},
      {1701, kSelChange, "", Effect::Inert},
      {1705, kClicked, "", Effect::Inert},
      {1781, kEditChange, "", Effect::Inert},
      {1783, kEditChange, "", Effect::Inert},
      {1804, kEditChange, "", Effect::Inert},
      {1807, kEditChange, "", Effect::Inert},
      {1809, kEditChange, "", Effect::Inert},
      {1810, kEditChange, "", Effect::Inert},
      {0, kClicked, "", Effect::Inert},
      {999, kClicked, "", Effect::Inert},
      {65535, kClicked, "", Effect::Inert},
      // The profile combo acts on a changed selection only.
      {1208, kSetFocus, "", Effect::Inert},
      {1208, kDropDown, "", Effect::Inert},
      {1208, kCloseUp, "", Effect::Inert},
      {1208, kKillFocus, "", Effect::Inert},
      {1208, kClicked, "", Effect::Inert},
      {1208, kSelChange, "setVehicleProfileFromCombo", Effect::Trace},
      // The locked administrator actions do nothing and show nothing.
      {1782, kClicked, "adminSaveMailboxPassword", Effect::Silent},
      {1784, kClicked, "adminSaveRecipient", Effect::Silent},
      {1808, kClicked, "adminChangePassword", Effect::Silent},
      {1812, kClicked, "adminSendTestMail", Effect::Silent},
      // The combos act only when their choice differs from the one in force.
      {1750, kSelChange, "setLanguageFromCombo", Effect::Silent},
      {1751, kSelChange, "setThemeFromCombo", Effect::Silent},
      // Sidebar and dashboard tiles, with any notification.
      {1000, kClicked, "showPage(0)", Effect::Page, kPageDashboard},
      {1001, kClicked, "showPage(1)", Effect::Page, kPageConnection},
      {1101, kSetFocus, "showPage(1)", Effect::Page, kPageConnection},
      {1002, kClicked, "batteryView(0)+showPage(2)", Effect::Page, kPageBattery},
      {1102, kClicked, "batteryView(0)+showPage(2)", Effect::Page, kPageBattery},
      {1003, kClicked, "batteryView(1)+showPage(2)", Effect::Page, kPageBattery},
      {1103, kClicked, "batteryView(1)+showPage(2)", Effect::Page, kPageBattery},
      {1004, kClicked, "showPage(3)+refreshVitalsSnapshot(false)", Effect::Page, kPageVitals},
      {1104, kClicked, "showPage(3)+refreshVitalsSnapshot(false)", Effect::Page, kPageVitals},
      {1005, kClicked, "showPage(10)+updateProcedureAvailabilityUI", Effect::Page, kPageProcedures},
      {1105, kClicked, "showPage(10)+updateProcedureAvailabilityUI", Effect::Page, kPageProcedures},
      {1006, kClicked, "showPage(4)", Effect::Page, kPageAlerts},
      {1106, kClicked, "showPage(4)", Effect::Page, kPageAlerts},
      {1007, kClicked, "showPage(5)", Effect::Page, kPageLiveData},
      {1107, kClicked, "showPage(5)", Effect::Page, kPageLiveData},
      {1008, kClicked, "showPage(6)", Effect::Page, kPageCANRecorder},
      {1108, kClicked, "showPage(6)", Effect::Page, kPageCANRecorder},
      {1009, kClicked, "showPage(7)", Effect::Page, kPageSessions},
      {1109, kClicked, "showPage(7)", Effect::Page, kPageSessions},
      {1010, kClicked, "showPage(8)", Effect::Page, kPageInformation},
      {1011, kClicked, "lock+showPage(9)+showSettingsMain", Effect::Page, kPageSettings},
      // Page actions on the window thread.
      {1203, kClicked, "disconnectDevice", Effect::Trace},
      {1204, kClicked, "reloadSignalMapOrRenaultProfile", Effect::Status, 0, "Przeładowano mapę sygnałów."},
      {1301, kClicked, "startReader", Effect::Trace},
      {1302, kClicked, "stopReader", Effect::Trace},
      {1303, kClicked, "saveFramesCSV(true)", Effect::Trace},
      {1304, kClicked, "clearFrames", Effect::Trace},
      {1401, kClicked, "saveSession", Effect::Trace},
      {1402, kClicked, "openFolder(sessionsDir)", Effect::Open, 0, sessionsDir},
      {1403, kClicked, "openFolder(appDir)", Effect::Open, 0, appDir},
      {1504, kClicked, "toggleSimulator", Effect::Trace},
      {1702, kClicked, "toggleBMSLoggingRequest", Effect::Trace},
      {1703, 0x1234, "populateBatteryModules", Effect::Status, 0, "Odświeżono widok baterii."},
      {1761, kClicked, "refreshVitalsSnapshot(true)", Effect::Trace},
      {1762, kClicked, "openFolder(snapshotsDir)", Effect::Open, 0, snapshotsDir},
      {1771, kClicked, "startProcedureSession(clear_dtc)", Effect::Trace},
      {1772, kClicked, "startProcedureSession(purge_3y)", Effect::Trace},
      {1773, kClicked, "startProcedureSession(purge_sx)", Effect::Trace},
      {1774, kClicked, "finishProcedureSession(completed)", Effect::Trace},
      {1775, kClicked, "openFolder(procedureLogDir)", Effect::Trace},
      {1791, kClicked, "aboutProgram", Effect::Message, 0, "O programie"},
      {1793, kClicked, "licence", Effect::Message, 0, "Licencja"},
      // Settings menu and the administrator flows.
      {1801, kClicked, "showSettingsBrightness", Effect::Trace},
      {1803, kClicked, "lock+showSettingsMain", Effect::Trace},
      {1802, kClicked, "showSettingsAdminPanelOrLogin", Effect::Trace},
      {1805, kClicked, "adminLogin", Effect::Message, 0, "Administrator"},
      {1811, kClicked, "adminResetWithCode", Effect::Message, 0, "Reset hasła"},
      {1806, kClicked, "adminRequestResetCode", Effect::Message, 0, "Reset hasła"},
      {1813, kClicked, "lock+showSettingsMain", Effect::Trace},
      // Actions on tasks.
      {1503, kClicked, "exportHTMLReport", Effect::Trace},
      {1792, kClicked, "openInstructionPDF", Effect::Trace},
      {1763, kClicked, "generateCurrentViewPDF(0)", Effect::Trace},
      {1764, kClicked, "generateCurrentViewPDF(1)", Effect::Trace},
      {1501, kClicked, "autoConnectFlow(false)", Effect::Trace},
      {1502, kClicked, "autoConnectFlow(true)", Effect::Trace},
      // Start screen and workspaces.
      {980, kClicked, "enterWorkspace(2)", Effect::Workspace, 2},
      {981, kClicked, "enterWorkspace(3)", Effect::Workspace, 3},
      {983, kClicked, "enterWorkspace(4)", Effect::Workspace, 4},
      {984, kClicked, "enterWorkspace(5)", Effect::Workspace, 5},
      {985, kClicked, "enterWorkspace(6)", Effect::Workspace, 6},
      {986, kClicked, "enterWorkspace(7)", Effect::Workspace, 7},
      {987, kClicked, "enterWorkspace(8)", Effect::Workspace, 8},
      {990, kClicked, "returnToBrandStartScreen", Effect::Workspace, -1},
      {988, kClicked, "openStartUtilityPage(8)", Effect::Page, kPageInformation},
      {989, kClicked, "openStartUtilityPage(9)", Effect::Page, kPageSettings},
      {982, kClicked, "beginBrandAutoDetection", Effect::Trace},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE("command " + std::to_string(row.id) + " notification " + std::to_string(row.notification));
    const std::size_t dialogsBefore = dialogs.count();
    s.command(row.id, row.notification);
    ASSERT_TRUE(s.waitForPostedMessages(10000));
    const auto ran = trace.take();
    if (row.effect == Effect::Inert) {
      EXPECT_TRUE(ran.empty());
    } else {
      ASSERT_EQ(ran.size(), 1u);
      EXPECT_EQ(ran[0].id, row.id);
      EXPECT_EQ(ran[0].action, row.action);
    }
    switch (row.effect) {
      case Effect::Inert:
      case Effect::Silent:
        EXPECT_EQ(dialogs.count(), dialogsBefore);
        break;
      case Effect::Trace:
        break;
      case Effect::Page: {
        int page = -2;
        s.onWindowThread([&] { page = currentPage; });
        EXPECT_EQ(page, row.page);
        break;
      }
      case Effect::Workspace:
        EXPECT_EQ(workspaceBrand.load(), row.page);
        break;
      case Effect::Status:
        EXPECT_TRUE(statusShows(row.text)) << DesktopSession::text(hwnd(statusLine));
        break;
      case Effect::Message:
      case Effect::Open: {
        const std::string kind = row.effect == Effect::Message ? "message" : "open";
        const bool seen = testing::pumpUntil(
            [&] {
              const auto all = dialogs.all();
              for (std::size_t i = dialogsBefore; i < all.size(); ++i) {
                const std::string& what = row.effect == Effect::Message ? all[i].title : all[i].text;
                if (all[i].kind == kind && what == row.text) return true;
              }
              return false;
            },
            10000);
        EXPECT_TRUE(seen) << row.text;
        break;
      }
    }
  }

  // A click on a cell tile sends nothing.
  s.onWindowThread([] {
    for (platform::Handle tile : {cellLabels[0], cellLabels[95], cellLabels[kCellTileCount - 1]}) {
      SendMessageW(hwnd(tile), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
      SendMessageW(hwnd(tile), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
  });
  ASSERT_TRUE(s.waitForPostedMessages(10000));
  EXPECT_TRUE(trace.take().empty());

  // The tasks end before the window does, so that none tells a closed window.
  EXPECT_TRUE(testing::pumpUntil(
      [&] {
        bool busy = false;
        s.onWindowThread([&] {
          busy = commandTaskRunning(1503) || commandTaskRunning(1792) || commandTaskRunning(1806) ||
                 commandTaskRunning(1763) || commandTaskRunning(1764);
        });
        return !busy;
      },
      20000));
  EXPECT_EQ(s.close(), 0);
}

// The report's wait for vehicle data ends once the Tesla state has what a
// report needs (or, with ready false, waits on: the test decides when).
void teslaReportDataReady(bool ready) {
  {
    std::lock_guard lock(framesMu);
    vehicleVitals.haveOdometer = ready;
    vehicleVitals.odometerKm = ready ? 12345 : 0;
  }
  std::lock_guard lock(teslaBMS.mu);
  teslaBMS.brickCommittedCount = ready ? 96 : 0;
  teslaBMS.haveEnergy = ready;
  teslaBMS.haveSOC = ready;
}

// Command 1704 starts the battery report on a task of its own; pressed again
// while it runs, it starts nothing and says so.
// In the Renault profile the reload command reads the profile file again: a
// good file starts a new session, a broken one is named in a box.
TEST(CommandDispatchWindow, TheRenaultProfileReloadsOrSaysWhyNot) {
  quietProgram();
  DialogRecorder dialogs;
  DesktopSession s({"renault"});
  ASSERT_NE(s.window(), nullptr);
  s.command(1204);
  EXPECT_TRUE(statusShows("Przeładowano profil Renault Zoe i rozpoczęto nową pustą sesję."));
  EXPECT_EQ(dialogs.messages().size(), 0u);
  // The file is the program folder's own: it is put back whatever the test's outcome.
  const std::filesystem::path file = pathFromUtf8(appDir) / "renault_zoe_profile.json";
  const std::string good = readWholeFile(file).value;
  ASSERT_FALSE(good.empty());
  struct PutBack {
    std::filesystem::path file;
    std::string bytes;
    ~PutBack() { (void)writeFileAtomic(file, bytes); }
  } putBack{file, good};
  ASSERT_FALSE(writeFileAtomic(file, "{\"profile_id\": "));
  s.command(1204);
  ASSERT_TRUE(dialogs.waitForCount(1, 10000));
  EXPECT_EQ(dialogs.messages().at(0).title, "Profil Renault Zoe");
  EXPECT_FALSE(dialogs.messages().at(0).text.empty());
  EXPECT_EQ(s.close(), 0);
}

TEST(CommandDispatchWindow, TheReportCommandStartsOneReportAtATime) {
  quietProgram();
  DialogRecorder dialogs;
  DesktopSession s({"tesla"});
  ASSERT_NE(s.window(), nullptr);
  auto reportBoxes = [&] { return dialogs.messages().size(); };
  auto reportDone = [&](std::size_t boxes) {
    return testing::pumpUntil([&] { return reportBoxes() >= boxes && !batteryReportRunning(); }, 30000);
  };

  // A double press: one task, so one outcome box once the data is there.
  teslaReportDataReady(false);
  s.command(1704);
  s.command(1704);
  ASSERT_TRUE(s.waitForPostedMessages(10000));
  EXPECT_TRUE(batteryReportRunning());
  teslaReportDataReady(true);
  ASSERT_TRUE(reportDone(1));
  EXPECT_EQ(reportBoxes(), 1u);

  // Again, and the second press says so in the status line at once, while the
  // report runs. The second press comes once this report has said it collects
  // and waits for the data (the status line is emptied first: the first
  // report's same line is still there), so no status of the report can come
  // between the press and the check.
  teslaReportDataReady(false);
  bool running = false;
  std::string said;
  s.onWindowThread([&] {
    SetWindowTextW(hwnd(statusLine), L"");
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1704, 0), 0);
    running = batteryReportRunning();
  });
  EXPECT_TRUE(running);
  ASSERT_TRUE(statusShows("Raport baterii: zbieranie snapshotu wybranego dekodera"));
  s.onWindowThread([&] {
    running = batteryReportRunning();
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1704, 0), 0);
    said = pendingStatusText();
  });
  EXPECT_TRUE(running);
  EXPECT_EQ(said, "Raport jest już generowany…");
  teslaReportDataReady(true);
  ASSERT_TRUE(reportDone(2));
  EXPECT_EQ(reportBoxes(), 2u);
  for (const auto& box : dialogs.messages()) {
    EXPECT_EQ(box.title, "Raport baterii");
    EXPECT_EQ(box.flags, 0x30u) << box.text;  // no platform known: a warning
  }
  EXPECT_EQ(s.close(), 0);
}

// Each view PDF runs on a task of its own with its button disabled; a second
// press of the same kind while it runs starts nothing. With the prefix's
// browser out of sight each run ends in its warning box and opens the HTML page.
TEST(CommandDispatchWindow, TheViewPDFCommandsRunOneOfEachKindAtATime) {
  quietProgram();
  NoBrowserInSight noBrowser;
  DialogRecorder dialogs;
  DesktopSession s({"tesla"});
  ASSERT_NE(s.window(), nullptr);
  bool vitalsRunning = false, alertsRunning = false, buttonDisabled = false;
  s.onWindowThread([&] {
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1763, 0), 0);
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1763, 0), 0);
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1764, 0), 0);
    vitalsRunning = commandTaskRunning(1763);
    alertsRunning = commandTaskRunning(1764);
    buttonDisabled = !IsWindowEnabled(hwnd(vitalsPDFButton));
  });
  EXPECT_TRUE(vitalsRunning);
  EXPECT_TRUE(alertsRunning);
  EXPECT_TRUE(buttonDisabled);
  EXPECT_TRUE(testing::pumpUntil(
      [&] {
        bool busy = false;
        s.onWindowThread([&] { busy = commandTaskRunning(1763) || commandTaskRunning(1764); });
        return !busy;
      },
      20000));
  std::vector<std::string> titles;
  for (const auto& box : dialogs.messages()) {
    titles.push_back(box.title);
    EXPECT_EQ(box.flags, 0x30u) << box.text;
  }
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"Alerty / DTC", "VITALS Basic"}));
  bool buttonEnabled = false;
  s.onWindowThread([&] { buttonEnabled = IsWindowEnabled(hwnd(vitalsPDFButton)); });
  EXPECT_TRUE(buttonEnabled);
  EXPECT_EQ(s.close(), 0);
}

TEST(CommandDispatchWindow, TheAboutBoxFollowsTheWorkspaceAndTheLanguage) {
  quietProgram();
  DialogRecorder dialogs;
  DesktopSession s({"tesla"});
  ASSERT_NE(s.window(), nullptr);
  s.command(1791);
  ASSERT_TRUE(dialogs.waitForCount(1, 10000));
  s.onWindowThread([&] {
    SendMessageW(hwnd(languageCombo), CB_SETCURSEL, 2, 0);
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1750, CBN_SELCHANGE), static_cast<LPARAM>(languageCombo));
  });
  s.command(1791);
  s.command(1793);
  ASSERT_TRUE(dialogs.waitForCount(3, 10000));
  const auto boxes = dialogs.messages();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].title, "O programie");
  EXPECT_EQ(boxes[0].text, localizedInfoBody(2, 0));
  EXPECT_EQ(boxes[0].flags, 0x40u);
  EXPECT_EQ(boxes[1].title, "Über das Programm");
  EXPECT_EQ(boxes[1].text, localizedInfoBody(2, 2));
  EXPECT_NE(boxes[1].text.find("\r\n\r\n• Tesla Model 3/Y\r\n"), std::string::npos);
  EXPECT_EQ(boxes[2].title, "Lizenz");
  EXPECT_EQ(boxes[2].text, licenceNoticeText(2));
  s.onWindowThread([&] {
    SendMessageW(hwnd(languageCombo), CB_SETCURSEL, 0, 0);
    SendMessageW(s.window(), WM_COMMAND, MAKEWPARAM(1750, CBN_SELCHANGE), static_cast<LPARAM>(languageCombo));
  });
  EXPECT_EQ(s.close(), 0);
}

}  // namespace
}  // namespace twk
