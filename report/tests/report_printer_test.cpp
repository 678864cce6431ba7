#include "report/report_printer.h"

#include <gtest/gtest.h>

#include "testsupport/text_checks.h"

#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "common/file_write.h"
#include "common/path_text.h"
#include "report/report_html.h"
#include "testsupport/environment.h"
#include "testsupport/report_fixtures.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironmentVariable;
using testing::TempDir;

#ifdef _WIN32
// A colon cannot separate entries on Windows, where it is part of a drive letter.
constexpr const char* kPathSeparator = ";";
#else
constexpr const char* kPathSeparator = ":";
#endif

// Creates the parent folders and replaces an existing file. An ASSERT here leaves only this
// helper, not the calling test, and compiles only because the function returns void.
void touch(const fs::path& p, std::size_t bytes = 10) {
  fs::create_directories(p.parent_path());
  ASSERT_FALSE(writeFileAtomic(p, std::string(bytes, 'x')));
}

// Counts the browser profiles left behind. With the error code overload a missing parent gives an
// empty iteration, so 0 does not prove that the folder exists.
int profileFolders(const fs::path& parent) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(parent, ec)) {
    if (utf8FromPath(e.path().filename()).rfind(std::string(kReportProfilePrefix), 0) == 0) ++n;
  }
  return n;
}

using testing::count;

TEST(ReportFileURL, EscapesAsAURLPath) {
  // Backslashes become slashes, and a drive path gets a third slash in front. Other characters are
  // encoded by their UTF-8 bytes, so Ł becomes %C5%81. Unescaped, # and ? would end the path and
  // start a fragment or query, and % would be read as an escape.
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\Raporty baterii\\Łódź\\r.html", "file:///C:/Raporty%20baterii/%C5%81%C3%B3d%C5%BA/r.html"},
      {"/tmp/a b/x#1?.html", "file:///tmp/a%20b/x%231%3F.html"},
      {"D:/x/100%.html", "file:///D:/x/100%25.html"},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(reportFileURL(pathFromUtf8(path)), want);
}

class BrowserSearch : public ::testing::Test {
 protected:
  TempDir dir{"browsers"};
  fs::path at(const std::string& inside) { return dir.path() / pathFromUtf8(inside); }
};

TEST_F(BrowserSearch, SearchPathFirstThenProgramFoldersInOrder) {
  // The blocks below share one tree and add to it, so a later block also sees the files of the
  // earlier ones.
  touch(at("bin/msedge.exe"));
  touch(at("pf/Google/Chrome/Application/chrome.exe"));
  fs::create_directories(at("bin2/chrome.exe"));  // a folder of that name is passed over
  {
    ScopedEnvironmentVariable path("PATH", dir.text("bin2") + kPathSeparator + dir.text("bin"));
    ScopedEnvironmentVariable x86("ProgramFiles(x86)", "");
    ScopedEnvironmentVariable pf("ProgramFiles", dir.text("pf"));
    // Edge on the search path wins over Chrome in a program folder, although the search path's
    // first entry holds only the folder named chrome.exe.
    EXPECT_EQ(findReportBrowser(), at("bin/msedge.exe"));
  }
  {
    // A relative entry of the search path never counts.
    ScopedEnvironmentVariable path("PATH", std::string("bin") + kPathSeparator + dir.text("nothing"));
    ScopedEnvironmentVariable x86("ProgramFiles(x86)", "");
    ScopedEnvironmentVariable pf("ProgramFiles", dir.text("pf"));
    ScopedEnvironmentVariable w6432("ProgramW6432", dir.text("pf64"));
    ScopedEnvironmentVariable local("LOCALAPPDATA", "");
    std::error_code ec;
    const fs::path previous = fs::current_path();
    // From here the relative entry "bin" would lead to the existing msedge.exe; in another folder
    // the test would pass without proving anything.
    fs::current_path(dir.path(), ec);
    EXPECT_EQ(findReportBrowser(), at("pf/Google/Chrome/Application/chrome.exe"));
    // Restored before the temporary folder is removed, since Windows does not delete a process's
    // current folder.
    fs::current_path(previous, ec);
  }
  {
    // Both files exist, so the result shows the order: ProgramW6432 comes before LOCALAPPDATA.
    touch(at("pf64/Chromium/Application/chrome.exe"));
    touch(at("local/Microsoft/Edge/Application/msedge.exe"));
    ScopedEnvironmentVariable path("PATH", dir.text("nothing"));
    ScopedEnvironmentVariable x86("ProgramFiles(x86)", dir.text("none"));
    ScopedEnvironmentVariable pf("ProgramFiles", dir.text("none"));
    ScopedEnvironmentVariable w6432("ProgramW6432", dir.text("pf64"));
    ScopedEnvironmentVariable local("LOCALAPPDATA", dir.text("local"));
    EXPECT_EQ(findReportBrowser(), at("pf64/Chromium/Application/chrome.exe"));
  }
  {
    ScopedEnvironmentVariable path("PATH", dir.text("nothing"));
    ScopedEnvironmentVariable x86("ProgramFiles(x86)", "");
    ScopedEnvironmentVariable pf("ProgramFiles", "");
    ScopedEnvironmentVariable w6432("ProgramW6432", "");
    ScopedEnvironmentVariable local("LOCALAPPDATA", "");
    // With nothing to search the result is an empty path, not a default name.
    EXPECT_TRUE(findReportBrowser().empty());
  }
}

TEST(WaitForReportPDF, CompleteOnlyAboveOneThousandBytes) {
  TempDir dir("pdfwait");
  const fs::path pdf = dir.path() / "r.pdf";
  // A missing file and one of 900 bytes both run into the 30 ms limit.
  EXPECT_FALSE(waitForReportPDF(pdf, std::chrono::milliseconds(30), std::chrono::milliseconds(1)));
  touch(pdf, 900);
  EXPECT_FALSE(waitForReportPDF(pdf, std::chrono::milliseconds(30), std::chrono::milliseconds(1)));
  // The size alone decides, so a file full of x passes. The long limit costs nothing on success,
  // because the wait ends as soon as the file is large enough.
  touch(pdf, 5000);
  EXPECT_TRUE(waitForReportPDF(pdf, std::chrono::seconds(10), std::chrono::milliseconds(1)));
}

// Prints one small report with the stand-in browser in the given mode.
class StandInPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    // A program folder with blanks and a letter outside ASCII, as under Program Files.
    const fs::path folder = dir.path() / pathFromUtf8("Program Files/Przeglądarka Test/Google/Chrome/Application");
    fs::create_directories(folder);
    // The name has to be one that findReportBrowser looks for; a later test finds this copy
    // through ProgramFiles.
    browser = folder / "chrome.exe";
    std::error_code ec;
    fs::copy_file(testing::standInBrowserPath(), browser, fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message() << " " << utf8FromPath(testing::standInBrowserPath());
    html = dir.path() / pathFromUtf8("Raport baterii ł.html");
    ASSERT_FALSE(writeFileAtomic(html, "<!DOCTYPE html><html><body>x</body></html>"));
    pdf = dir.path() / pathFromUtf8("Raport baterii ł.pdf");
    // The parent of the profiles must exist beforehand: printing fails without it.
    fs::create_directories(profiles);
    options.profileParent = profiles;
    // A failing print waits for the PDF in up to four attempts, so a short wait keeps these tests
    // quick.
    options.pdfWait = std::chrono::milliseconds(200);
    options.pdfPoll = std::chrono::milliseconds(5);
  }

  // The variable has to be set while the browser starts, because the child process inherits it.
  // The returned Error is false on success.
  Error print(const std::string& mode, int language = 1) {
    ScopedEnvironmentVariable env("TWK_STANDIN_MODE", mode);
    return printBatteryReportHTML(browser, html, pdf, language, options);
  }

  std::string log() { return readWholeFile(reportPrintLogPath(pdf)).value; }

  // Declared before profiles, whose initial value uses it; members are initialised in order of
  // declaration.
  TempDir dir{"printer"};
  fs::path profiles = dir.path() / "profiles";
  fs::path browser, html, pdf;
  ReportPrinterOptions options;
};

TEST_F(StandInPrinting, PrintsAndLeavesNoLogOrProfile) {
  EXPECT_FALSE(print("print"));
  EXPECT_GT(fs::file_size(pdf), 1000u);
  EXPECT_FALSE(fs::exists(reportPrintLogPath(pdf)));
  EXPECT_EQ(profileFolders(profiles), 0);
}

TEST_F(StandInPrinting, FindsTheBrowserUnderProgramFiles) {
  ScopedEnvironmentVariable path("PATH", dir.text("nothing"));
  ScopedEnvironmentVariable x86("ProgramFiles(x86)", "");
  // (dir.text() of a narrow path would read it in the code page, not as UTF-8.)
  ScopedEnvironmentVariable pf("ProgramFiles", dir.text() + "/Program Files/Przeglądarka Test");
  ScopedEnvironmentVariable w6432("ProgramW6432", "");
  ScopedEnvironmentVariable local("LOCALAPPDATA", "");
  // Replaces the path from SetUp, so print() below starts exactly what the search returned.
  browser = findReportBrowser();
  EXPECT_EQ(browser, dir.path() / pathFromUtf8("Program Files/Przeglądarka Test/Google/Chrome/Application/chrome.exe"));
  EXPECT_FALSE(print("print"));
  EXPECT_TRUE(fs::exists(pdf));
}

TEST_F(StandInPrinting, SecondVariantAfterTheFirstIsRejected) {
  EXPECT_FALSE(print("reject-new"));
  EXPECT_TRUE(fs::exists(pdf));
  // The rejected first attempt must leave no trace once a later one succeeds.
  EXPECT_FALSE(fs::exists(reportPrintLogPath(pdf)));
  EXPECT_EQ(profileFolders(profiles), 0);
}

TEST_F(StandInPrinting, FailuresEndWithTheLastErrorAndALog) {
  struct Case {
    std::string mode;
    int language;
    std::string errorStart;
    std::string logError;
  };
  // The timeout message follows the report language: 1 English, 0 Polish, 4 Czech. For a failing
  // program the error carries the exit status and then its output. An empty logError skips the
  // check of the log's error lines.
  const Case cases[] = {
      {"silent", 1, "the browser did not create the PDF file within the timeout", ""},
      {"silent", 0, "przeglądarka nie utworzyła pliku PDF w wymaganym czasie", ""},
      {"silent", 4, "prohlížeč nevytvořil soubor PDF v požadovaném čase", ""},
      {"fail", 1, "exit status 3: stand-in browser fail", "Error: exit status 3\r\n"},
  };
  for (const auto& c : cases) {
    const Error err = print(c.mode, c.language);
    ASSERT_TRUE(err) << c.mode;
    EXPECT_EQ(err.text().rfind(c.errorStart, 0), 0u) << err.text();
    const std::string text = log();
    // The cases share one PDF path and so one log. Four attempts in every round, not eight in the
    // second, show that a new print starts the log afresh.
    EXPECT_EQ(count(text, "Attempt "), 4) << text;
    EXPECT_NE(text.find("Attempt 4\r\nBrowser: " + utf8FromPath(browser) + "\r\nArgs: --headless --user-data-dir="),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("--allow-file-access-from-files"), std::string::npos);
    if (!c.logError.empty()) {
      EXPECT_EQ(count(text, c.logError), 4) << text;
    }
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(profileFolders(profiles), 0);
  }
}

TEST_F(StandInPrinting, AHangingBrowserIsEndedAtTheLimit) {
  // Applies to each attempt, so four hanging attempts take at least 1.2 seconds.
  options.attemptLimit = std::chrono::milliseconds(300);
  const Error err = print("hang");
  ASSERT_TRUE(err);
  // On a busy machine the stand-in can be ended before it printed its line, so only the reason is certain.
  EXPECT_EQ(err.text().rfind("the browser did not create the PDF file within the timeout", 0), 0u) << err.text();
  EXPECT_EQ(count(log(), "Error: the browser did not create the PDF file within the timeout\r\n"), 4);
  // The profile must go even when its browser had to be ended.
  EXPECT_EQ(profileFolders(profiles), 0);
}

TEST_F(StandInPrinting, OutputIsKeptUpToOneMebibytePerAttempt) {
  // The print has to fail here, as a successful one leaves no log to measure.
  ASSERT_TRUE(print("chatty"));
  const std::string text = log();
  EXPECT_EQ(count(text, "Attempt "), 4);
  EXPECT_GT(text.size(), 4u * 1000 * 1000);
  // One MiB is 1,048,576 bytes; 4096 more per attempt leave room for the log's own lines,
  // 4,210,688 in total. The lower bound shows that the output is kept up to the limit and not
  // dropped.
  EXPECT_LT(text.size(), 4u * ((1u << 20) + 4096));
}

TEST_F(StandInPrinting, NoProfileFolderNoAttemptAndNoLog) {
  options.profileParent = dir.path() / "missing";
  EXPECT_TRUE(print("print"));
  EXPECT_FALSE(fs::exists(reportPrintLogPath(pdf)));
  EXPECT_FALSE(fs::exists(pdf));
}

TEST_F(StandInPrinting, AProgramThatCannotStart) {
  browser = dir.path() / "no-such-browser.exe";
  const Error err = print("print");
  ASSERT_TRUE(err);
  // A failed start counts as an attempt and is tried four times. The wording is left open because
  // it can differ between systems.
  EXPECT_EQ(count(log(), "Error: "), 4);
}

#ifndef _WIN32
TEST(ChromiumPrinting, PrintsTheReportToA4) {
  const fs::path chromium = "/usr/bin/chromium";
  if (!fs::exists(chromium)) GTEST_SKIP() << "no Chromium on this machine";
  TempDir dir("chromium");
  const fs::path html = dir.path() / "report.html";
  const fs::path pdf = dir.path() / "report.pdf";
  ASSERT_FALSE(writeFileAtomic(html, batteryReportHTML(testing::teslaModel3YReport())));
  ReportPrinterOptions options;
  options.profileParent = dir.path();
  // Chromium refuses to start as root with its sandbox on, which is common in containers.
  if (geteuid() == 0) options.extraSwitches.push_back("--no-sandbox");
  options.extraSwitches.push_back("--disable-component-update");
  options.extraSwitches.push_back("--disable-sync");
  ASSERT_FALSE(printBatteryReportHTML(chromium, html, pdf, 1, options));
  const std::string bytes = readWholeFile(pdf).value;
  EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
  // Four A4 pages: 210 x 297 mm are 595 x 842 points.
  EXPECT_EQ(count(bytes, "/MediaBox [0 0 594.95996 841.91998]"), 4);
  // The profile parent is the report's own folder here, so the profile must be gone from beside
  // the PDF.
  EXPECT_EQ(profileFolders(dir.path()), 0);
}
#endif

}  // namespace
}  // namespace twk
