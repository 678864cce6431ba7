#pragma once
// Pages printed by the machine's Chromium the way the program prints them,
// read back word by word with poppler: what a person would look at, for tests.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "report/current_view_pdf.h"
#include "report/report_printer.h"

namespace twk::testing {

inline const std::filesystem::path kHostChromium = "/usr/bin/chromium";

// Chromium, pdftotext and pdfinfo are there (a native build on a machine that has them).
bool canPrintAndReadPages();
// The printer's options for Chromium here: profiles under the folder, no network, no sandbox for root.
ReportPrinterOptions hostChromiumOptions(const std::filesystem::path& profileParent);
// Keeps a copy of the PDF beside the test program (report_pdfs/<name>) for a person to look at.
void keepPrintedPDF(const std::filesystem::path& pdf, std::string_view name);

struct PageWord {
  double xMin, yMin, xMax, yMax;  // points from the page's top left corner
  std::string text;
};

int pdfPageCount(const std::filesystem::path& pdf);
// The words of one page (counting from 1) with their boxes, in reading order.
std::vector<PageWord> pdfPageWords(const std::filesystem::path& pdf, int page);

// Where the text stands whole on one line as consecutive words: their first words.
std::vector<PageWord> wordsOnOneLine(const std::vector<PageWord>& words, std::string_view text);
// Each blank-separated part of the text is a word of the page, or the page
// breaks it only after a slash or a hyphen into consecutive words: nothing of
// it is cut or broken inside a word. Returns the first part that is not.
std::string firstBrokenWord(const std::vector<PageWord>& words, std::string_view text);

std::vector<std::string> blankSeparated(std::string_view text);

// Prints the page the way the current-view command does, with Chromium here,
// into the folder: the PDF, or an empty path (and the reason) when none was made.
std::filesystem::path printViewPage(const CurrentViewPage& page, const std::filesystem::path& folder,
                                    std::string* why = nullptr);
// The first VITALS row that its printed PDF does not show on one page with
// its name whole on one line and its value, description and source time
// unbroken ("" when every row is there).
std::string missingVitalsRow(const CurrentViewPage& page, const std::filesystem::path& pdf);

}  // namespace twk::testing
