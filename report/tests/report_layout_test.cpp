// The printed report's pages as Chromium lays them out, read back word by
// word from the PDF (pdftotext): in every language, with the longest verdict,
// the two columns stay equal, no value is cut or broken across lines, and the
// report ID stands whole in every header.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fmt/format.h>

#include "common/file_write.h"
#include "report/report_html.h"
#include "report/report_printer.h"
#include "report/report_text_sets.h"
#include "report/report_texts.h"
#include "testsupport/printed_pages.h"
#include "testsupport/report_fixtures.h"
#include "testsupport/text_checks.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

using testing::PageWord;
using testing::blankSeparated;
using testing::kHostChromium;
using testing::wordsOnOneLine;

constexpr double kPointsPerMM = 72.0 / 25.4;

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
  if (!testing::canPrintAndReadPages()) GTEST_SKIP() << "needs Chromium and poppler";
  testing::TempDir dir("report_layout");
  const ReportPrinterOptions options = testing::hostChromiumOptions(dir.path());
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
    ASSERT_FALSE(printBatteryReportHTML(kHostChromium, html, pdf, language, options));
    // A person looks at them: TWK_KEEP_REPORT_PDFS names a folder for copies.
    if (const char* keep = std::getenv("TWK_KEEP_REPORT_PDFS")) {
      std::error_code ec;
      fs::copy_file(pdf, fs::path(keep) / pdf.filename(), fs::copy_options::overwrite_existing, ec);
    }
    const std::vector<PageWord> page1 = testing::pdfPageWords(pdf, 1);
    ASSERT_FALSE(page1.empty());

    // The verdict on one line, inside its column.
    const std::string verdict = reportT(language, rt::kTestRequired);
    const std::vector<PageWord> big = wordsOnOneLine(page1, verdict);
    EXPECT_EQ(big.size(), 1u) << verdict;
    const std::vector<std::string> verdictWords = blankSeparated(verdict);
    for (const PageWord& w : page1) {
      if (!big.empty() && w.text == verdictWords.back() && std::abs(w.yMin - big[0].yMin) < 0.5) {
        EXPECT_LE(w.xMax, leftColumnEnd) << verdict;
      }
    }

    // Each energy once in each column, whole, where equal columns put it.
    for (const std::string& value :
         {fmt::format("{:.3f} kWh", s.BeginningOfLife), fmt::format("{:.3f} kWh", s.NominalFull)}) {
      const std::vector<PageWord> at = wordsOnOneLine(page1, value);
      EXPECT_EQ(at.size(), 2u) << value;
      if (at.size() != 2) continue;
      EXPECT_NEAR(std::min(at[0].xMin, at[1].xMin), leftValue, 1.5) << value;
      EXPECT_NEAR(std::max(at[0].xMin, at[1].xMin), rightValue, 1.5) << value;
    }
    EXPECT_EQ(wordsOnOneLine(page1, fmt::format("{:.1f} km", s.OdometerKM)).size(), 1u);

    // Page 2's numbers, each on one line.
    const std::vector<PageWord> page2 = testing::pdfPageWords(pdf, 2);
    for (const std::string& value :
         {fmt::format("{:.4f} V (G{:03d})", s.MinGroupV, s.MinGroup),
          fmt::format("{:.4f} V (G{:03d})", s.MaxGroupV, s.MaxGroup), fmt::format("{:.2f} V", s.PackVoltage),
          fmt::format("{:.3f} kWh", s.NominalRemain), fmt::format("{:.3f} kWh", s.BeginningOfLife)}) {
      EXPECT_EQ(wordsOnOneLine(page2, value).size(), 1u) << value;
    }
  }
}

// A make's own texts on page 2 (as the BMW i3 gives them), a value longer
// than its column, one longer than the whole row, and a manufacturer page,
// printed once in each language for the tests below.
class PrintedReports : public ::testing::Test {
 protected:
  static constexpr const char* kBesideLabel = "contactors engaged";
  static constexpr const char* kOwnRow = "disconnect=2 precharge=1 emergency=0";
  static constexpr const char* kWrapped =
      "interlock loop open at the rear junction box, service disconnect removed, isolation warning pending";

  static BatteryReportSnapshot report(int language) {
    BatteryReportSnapshot s = testing::teslaModel3YReport();
    s.Language = language;
    s.HaveHVStatus = s.HaveBMSState = s.HaveHVIL = true;
    s.HVStatus = kBesideLabel;
    s.BMSState = kOwnRow;
    s.HVIL = kWrapped;
    s.ManufacturerValues = {{"Cell balancing switches", 3, "", "BMS"}};
    return s;
  }
  static void SetUpTestSuite() {
    if (!testing::canPrintAndReadPages()) return;
    dir_ = new testing::TempDir("report_pages");
    const ReportPrinterOptions options = testing::hostChromiumOptions(dir_->path());
    for (int language = 0; language <= 4; ++language) {
      const fs::path html = dir_->path() / fmt::format("report_{}.html", language);
      const fs::path pdf = dir_->path() / fmt::format("report_{}.pdf", language);
      if (writeFileAtomic(html, batteryReportHTML(report(language))) ||
          printBatteryReportHTML(kHostChromium, html, pdf, language, options)) {
        continue;  // the test finds no PDF
      }
      testing::keepPrintedPDF(pdf, fmt::format("long_values_{}.pdf", language));
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!testing::canPrintAndReadPages()) GTEST_SKIP() << "needs Chromium and poppler";
  }
  static fs::path pdf(int language) { return dir_->path() / fmt::format("report_{}.pdf", language); }

  static testing::TempDir* dir_;
};
testing::TempDir* PrintedReports::dir_ = nullptr;

// Beside its label when it fits, else on the row below, and wrapped between
// words only when even the row is too short: never cut.
TEST_F(PrintedReports, EveryValueStandsWhole) {
  const double rightColumnEnd = (210 - 14 - 5.35) * kPointsPerMM;
  for (int language = 0; language <= 4; ++language) {
    SCOPED_TRACE("language " + std::to_string(language));
    ASSERT_EQ(testing::pdfPageCount(pdf(language)), 5);
    const std::vector<PageWord> page2 = testing::pdfPageWords(pdf(language), 2);
    for (const std::string value : {kBesideLabel, kOwnRow}) {
      const std::vector<PageWord> at = wordsOnOneLine(page2, value);
      ASSERT_EQ(at.size(), 1u) << value;
      for (const PageWord& w : page2) {
        if (std::abs(w.yMin - at[0].yMin) < 0.5) {
          EXPECT_LE(w.xMax, rightColumnEnd + 1) << w.text;
        }
      }
    }
    EXPECT_EQ(testing::firstBrokenWord(page2, kWrapped), "");
  }
}

// One word in the report's monospace, at the top right beside the logo, with
// the brand line and the title clear of it and the title's words whole.
TEST_F(PrintedReports, TheReportIDStandsWholeInEveryHeader) {
  // The page's right content edge, the logo (38 mm) and its 5 mm gap.
  const double metaRight = (210 - 14 - 38 - 5) * kPointsPerMM;
  for (int language = 0; language <= 4; ++language) {
    SCOPED_TRACE("language " + std::to_string(language));
    const BatteryReportSnapshot s = report(language);
    const std::string id = batteryReportID(s);
    const std::string titles[] = {reportT(language, rt::kPage1Title), reportT(language, rt::kPage2Title),
                                  reportT(language, rt::kPage3Title), reportT(language, rt::kPage4Title),
                                  reportT(language, rt::kManufacturerTitle)};
    ASSERT_EQ(testing::pdfPageCount(pdf(language)), 5);
    for (int page = 1; page <= 5; ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      const std::vector<PageWord> words = testing::pdfPageWords(pdf(language), page);
      const std::vector<PageWord> ids = wordsOnOneLine(words, id);
      ASSERT_FALSE(ids.empty()) << id;
      const PageWord& header = ids.front();
      EXPECT_LT(header.yMax, 48 * kPointsPerMM);  // in the header band
      EXPECT_LE(header.xMax, metaRight + 1);
      // The header's words (brand line, title, meta block) left of the logo,
      // none over another, and the title's words whole.
      std::vector<PageWord> band;
      for (const PageWord& w : words) {
        if (w.yMax < 50 * kPointsPerMM) band.push_back(w);
      }
      for (std::size_t i = 0; i < band.size(); ++i) {
        EXPECT_LE(band[i].xMax, metaRight + 1) << band[i].text;
        for (std::size_t k = i + 1; k < band.size(); ++k) {
          // Boxes reach from the font's ascent to its descent: lines set close share a little.
          const PageWord &a = band[i], &b = band[k];
          const double shared = 0.25 * std::min(a.yMax - a.yMin, b.yMax - b.yMin);
          const bool apart = a.xMax <= b.xMin + 0.3 || b.xMax <= a.xMin + 0.3 || a.yMax <= b.yMin + shared ||
                             b.yMax <= a.yMin + shared;
          EXPECT_TRUE(apart) << a.text << " over " << b.text;
        }
      }
      EXPECT_EQ(testing::firstBrokenWord(band, titles[page - 1]), "") << titles[page - 1];
    }
  }
  // Set like the VIN.
  const std::string html = batteryReportHTML(report(1));
  EXPECT_TRUE(testing::has(html, "<b class=\"mono id\">" + batteryReportID(report(1)) + "</b>"));
}

}  // namespace
}  // namespace twk
#endif
