// The command dispatcher: every control's command reaches its action here.
#include "app/commands.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "app/about_texts.h"
#include "app/admin_commands.h"
#include "app/command_actions.h"
#include "app/command_table.h"
#include "app/command_tasks.h"
#include "app/controls.h"
#include "app/language_switch.h"
#include "app/navigation_commands.h"
#include "services/dialogs.h"
#include "services/folders.h"
#include "services/language.h"
#include "services/status.h"
#include "services/text_tables.h"
#include "services/workspace.h"
#include "app/theme.h"
#include "app/ui_ops.h"
#include "common/sync.h"
#include "link/signal_map.h"
#include "report/report_command.h"
#include "tesla/view/battery_page.h"
#include "tesla/view/vitals_page.h"
#include "vehicle/can_reader.h"
#include "vehicle/connection_flow.h"
#include "vehicle/frame_queue.h"
#include "vehicle/session_csv.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

constexpr int kSelectionChange = 1;  // CBN_SELCHANGE

// Held only while commandTrace is replaced or copied, not while the trace or an action runs.
std::mutex traceMu;
std::function<void(int, std::string_view)> commandTrace;  // guarded by traceMu

// Many rows of the table share this handler, and handleNavigationCommand gets nothing but the id
// to choose by. The action text of those rows is therefore only a name for the trace: editing it
// does not change where a command leads.
void navigate(int id) { (void)handleNavigationCommand(id); }

// One command with two meanings, chosen by the profile mode at the moment it runs: with the
// Renault Zoe profile it reloads that profile, with any other mode the signal map. Only one branch
// runs per press.
void reloadProfileOrSignalMap(int) {
  if (currentVehicleProfileMode() == kProfileRenaultZoe) {
    // An Error tests true when it holds a failure. Its text then goes into a message box, and the
    // return keeps the success status below from being set.
    if (Error err = reloadRenaultZoeProfile()) {
      showMessage(localizedStatus("Profil Renault Zoe", "Renault Zoe profile", "Renault-Zoe-Profil",
                                  "Профиль Renault Zoe", "Profil Renault Zoe"),
                  err.text(), kErrorBox);
      return;
    }
    setStatus(LocalizedText("Przeładowano profil Renault Zoe i rozpoczęto nową pustą sesję.",
                            "Renault Zoe profile reloaded and a new empty session started.",
                            "Renault-Zoe-Profil neu geladen und neue leere Sitzung gestartet.",
                            "Профиль Renault Zoe перезагружен, начата новая пустая сессия.",
                            "Profil Renault Zoe byl znovu načten a byla zahájena nová prázdná relace."));
    return;
  }
  const Error err = loadSignalMap();
  // Set before the error is tested, so the label is brought up to date after a refused file as
  // well as after a good one.
  setText(signalMapStatusLabel, signalMapStatusText());
  // A refused file keeps the map in force and its reason in the status line.
  if (err) return;
  setStatus(LocalizedText("Przeładowano mapę sygnałów.", "Signal map reloaded.", "Signalzuordnung neu geladen.",
                          "Карта сигналов перезагружена.", "Mapa signálů byla znovu načtena."));
}

// Follows the profile mode like the reload command, whereas command 1303 calls saveFramesCSV(true)
// directly in every mode.
void saveSession(int) {
  if (currentVehicleProfileMode() == kProfileRenaultZoe) {
    (void)saveRenaultDiscoveryBundle(true);  // it reports its outcome itself
  } else {
    saveFramesCSV(true);
  }
}

void refreshBattery(int) {
  populateBatteryModules();
  setStatus("Odświeżono widok baterii.");
}

void batteryReport(int) {
  // Said of the running report itself: a plain text would wait for the report's end.
  if (!startBatteryReport({})) setJobStatus("Raport jest już generowany…");
}

// One view PDF of each kind at a time, its button disabled meanwhile.
void currentViewPDF(int id) {
  // Only 1763 and 1764 are routed here, so everything other than 1763 counts as kind 1. A third
  // view PDF would need its own case both here and in the choice of button below.
  const int kind = id == 1763 ? 0 : 1;
  // The task is keyed by the command id: a second 1763 while the first runs is ignored, since
  // runCommandTask returns false, but 1764 can run beside it. The lambda captures kind by value
  // because the work may outlive this call.
  runCommandTask(id, id == 1763 ? vitalsPDFButton : alertsPDFButton, [kind] { generateCurrentViewPDF(kind); });
}

// The id is turned into an index into keys: 1772 - 1771 = 1 gives "purge_3y". Nothing checks the
// range, so only ids 1771 to 1773 may be routed here, and the order of keys must match the order
// of those ids in the table.
void procedure(int id) {
  static constexpr std::array<const char*, 3> keys = {"clear_dtc", "purge_3y", "purge_sx"};
  startProcedureSession(keys[static_cast<std::size_t>(id - 1771)]);
}

// An empty directory text means there is nothing to open, and the command then ends without a
// message.
void openProcedureLogs(int) {
  const std::string dir = procedureLogDir();
  if (!dir.empty()) openFolder(dir);
}

// The brand and the language are read at each press, so the box matches the workspace and language
// in force at that moment.
void aboutProgram(int) {
  showMessage(tr("infoAboutProgram"), localizedInfoBody(workspaceBrand.load(), languageIndex()), kInformationBox);
}

void licence(int) { showMessage(tr("infoLicense"), licenceNoticeText(languageIndex()), kInformationBox); }

// The export and the manual print: on a task, their button disabled meanwhile;
// each shows its own outcome.
void exportSessionHTML(int id) { runCommandTask(id, sessionsExportButton, exportHTMLReport); }
void userManual(int id) { runCommandTask(id, infoManualButton, [] { openInstructionPDF(); }); }

// Each id may appear once: findCommand stops at the first match, so a later duplicate would never
// run. Otherwise the order of rows is free and the grouping is for the reader. The run member is a
// plain function pointer, so a lambda here cannot capture anything; what a shared handler needs to
// tell its rows apart must come from the id it is passed.
constexpr CommandAction kCommands[] = {
    // Start screen, sidebar, dashboard tiles and the settings menu.
    {980, "enterWorkspace(2)", false, navigate},
    {981, "enterWorkspace(3)", false, navigate},
    {982, "beginBrandAutoDetection", false, navigate},
    {983, "enterWorkspace(4)", false, navigate},
    {984, "enterWorkspace(5)", false, navigate},
    {985, "enterWorkspace(6)", false, navigate},
    {986, "enterWorkspace(7)", false, navigate},
    {987, "enterWorkspace(8)", false, navigate},
    {988, "openStartUtilityPage(8)", false, navigate},
    {989, "openStartUtilityPage(9)", false, navigate},
    {990, "returnToBrandStartScreen", false, navigate},
    {1000, "showPage(0)", false, navigate},
    {1001, "showPage(1)", false, navigate},
    {1002, "batteryView(0)+showPage(2)", false, navigate},
    {1003, "batteryView(1)+showPage(2)", false, navigate},
    {1004, "showPage(3)+refreshVitalsSnapshot(false)", false, navigate},
    {1005, "showPage(10)+updateProcedureAvailabilityUI", false, navigate},
    {1006, "showPage(4)", false, navigate},
    {1007, "showPage(5)", false, navigate},
    {1008, "showPage(6)", false, navigate},
    {1009, "showPage(7)", false, navigate},
    {1010, "showPage(8)", false, navigate},
    {1011, "lock+showPage(9)+showSettingsMain", false, navigate},
    {1101, "showPage(1)", false, navigate},
    {1102, "batteryView(0)+showPage(2)", false, navigate},
    {1103, "batteryView(1)+showPage(2)", false, navigate},
    {1104, "showPage(3)+refreshVitalsSnapshot(false)", false, navigate},
    {1105, "showPage(10)+updateProcedureAvailabilityUI", false, navigate},
    {1106, "showPage(4)", false, navigate},
    {1107, "showPage(5)", false, navigate},
    {1108, "showPage(6)", false, navigate},
    {1109, "showPage(7)", false, navigate},
    // Page actions.
    {1203, "disconnectDevice", false, [](int) { disconnectDevice(); }},
    {1204, "reloadSignalMapOrRenaultProfile", false, reloadProfileOrSignalMap},
    {1208, "setVehicleProfileFromCombo", true, [](int) { setVehicleProfileFromCombo(); }},
    {1301, "startReader", false, [](int) { startReader(); }},
    {1302, "stopReader", false, [](int) { stopReader(); }},
    {1303, "saveFramesCSV(true)", false, [](int) { saveFramesCSV(true); }},
    {1304, "clearFrames", false, [](int) { clearFrames(); }},
    {1401, "saveSession", false, saveSession},
    {1402, "openFolder(sessionsDir)", false, [](int) { openFolder(sessionsDir); }},
    {1403, "openFolder(appDir)", false, [](int) { openFolder(appDir); }},
    {1501, "autoConnectFlow(false)", false, [](int) { startAutoConnectFlow(false); }},
    {1502, "autoConnectFlow(true)", false, [](int) { startAutoConnectFlow(true); }},
    {1503, "exportHTMLReport", false, exportSessionHTML},
    {1504, "toggleSimulator", false, [](int) { toggleSimulator(); }},
    {1702, "toggleBMSLoggingRequest", false, [](int) { toggleBMSLoggingRequest(); }},
    {1703, "populateBatteryModules", false, refreshBattery},
    {1704, "generateBatteryReportPDF", false, batteryReport},
    {1750, "setLanguageFromCombo", false, [](int) { setLanguageFromCombo(); }},
    {1751, "setThemeFromCombo", false, [](int) { setThemeFromCombo(); }},
    {1761, "refreshVitalsSnapshot(true)", false, [](int) { refreshVitalsSnapshot(true); }},
    {1762, "openFolder(snapshotsDir)", false, [](int) { openFolder(snapshotsDir); }},
    {1763, "generateCurrentViewPDF(0)", false, currentViewPDF},
    {1764, "generateCurrentViewPDF(1)", false, currentViewPDF},
    {1771, "startProcedureSession(clear_dtc)", false, procedure},
    {1772, "startProcedureSession(purge_3y)", false, procedure},
    {1773, "startProcedureSession(purge_sx)", false, procedure},
    {1774, "finishProcedureSession(completed)", false, [](int) { finishProcedureByOperator(); }},
    {1775, "openFolder(procedureLogDir)", false, openProcedureLogs},
    {1791, "aboutProgram", false, aboutProgram},
    {1792, "openInstructionPDF", false, userManual},
    {1793, "licence", false, licence},
    // Settings and the administrator area.
    {1782, "adminSaveMailboxPassword", false, [](int) { adminSaveMailboxPassword(); }},
    {1784, "adminSaveRecipient", false, [](int) { adminSaveRecipient(); }},
    {1801, "showSettingsBrightness", false, navigate},
    {1802, "showSettingsAdminPanelOrLogin", false, navigate},
    {1803, "lock+showSettingsMain", false, navigate},
    {1805, "adminLogin", false, [](int) { adminLogin(); }},
    {1806, "adminRequestResetCode", false, [](int) { adminRequestResetCode(); }},
    {1808, "adminChangePassword", false, [](int) { adminChangePassword(); }},
    {1811, "adminResetWithCode", false, [](int) { adminResetWithCode(); }},
    {1812, "adminSendTestMail", false, [](int) { adminSendTestMail(); }},
    {1813, "lock+showSettingsMain", false, navigate},
};

}  // namespace

// The span views the constant table itself, not a copy, so it stays valid for the life of the
// program.
std::span<const CommandAction> commandTable() { return kCommands; }

// A linear search by id. The pointer leads into the constant table, so callers may keep it and
// must not free it; an unknown id gives null.
const CommandAction* findCommand(int id) {
  const auto it = std::find_if(std::begin(kCommands), std::end(kCommands), [id](const CommandAction& c) { return c.id == id; });
  return it == std::end(kCommands) ? nullptr : &*it;
}

// Replaces the trace set before. An empty function turns tracing off, because handleCommand tests
// it before calling.
void setCommandTraceForTests(std::function<void(int, std::string_view)> trace) {
  std::lock_guard lock(traceMu);
  commandTrace = std::move(trace);
}

// Looks the id up, filters by notification, reports to the trace and then runs the action. Both
// early returns come before the trace, so it hears only of actions that do run.
void handleCommand(int id, int notification) {
  const CommandAction* command = findCommand(id);
  if (command == nullptr) return;
  // For 1208, the one row with this flag, a notification of 1 goes on and any other value stops
  // here. Rows without the flag run whatever the notification is.
  if (command->onSelectionChange && notification != kSelectionChange) return;
  std::function<void(int, std::string_view)> trace;
  {
    std::lock_guard lock(traceMu);
    // Copied under the lock and called after it is released. std::mutex is not recursive, so a
    // trace that called setCommandTraceForTests with the lock still held would deadlock.
    trace = commandTrace;
  }
  // Calling an empty std::function throws, and commandTrace is empty until a test sets it.
  if (trace) trace(id, command->action);
  command->run(id);
}

}  // namespace twk
