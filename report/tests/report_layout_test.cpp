// The printed report's pages 1 and 2 as Chromium lays them out, read back
// word by word from the PDF (pdftotext): in every language, with the longest
// verdict, the two columns stay equal and no number breaks across lines.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fmt/format.h>
#include <regex>

#include "common/file_write.h"
#include "platform/child_process.h"
#include "report/report_html.h"
#include "report/report_printer.h"
#include "report/report_text_sets.h"
#include "report/report_texts.h"
#include "testsupport/report_fixtures.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

const fs::path kChromium = "/usr/bin/chromium";
const fs::path kPdfToText = "/usr/bin/pdftotext";

constexpr double kPointsPerMM = 72.0 / 25.4;

struct Word {
  double xMin, yMin, xMax;
  std::string text;
};

// The words of one page with their boxes, in reading order.
std::vector<Word> pageWords(const fs::path& pdf, int page) {
  platform::ChildRun run;
  run.program = kPdfToText;
  run.arguments = {"-bbox", "-f", std::to_string(page), "-l", std::to_string(page), pdf.string(), "-"};
  auto [outcome, err] = platform::runChildProcess(run);
  EXPECT_FALSE(err);
  EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
  std::vector<Word> words;
  static const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(outcome.output.begin(), outcome.output.end(), word); it != std::sregex_iterator();
       ++it) {
    words.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), (*it)[4]});
  }
  return words;
}

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Where the whole text stands on one line as consecutive words: their first words.
std::vector<Word> onOneLine(const std::vector<Word>& words, const std::string& text) {
  const std::vector<std::string> parts = split(text);
  std::vector<Word> found;
  for (std::size_t i = 0; i + parts.size() <= words.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < parts.size() && match; ++k) {
      match = words[i + k].text == parts[k] && std::abs(words[i + k].yMin - words[i].yMin) < 0.5;
    }
    if (match) found.push_back(words[i]);
  }
  return found;
}

// A Tesla report whose energy has no usable reference: the big word in place of a number.
BatteryReportSnapshot verdictReport(int language) {
  BatteryReportSnapshot s = testing::teslaModel3YReport();
  s.Language = language;
  s.HaveDirectSOH = false;
  s.HaveEnergy = s.HaveBeginningOfLife = s.HaveNominalFull = true;
  s.BeginningOfLife = 75.3;
  s.NominalFull = 80.0;  // above the beginning of life: no reference
  return s;
}

TEST(ReportLayout, EqualColumnsAndWholeNumbersInEveryLanguage) {
  if (!fs::exists(kChromium) || !fs::exists(kPdfToText)) GTEST_SKIP() << "needs Chromium and pdftotext";
  testing::TempDir dir("report_layout");
  ReportPrinterOptions options;
  options.profileParent = dir.path();
  if (geteuid() == 0) options.extraSwitches.push_back("--no-sandbox");
  options.extraSwitches.push_back("--disable-component-update");
  options.extraSwitches.push_back("--disable-sync");
  // Content of a page: 24 mm from the left edge; columns of (172 - 5) / 2 mm
  // with 5 mm between; a section's text 5.35 mm inside its border; the
  // key-value rows' values 42 mm further in.
  const double leftValue = (24 + 5.35 + 42) * kPointsPerMM;
  const double rightValue = (24 + 83.5 + 5 + 5.35 + 42) * kPointsPerMM;
  const double leftColumnEnd = (24 + 83.5 - 5.35) * kPointsPerMM;
  for (int language = 0; language <= 4; ++language) {
    SCOPED_TRACE("language " + std::to_string(language));
    const BatteryReportSnapshot s = verdictReport(language);
    const fs::path html = dir.path() / fmt::format("report_{}.html", language);
    const fs::path pdf = dir.path() / fmt::format("report_{}.pdf", language);
    ASSERT_FALSE(writeFileAtomic(html, batteryReportHTML(s)));
    ASSERT_FALSE(printBatteryReportHTML(kChromium, html, pdf, language, options));
    // A person looks at them: TWK_KEEP_REPORT_PDFS names a folder for copies.
    if (const char* keep = std::getenv("TWK_KEEP_REPORT_PDFS")) {
      std::error_code ec;
      fs::copy_file(pdf, fs::path(keep) / pdf.filename(), fs::copy_options::overwrite_existing, ec);
    }
    const std::vector<Word> page1 = pageWords(pdf, 1);
    ASSERT_FALSE(page1.empty());

    // The verdict on one line, inside its column.
    const std::string verdict = reportT(language, rt::kTestRequired);
    const std::vector<Word> big = onOneLine(page1, verdict);
    EXPECT_EQ(big.size(), 1u) << verdict;
    const std::vector<std::string> verdictWords = split(verdict);
    for (const Word& w : page1) {
      if (!big.empty() && w.text == verdictWords.back() && std::abs(w.yMin - big[0].yMin) < 0.5) {
        EXPECT_LE(w.xMax, leftColumnEnd) << verdict;
      }
    }

    // Each energy once in each column, whole, where equal columns put it.
    for (const std::string& value :
         {fmt::format("{:.3f} kWh", s.BeginningOfLife), fmt::format("{:.3f} kWh", s.NominalFull)}) {
      const std::vector<Word> at = onOneLine(page1, value);
      EXPECT_EQ(at.size(), 2u) << value;
      if (at.size() != 2) continue;
      EXPECT_NEAR(std::min(at[0].xMin, at[1].xMin), leftValue, 1.5) << value;
      EXPECT_NEAR(std::max(at[0].xMin, at[1].xMin), rightValue, 1.5) << value;
    }
    EXPECT_EQ(onOneLine(page1, fmt::format("{:.1f} km", s.OdometerKM)).size(), 1u);

    // Page 2's numbers, each on one line.
    const std::vector<Word> page2 = pageWords(pdf, 2);
    for (const std::string& value :
         {fmt::format("{:.4f} V (G{:03d})", s.MinGroupV, s.MinGroup),
          fmt::format("{:.4f} V (G{:03d})", s.MaxGroupV, s.MaxGroup), fmt::format("{:.2f} V", s.PackVoltage),
          fmt::format("{:.3f} kWh", s.NominalRemain), fmt::format("{:.3f} kWh", s.BeginningOfLife)}) {
      EXPECT_EQ(onOneLine(page2, value).size(), 1u) << value;
    }
  }
}

}  // namespace
}  // namespace twk
#endif
