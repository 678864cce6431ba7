#pragma once
// The battery report command (the report button, command 1704): wait for
// data, capture, write the HTML report into the Battery Reports folder, print
// it to PDF, tell the user, open the result and hand the PDF to the mail.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "report/report_printer.h"
#include "report/report_snapshot.h"
#include "services/dialogs.h"
#include "services/localized_text.h"

namespace twk {

class BOLStore;

// What the command shows: the shell's status line, message boxes (owned by the
// main window) and shell open unless a test gives its own.
struct ReportShell {
  std::function<void(std::string_view text)> status;
  // kind: one of the box kinds of services/dialogs.h; returns when the box is closed.
  std::function<void(std::string_view caption, std::string_view text, uint32_t kind)> message;
  std::function<void(std::string_view path)> openFile;
  // The live status line takes a text in every language and shows it in the
  // interface language, also after a language change; a shell without it gets
  // the document's language through status.
  std::function<void(const LocalizedText& text)> statusTexts;
};

struct ReportCommandSetup {
  ReportShell shell;
  std::filesystem::path reportsFolder;  // the Battery Reports folder when empty
  std::chrono::milliseconds dataWait{25000};
  ReportPrinterOptions printer;
  // The vehicle profile in force, the data wait and the capture; the live ones unless a test gives its own.
  std::function<int()> profile;
  std::function<void(std::chrono::milliseconds)> waitForData;
  std::function<BatteryReportSnapshot(BOLStore&)> capture;
  std::function<std::filesystem::path()> findBrowser;
  // Started on a task of its own with a copy of the snapshot once a PDF exists.
  std::function<void(BatteryReportSnapshot, std::string)> mail;
  // A mail of the report will be tried (page 3 says a copy is mailed only then).
  std::function<bool()> mailConfigured;
};

// Fills every hook left empty with the live one.
ReportCommandSetup withLiveReportServices(ReportCommandSetup setup);

// A status text of a document made in language: in every language where the
// shell takes that, else the document's.
void showReportStatus(const ReportShell& shell, const LocalizedText& text, int language);

// The whole command on the calling task.
void generateBatteryReportPDF(const ReportCommandSetup& setup);

// Command 1704: starts the command on a task of its own, one at a time; false
// (nothing started) while a report still runs. The command dispatcher calls
// startBatteryReport({}).
bool startBatteryReport(ReportCommandSetup setup);
// True while a report task runs.
bool batteryReportRunning();

// The report's file names in folder for a snapshot, without extension:
// "TARNWICK_Battery_Report_<VIN part>_<yyyymmdd_hhmmss>", with "_2", "_3", ...
// when a report of the same second already left a file there.
std::filesystem::path batteryReportBasePath(const std::filesystem::path& folder, const BatteryReportSnapshot& s);

// True when the snapshot holds any battery value worth a report.
bool reportHasBatteryData(const BatteryReportSnapshot& s);

// Mail delivery of a finished report.
void sendBatteryReportEmail(BatteryReportSnapshot snapshot, std::string pdfPath);

}  // namespace twk
