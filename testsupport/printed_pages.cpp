/*
 * Prints report pages through Chromium, then reads the PDF back by running poppler's tools and
 * matching their output with regular expressions. printViewPage makes the file, pdfPageCount and
 * pdfPageWords turn it into a number and boxed words, and the word functions compare those with
 * expected text; missingVitalsRow joins these checks for a VITALS page. A tool that fails gives
 * empty output, which reads on as zero pages or no words.
 */
#include "testsupport/printed_pages.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <fmt/format.h>

#include <cmath>
#include <regex>
#include <system_error>

#include "platform/child_process.h"
#include "common/time_format.h"
#include "platform/process.h"
#include "testsupport/recording_report_shell.h"

namespace twk::testing {

namespace fs = std::filesystem;

namespace {

const fs::path kPdfToText = "/usr/bin/pdftotext";
const fs::path kPdfInfo = "/usr/bin/pdfinfo";

std::string popplerOutput(const fs::path& program, std::vector<std::string> arguments) {
  platform::ChildRun run;
  run.program = program;
  run.arguments = std::move(arguments);
  run.outputLimit = 16 << 20;
  auto [outcome, err] = platform::runChildProcess(run);
  // A failed run and an empty answer look the same to the callers.
  if (err || outcome.exitCode != 0) return {};
  return outcome.output;
}

bool breaksAfter(const std::string& piece) {
  return !piece.empty() && (piece.back() == '/' || piece.back() == '-');
}

}  // namespace

bool canPrintAndReadPages() {
#ifdef _WIN32
  return false;
#else
  return fs::exists(kHostChromium) && fs::exists(kPdfToText) && fs::exists(kPdfInfo);
#endif
}

ReportPrinterOptions hostChromiumOptions(const fs::path& profileParent) {
  ReportPrinterOptions options;
  options.profileParent = profileParent;
#ifndef _WIN32
  // Chromium refuses to start as root while its sandbox is on.
  if (geteuid() == 0) options.extraSwitches.push_back("--no-sandbox");
#endif
  options.extraSwitches.push_back("--disable-component-update");
  options.extraSwitches.push_back("--disable-sync");
  return options;
}

void keepPrintedPDF(const fs::path& pdf, std::string_view name) {
  const fs::path kept = platform::executablePath().parent_path() / "report_pdfs";
  std::error_code ec;
  // Folder and copy errors land in ec and go no further: a copy that could not be kept does not
  // fail the test.
  fs::create_directories(kept, ec);
  fs::copy_file(pdf, kept / fs::path(std::string(name)), fs::copy_options::overwrite_existing, ec);
}

int pdfPageCount(const fs::path& pdf) {
  const std::string info = popplerOutput(kPdfInfo, {pdf.string()});
  // The newline in front ties the match to the start of a line, so a label that merely ends in
  // "Pages:" is not taken.
  static const std::regex pages(R"(\nPages: +([0-9]+))");
  std::smatch m;
  return std::regex_search(info, m, pages) ? std::stoi(m[1]) : 0;
}

std::vector<PageWord> pdfPageWords(const fs::path& pdf, int page) {
  // The same number after -f and -l limits the output to one page; the last "-" sends it to
  // standard output.
  const std::string out =
      popplerOutput(kPdfToText, {"-bbox", "-f", std::to_string(page), "-l", std::to_string(page), pdf.string(), "-"});
  std::vector<PageWord> words;
  static const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), word); it != std::sregex_iterator(); ++it) {
    std::string text = (*it)[5];
    // pdftotext writes the markup characters as entities.
    for (const auto& [entity, c] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}}) {
      for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
        text.replace(at, std::string_view(entity).size(), c);
      }
    }
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), text});
  }
  return words;
}

std::vector<std::string> blankSeparated(std::string_view text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < text.size()) {
    // Without a further blank the part runs to the end of the text. Where end equals start there
    // is a run of blanks, which adds no empty part.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::vector<PageWord> wordsOnOneLine(const std::vector<PageWord>& words, std::string_view text) {
  const std::vector<std::string> parts = blankSeparated(text);
  std::vector<PageWord> found;
  for (std::size_t i = 0; i + parts.size() <= words.size(); ++i) {
    // A text without words matches nowhere rather than everywhere.
    bool match = !parts.empty();
    for (std::size_t k = 0; k < parts.size() && match; ++k) {
      // Each word is measured against the first one, not its neighbour, so small differences in
      // height cannot add up along the line.
      match = words[i + k].text == parts[k] && std::abs(words[i + k].yMin - words[i].yMin) < 0.5;
    }
    if (match) found.push_back(words[i]);
  }
  return found;
}

std::string firstBrokenWord(const std::vector<PageWord>& words, std::string_view text) {
  for (const std::string& part : blankSeparated(text)) {
    bool whole = false;
    for (std::size_t i = 0; i < words.size() && !whole; ++i) {
      std::string joined = words[i].text;
      // Joins following words only while the piece is too short and ends in a slash or hyphen. For
      // "km/h", the page words "km/" and "h" join and match, while "k" and "m/h" do not, as "k"
      // allows no break after it.
      for (std::size_t k = i + 1; joined.size() < part.size() && breaksAfter(joined) && k < words.size(); ++k) {
        joined += words[k].text;
      }
      whole = joined == part;
    }
    if (!whole) return part;
  }
  return {};
}

fs::path printViewPage(const CurrentViewPage& page, const fs::path& folder, std::string* why) {
  RecordingReportShell recorded;
  CurrentViewSetup setup;
  setup.shell = recorded.shell();
  setup.folder = folder;
  setup.page = [&page](int) { return page; };
  setup.findBrowser = [] { return kHostChromium; };
  setup.printer = hostChromiumOptions(folder);
  generateCurrentViewPDF(page.kind, setup);
  // The PDF is found by what the command asked the shell to open. The lists are read without the
  // lock, so the command must be done with the shell when it returns.
  for (const std::string& opened : recorded.opened) {
    if (fs::path(opened).extension() == ".pdf") return opened;
  }
  if (why) {
    for (const RecordedBox& box : recorded.boxes) *why += box.text + "\n";
  }
  return {};
}

std::string missingVitalsRow(const CurrentViewPage& page, const fs::path& pdf) {
  // This includes 0, when the PDF could not be read.
  if (const int pages = pdfPageCount(pdf); pages != 1) return fmt::format("{} pages", pages);
  const std::vector<PageWord> words = pdfPageWords(pdf, 1);
  for (const VitalItem& row : page.vitals) {
    std::string time = "—";
    if (row.SourceTime != TimePoint{}) {
      const CivilTime c = localCivilTime(row.SourceTime);
      time = fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", c.year, c.month, c.day, c.hour, c.minute,
                         c.second);
    }
    // Name and time must stand on one line, but value and description may wrap between words. An
    // empty value or description passes; an empty name is reported.
    if (wordsOnOneLine(words, row.Name).empty()) return "name of " + row.Name;
    if (wordsOnOneLine(words, time).empty()) return "time of " + row.Name;
    for (const std::string* text : {&row.Value, &row.Description}) {
      if (const std::string broken = firstBrokenWord(words, *text); !broken.empty()) {
        return row.Name + ": " + broken;
      }
    }
  }
  return {};
}

}  // namespace twk::testing
