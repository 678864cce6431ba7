#include "report/user_manual.h"

#include <gtest/gtest.h>

#include "testsupport/text_checks.h"

#include <mutex>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "common/file_write.h"
#include "common/path_text.h"
#include "testsupport/environment.h"
#include "testsupport/report_fixtures.h"
#include "testsupport/recording_report_shell.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

using testing::count;

TEST(ManualHTML, EachLanguageHasItsWordsOnFivePages) {
  struct Case {
    int language;
    std::string code, title, pageWord, quickStart, page5;
  };
  // The last row asks for language 9, which does not exist, and expects the Polish manual: an
  // unknown number falls back and does not fail.
  const Case cases[] = {
      {0, "pl", "Instrukcja obsługi", "Strona", "1. Szybkie uruchomienie", "5. Procedury, bezpieczeństwo i ustawienia"},
      {1, "en", "User manual", "Page", "1. Quick start", "5. Procedures, safety and settings"},
      {2, "de", "Bedienungsanleitung", "Seite", "1. Schnellstart", "5. Prozeduren, Sicherheit und Einstellungen"},
      {3, "ru", "Руководство пользователя", "Страница", "1. Быстрый запуск", "5. Процедуры, безопасность и настройки"},
      {4, "cs", "Návod k obsluze", "Strana", "1. Rychlé spuštění", "5. Procedury, bezpečnost a nastavení"},
      {9, "pl", "Instrukcja obsługi", "Strona", "1. Szybkie uruchomienie", "5. Procedury, bezpieczeństwo i ustawienia"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const std::string html = instructionHTML(c.language);
    EXPECT_EQ(html.rfind("<!DOCTYPE html><html lang=\"" + c.code + "\"><head><meta charset=\"utf-8\"><title>"
                         "Tarnwick Diagnostics - " + c.title + "</title><style>",
                         0),
              0u);
    // The search text leaves out the closing quote, so it finds both "page" and "page last": five
    // sections, exactly one of them the last.
    EXPECT_EQ(count(html, "<section class=\"page"), 5);
    EXPECT_EQ(count(html, "<section class=\"page last\">"), 1);
    for (int page = 1; page <= 5; ++page) {
      EXPECT_EQ(count(html, "<div class=\"pageNo\">" + c.pageWord + " " + std::to_string(page) + " / 5</div>"), 1);
    }
    EXPECT_EQ(count(html, "<div class=\"footer\">TARNWICK Diagnostics | " + c.title +
                              " | Tarnwick Diagnostics v0.7.1 MULTI-BRAND</div></section>"),
              5);
    EXPECT_NE(html.find("<h1>" + c.title + "</h1>"), std::string::npos);
    EXPECT_NE(html.find("<h2>" + c.quickStart + "</h2><ol><li>"), std::string::npos);
    EXPECT_NE(html.find("<h1>" + c.page5 + "</h1>"), std::string::npos);
    EXPECT_NE(html.find("<h2>VITALS Basic</h2>"), std::string::npos);
    EXPECT_NE(html.find("<span class=\"exe\">TarnwickDiagnostics.exe</span>"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"red\">"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"green\">"), std::string::npos);
    // The program starts by itself: no launcher picks an architecture for it.
    EXPECT_EQ(html.find("x86"), std::string::npos);
    EXPECT_EQ(html.find("x64"), std::string::npos);
    // 14 is the length of "</body></html>", so nothing may follow the closing tags.
    EXPECT_EQ(html.substr(html.size() - 14), "</body></html>");
  }
}

// The header escapes its title and page word, quotes included. List items go in as they are, so
// that they can carry markup such as <b>; whoever calls manualList must escape plain text first.
TEST(ManualHTML, HeaderTextsAreEscapedListItemsAreNot) {
  EXPECT_EQ(manualPageHeader("Alerts & <DTC>", 3, "Page \"x\""),
            "<div class=\"top\"><div><div class=\"brand\">TARNWICK DIAGNOSTICS</div><h1>Alerts &amp; &lt;DTC&gt;</h1>"
            "<div class=\"version\">Tarnwick Diagnostics v0.7.1 MULTI-BRAND</div></div><div class=\"pageNo\">Page "
            "&#34;x&#34; 3 / 5</div></div>");
  EXPECT_EQ(manualList("ul", {"<b>bold</b>", "a's"}), "<ul><li><b>bold</b></li><li>a's</li></ul>");
  // An empty list still gives a matching pair of tags.
  EXPECT_EQ(manualList("ol", {}), "<ol></ol>");
}

TEST(ManualPath, BesideTheSessionsFolderOrInTheProgramFolder) {
  struct Case {
    std::string sessions, program, want;
  };
  // The manual goes into the parent of the sessions folder. An empty setting, "Sessions" and
  // "./Sessions" have no parent or just ".", which would depend on the current directory, so the
  // program folder is taken. The backslash row is for Windows alone, because elsewhere a backslash
  // is an ordinary character in a name.
  const Case cases[] = {
      {"C:/Users/Jan/Documents/Tarnwick Diagnostics/Sessions", "C:/Program Files/Tarnwick",
       "C:/Users/Jan/Documents/Tarnwick Diagnostics/Tarnwick_Diagnostics_Instrukcja.pdf"},
      {"", "C:/Program Files/Tarnwick", "C:/Program Files/Tarnwick/Tarnwick_Diagnostics_Instrukcja.pdf"},
      {"Sessions", "/opt/twk", "/opt/twk/Tarnwick_Diagnostics_Instrukcja.pdf"},
      {"./Sessions", "/opt/twk", "/opt/twk/Tarnwick_Diagnostics_Instrukcja.pdf"},
#ifdef _WIN32
      {"C:\\Users\\Jan\\Documents\\Tarnwick Diagnostics\\Sessions", "C:\\Tarnwick",
       "C:\\Users\\Jan\\Documents\\Tarnwick Diagnostics\\Tarnwick_Diagnostics_Instrukcja.pdf"},
#endif
  };
  for (const Case& c : cases) {
    EXPECT_EQ(instructionPDFPath(c.sessions, c.program), pathFromUtf8(c.want)) << c.sessions;
  }
}

using Box = testing::RecordedBox;

// The recording shell supplies boxes and opened, which the tests read after the command. The
// members build on each other in their order: dir, then folder, then the two files in it. The "ł"
// in the folder name takes a non-ASCII path through the whole command.
class ManualCommand : public ::testing::Test, protected testing::RecordingReportShell {
 protected:
  ManualCommandSetup setup(bool browser) {
    ManualCommandSetup s;
    s.shell = shell();
    s.pdfPath = pdf;
    // Czech for the manual, while the expected error boxes are Polish: the manual's language does
    // not change them.
    s.language = 4;
    // An empty path stands for "no browser found". The callback copies the path, because the setup
    // is used after this function has returned.
    const fs::path found = browser ? testing::standInBrowserPath() : fs::path();
    s.findBrowser = [found] { return found; };
    s.printer.profileParent = dir.path();
    // Short waits, so that a print that yields no PDF does not hold up the test.
    s.printer.pdfWait = std::chrono::milliseconds(100);
    s.printer.pdfPoll = std::chrono::milliseconds(5);
    return s;
  }

  testing::TempDir dir{"manual"};
  fs::path folder = dir.path() / pathFromUtf8("Dokumenty ł/Tarnwick Diagnostics");
  fs::path pdf = folder / kManualPDFName;
  fs::path working = folder / kManualWorkingName;
};

TEST_F(ManualCommand, PrintsIntoANewFolderAndOpensThePDF) {
  testing::ScopedEnvironmentVariable mode("TWK_STANDIN_MODE", "print");
  // The folder must be missing at the start, or the test would not show that the command creates
  // it.
  ASSERT_FALSE(fs::exists(folder));
  openInstructionPDF(setup(true));
  EXPECT_TRUE(boxes.empty());
  EXPECT_GT(fs::file_size(pdf), 1000u);
  EXPECT_FALSE(fs::exists(working));
  EXPECT_EQ(opened, std::vector<std::string>{utf8FromPath(pdf)});
}

TEST_F(ManualCommand, EachFailureEndsInItsErrorBox) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    bool browser;
    std::string textStart;
  };
  const Case cases[] = {
      {"no browser", [] {}, false,
       "Nie znaleziono Microsoft Edge/Chrome potrzebnego do wygenerowania aktualnej instrukcji PDF."},
      {"folder is a file", [this] { ASSERT_FALSE(writeFileAtomic(folder, "x")); }, true,
       "Nie można utworzyć katalogu instrukcji: "},
      {"working file is a folder", [this] { fs::create_directories(working); }, true,
       "Nie można przygotować instrukcji: "},
      {"print fails", [] {}, true, "Nie można wygenerować instrukcji PDF: exit status 3"},
  };
  testing::ScopedEnvironmentVariable mode("TWK_STANDIN_MODE", "fail");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // The case before may have left a file where the folder belongs, or a folder where the working
    // file belongs. Only the parent is made again, so that a case can put a plain file at the
    // folder's own path.
    fs::remove_all(dir.path() / pathFromUtf8("Dokumenty ł"), ec);
    fs::create_directories(folder.parent_path());
    boxes.clear();
    c.prepare();
    openInstructionPDF(setup(c.browser));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Instrukcja");
    EXPECT_EQ(boxes[0].kind, 0x10u);
    EXPECT_EQ(boxes[0].text.rfind(c.textStart, 0), 0u) << boxes[0].text;
    // Asks for a regular file and not for mere existence, because the third case has put a folder
    // at this path itself.
    EXPECT_FALSE(fs::is_regular_file(working));
    EXPECT_FALSE(fs::exists(pdf));
  }
  EXPECT_TRUE(opened.empty());
  // The failed print left the printer's log beside the manual's path.
  EXPECT_TRUE(fs::exists(reportPrintLogPath(pdf)));
}

#ifndef _WIN32
TEST(ManualChromium, TheRussianManualPrintsToFiveA4Pages) {
  const fs::path chromium = "/usr/bin/chromium";
  if (!fs::exists(chromium)) GTEST_SKIP() << "no Chromium on this machine";
  testing::TempDir dir("manual-chromium");
  ManualCommandSetup s;
  std::vector<std::string> boxes, opened;
  // Of the three callbacks the first is ignored, the second keeps the text of a message box and
  // the third keeps the path to open.
  s.shell = ReportShell{[](std::string_view) {}, [&](std::string_view, std::string_view t, uint32_t) { boxes.emplace_back(t); },
                        [&](std::string_view p) { opened.emplace_back(p); }};
  s.pdfPath = dir.path() / kManualPDFName;
  s.language = 3;  // the longest texts
  s.findBrowser = [chromium] { return chromium; };
  s.printer.profileParent = dir.path();
  // Chromium refuses to start as root with its sandbox on, as happens in many containers; for
  // other users the sandbox stays.
  if (geteuid() == 0) s.printer.extraSwitches.push_back("--no-sandbox");
  s.printer.extraSwitches.push_back("--disable-component-update");
  s.printer.extraSwitches.push_back("--disable-sync");
  openInstructionPDF(s);
  // boxes[0] is read only when the assertion fails, and then there is at least one box. Its text
  // tells why the print failed.
  ASSERT_TRUE(boxes.empty()) << boxes[0];
  ASSERT_EQ(opened.size(), 1u);
  const std::string bytes = readWholeFile(s.pdfPath).value;
  // Each printed page brings its own MediaBox, here A4 in points. Five of them mean that no
  // section ran over onto a further page, which the longest texts would do first.
  EXPECT_EQ(count(bytes, "/MediaBox [0 0 594.95996 841.91998]"), 5);
}
#endif

}  // namespace
}  // namespace twk
