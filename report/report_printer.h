#pragma once
// Printing an HTML file to PDF with an installed Chromium-family browser in
// headless mode: up to four launch variants, each in a fresh throw-away
// profile folder, and a diagnostic log beside the PDF when all of them fail.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/error.h"

namespace twk {

// The first Edge, Chrome or Chromium found on the search path, then under
// ProgramFiles(x86), ProgramFiles, ProgramW6432 and LOCALAPPDATA; an absolute
// path, or empty when none is found.
std::filesystem::path findReportBrowser();

// "file:///C:/Reports/a%20b.html" for a local path (UTF-8 escaped byte by byte).
std::string reportFileURL(const std::filesystem::path& path);

struct ReportPrinterOptions {
  std::chrono::milliseconds attemptLimit{60000};  // one browser run; then it is ended
  std::chrono::milliseconds pdfWait{12000};       // for a complete PDF after the browser exited
  std::chrono::milliseconds pdfPoll{250};
  std::vector<std::string> extraSwitches;         // before the fixed ones (a root run needs --no-sandbox)
  std::filesystem::path profileParent;            // where profile folders go; the temporary folder when empty
};

// True when the file has shown the same size above 1000 bytes at three polls in a row within the timeout.
bool waitForReportPDF(const std::filesystem::path& pdf, std::chrono::milliseconds timeout,
                      std::chrono::milliseconds poll = std::chrono::milliseconds(250));

// Success once the PDF is complete; otherwise the last attempt's error, with
// the log at the PDF path + ".log.txt". The language (0..4) chooses the time-out text.
Error printBatteryReportHTML(const std::filesystem::path& browser, const std::filesystem::path& html,
                             const std::filesystem::path& pdf, int language, const ReportPrinterOptions& options = {});

// The print log's path for a PDF path.
std::filesystem::path reportPrintLogPath(const std::filesystem::path& pdf);

inline constexpr std::string_view kReportProfilePrefix = "twk_report_browser_";

}  // namespace twk
