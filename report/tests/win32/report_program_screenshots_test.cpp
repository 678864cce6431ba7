// The built program as its own process, connected to the simulated Model 3/Y:
// the report button makes a real PDF through the browser the prefix holds
// (the bridge to the host's Chromium), says so and opens it. The window at the
// end is a picture for a person to look at.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "common/file_write.h"
#include "common/path_text.h"
#include "testsupport/sim_scenarios.h"
#include "testsupport/temp_dir.h"
#include "testsupport/text_checks.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/program_with_car.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

struct Request {
  std::string kind, flags, title, text;
};

// The message boxes and opened files, one a line, as the test build writes them down.
std::vector<Request> requests(const fs::path& log) {
  std::vector<Request> out;
  const std::string text = readWholeFile(log).value;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::vector<std::string> fields;
    std::size_t f = start;
    for (int i = 0; i < 3; ++i) {
      const std::size_t tab = text.find('\t', f);
      if (tab == std::string::npos || tab > end) break;
      fields.push_back(text.substr(f, tab - f));
      f = tab + 1;
    }
    if (fields.size() == 3) out.push_back({fields[0], fields[1], fields[2], text.substr(f, end - f)});
    start = end + 1;
  }
  return out;
}

TEST(ReportProgramScreenshots, TheReportButtonMakesAnA4PdfOfTheSimulatedModel3Y) {
  testing::TempDir dir("report_program");
  const fs::path log = dir.path() / "dialogs.log";
  testing::ProgramWithCar p(testing::simScenarioText("tesla_model3y_exact"), L"report_3y.dll", dir.path(),
                            {{L"TWK_TEST_DIALOG_LOG", log.wstring()}});
  const HWND w = p.window();
  ASSERT_NE(w, nullptr);
  testing::pressButton(w, 1501);
  ASSERT_TRUE(testing::pumpUntil([&] { return !testing::childTextStartingWith(w, "VIN: 5YJ3").empty(); }, 20000));

  testing::pressButton(w, 1704);
  std::string opened;
  ASSERT_TRUE(testing::pumpUntil(
      [&] {
        for (const Request& r : requests(log)) {
          if (r.kind == "open") opened = r.text;
        }
        return !opened.empty();
      },
      120000))
      << readWholeFile(log).value;
  const fs::path pdf = pathFromUtf8(opened);
  // Whatever the outcome, the report leaves the prefix's Documents folder as it was.
  struct Remove {
    fs::path file;
    ~Remove() {
      std::error_code ec;
      fs::remove(file, ec);
    }
  } remove{pdf};
  ASSERT_EQ(pdf.extension(), ".pdf") << readWholeFile(log).value;
  EXPECT_EQ(pdf.filename().string().rfind("TARNWICK_Battery_Report_5YJ3", 0), 0u) << opened;
  const std::string bytes = readWholeFile(pdf).value;
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  EXPECT_GE(testing::count(bytes, "/MediaBox [0 0 594.95996 841.91998]"), 4);
  bool told = false;
  for (const Request& r : requests(log)) {
    if (r.kind == "message" && r.title == "Raport baterii") {
      EXPECT_EQ(r.flags, "64") << r.text;  // information: saved
      EXPECT_EQ(r.text, "Raport PDF został zapisany:\\r\\n" + opened);
      told = true;
    }
  }
  EXPECT_TRUE(told) << readWholeFile(log).value;
  EXPECT_TRUE(testing::shootProgram(w, "report_program_3y_pdf"));
  EXPECT_EQ(p.close().value_or(99), 0u);
}

}  // namespace
}  // namespace twk
