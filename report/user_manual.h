#pragma once
// The user manual: not shipped as a file, but written by the program as a
// five-page A4 HTML document in the interface language, printed to PDF with
// the report printer and opened.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_command.h"

namespace twk {

inline constexpr std::string_view kManualPDFName = "Tarnwick_Diagnostics_Instrukcja.pdf";
inline constexpr std::string_view kManualWorkingName = "Tarnwick_Diagnostics_Instrukcja.tmp.html";

// The manual beside the Sessions folder (in the Documents product folder), or
// in the program folder while the Sessions folder is not known.
std::filesystem::path instructionPDFPath(std::string_view sessionsFolder, std::string_view programFolder);
std::filesystem::path instructionPDFPath();

// The whole document in a language (1 English, 2 German, 3 Russian, 4 Czech,
// Polish otherwise), or in the interface language.
std::string instructionHTML(int language);
std::string instructionHTML();

// The top bar of a page: brand, title, version line and "<page word> n / 5".
std::string manualPageHeader(std::string_view title, int page, std::string_view pageWord);
// "<ol><li>...</li></ol>"; the items are markup and go in unchanged.
std::string manualList(std::string_view tag, const std::vector<std::string_view>& items);

struct ManualCommandSetup {
  ReportShell shell;
  std::filesystem::path pdfPath;  // instructionPDFPath() when empty
  int language = -1;              // the interface language when negative
  std::function<std::filesystem::path()> findBrowser;
  ReportPrinterOptions printer;
};

// Builds, prints and opens the manual on the calling task; failures end in an
// error box captioned "Instrukcja". The command dispatcher runs it on a task.
void openInstructionPDF(const ManualCommandSetup& setup);
void openInstructionPDF();

}  // namespace twk
