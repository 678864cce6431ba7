/*
 * Builds the user manual as one HTML page in the chosen language, prints it to PDF through an
 * installed browser and hands the PDF to the shell to open. The text comes from a per-language
 * ManualTexts; small helpers append headings, lists, tables and notes to a string, five page
 * builders combine them, and instructionHTML wraps the results in numbered page sections.
 * openInstructionPDF drives the whole run: folder, browser, working HTML file, print, clean-up,
 * open. Each step that fails shows a message box and ends the run, so the PDF is opened only after
 * a successful print.
 */
#include "report/user_manual.h"

#include <fmt/format.h>

#include <system_error>

#include "services/folders.h"
#include "services/language.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "common/product_version.h"
#include "report/document_shell.h"
#include "report/html_text.h"
#include "report/user_manual_texts.h"

namespace twk {
namespace fs = std::filesystem;

namespace {

// Printed as the total in "2 / 5" and used by page() to recognise the last section. It has to
// equal the number of page() calls in instructionHTML; adding a page there without raising it
// gives wrong totals and misplaces the last-page style.
constexpr int kPages = 5;
constexpr std::string_view kCaption = "Instrukcja";

std::string versionLine() { return fmt::format("{} v{} MULTI-BRAND", kProductName, kProductVersion); }

// Each section is exactly one A4 sheet with overflow hidden, so text that grows too long is cut
// off instead of running on to another sheet. With 14 mm and 17 mm of padding, 266 of the 297 mm
// are left for header and content; the footer sits inside the bottom padding. The
// print-color-adjust rules keep the coloured backgrounds in the PDF.
constexpr std::string_view kManualStyle = R"(<style>
@page{size:A4;margin:0}
*{box-sizing:border-box}
html,body{margin:0;padding:0}
body{font-family:Arial,"Segoe UI",sans-serif;color:#17263d;background:#fff;-webkit-print-color-adjust:exact;print-color-adjust:exact}
.page{position:relative;width:210mm;height:297mm;padding:14mm 16mm 17mm 16mm;overflow:hidden;page-break-after:always;break-after:page}
.page.last{page-break-after:auto;break-after:auto}
.top{display:flex;justify-content:space-between;align-items:flex-end;border-bottom:0.5mm solid #2f80ed;padding-bottom:3mm;margin-bottom:5mm}
.brand{font-size:9pt;color:#2f80ed;font-weight:bold;letter-spacing:0.7px}
h1{font-size:22pt;margin:1mm 0}
.version{font-size:10pt;color:#607086}
.pageNo{font-size:8pt;color:#607086;white-space:nowrap}
.lead{background:#eaf2fd;border-left:1.2mm solid #2f80ed;padding:3mm 4mm;font-size:9.5pt;line-height:1.45;margin-bottom:3mm}
h2{font-size:14pt;margin:5mm 0 2mm}
li,p{font-size:9pt;line-height:1.45}
li{margin-bottom:1mm}
ol,ul{margin:0 0 2mm;padding-left:6mm}
table{width:100%;border-collapse:collapse;margin:1mm 0 3mm}
th{background:#2f80ed;color:#fff;text-align:left;font-size:9pt;padding:2mm}
td{border:1px solid #d7e0ea;padding:2mm;font-size:9pt;line-height:1.4;vertical-align:top}
.red{color:#c62828;font-weight:bold}
.amber{color:#b67a00;font-weight:bold}
.green{color:#168246;font-weight:bold}
.note{background:#f1f3f6;border:1px solid #d7e0ea;border-radius:1mm;padding:3mm 4mm;font-size:9pt;line-height:1.45;margin-top:4mm}
.exe{font-family:Consolas,"Liberation Mono",monospace}
.footer{position:absolute;left:16mm;right:16mm;bottom:8mm;border-top:1px solid #d7e0ea;padding-top:1.5mm;font-size:7pt;color:#708096}
</style>)";

void heading(std::string& out, std::string_view text) {
  out += "<h2>";
  appendHtmlEscaped(out, text);
  out += "</h2>";
}

void list(std::string& out, std::string_view tag, const ManualList& l) {
  heading(out, l.heading);
  out += manualList(tag, l.items);
}

// cellClasses: a class for the first cell of each row (the status colours), or none.
void table(std::string& out, const ManualTable& t, const std::vector<std::string_view>& cellClasses = {}) {
  heading(out, t.heading);
  out += "<table><tr>";
  for (std::string_view c : t.columns) {
    out += "<th>";
    appendHtmlEscaped(out, c);
    out += "</th>";
  }
  out += "</tr>";
  for (std::size_t r = 0; r < t.rows.size(); ++r) {
    out += "<tr>";
    for (std::size_t c = 0; c < t.rows[r].size(); ++c) {
      // Classes match rows by index: with three classes, rows 0 to 2 get a coloured first cell and
      // a fourth row would stay plain.
      if (c == 0 && r < cellClasses.size()) {
        out += fmt::format("<td class=\"{}\">", cellClasses[r]);
      } else {
        out += "<td>";
      }
      appendHtmlEscaped(out, t.rows[r][c]);
      out += "</td>";
    }
    out += "</tr>";
  }
  out += "</table>";
}

void note(std::string& out, const ManualNote& n) {
  out += "<div class=\"note\"><b>";
  appendHtmlEscaped(out, n.label);
  out += "</b> ";
  appendHtmlEscaped(out, n.text);
  out += "</div>";
}

void page(std::string& out, const ManualTexts& t, int number, std::string_view title, const std::string& content) {
  // The last section drops the forced page break, which could otherwise add an empty sheet at the
  // end.
  out += number == kPages ? "<section class=\"page last\">" : "<section class=\"page\">";
  out += manualPageHeader(title, number, t.pageWord);
  out += content;
  out += "<div class=\"footer\">TARNWICK Diagnostics | ";
  appendHtmlEscaped(out, t.title);
  out += " | ";
  appendHtmlEscaped(out, versionLine());
  out += "</div></section>";
}

std::string firstPage(const ManualTexts& t) {
  std::string out = "<div class=\"lead\">";
  appendHtmlEscaped(out, t.lead);
  out += "</div>";
  // The first title is a heading inside the content, because the header of page 1 carries the
  // manual's own title; pages 2 to 5 put theirs in the header.
  heading(out, t.pageTitles[0]);
  out += manualList("ol", t.quickStart);
  // The rows of statusColours must come in this order in every language, since the colour depends
  // only on the row's position.
  table(out, t.statusColours, {"red", "amber", "green"});
  return out;
}

std::string secondPage(const ManualTexts& t) {
  std::string out;
  table(out, t.basicSettings);
  list(out, "ul", t.passiveRead);
  list(out, "ul", t.notGreen);
  return out;
}

std::string thirdPage(const ManualTexts& t) {
  std::string out;
  list(out, "ul", t.hvBattery);
  list(out, "ul", t.vitals);
  list(out, "ul", t.reportPDF);
  note(out, t.important);
  return out;
}

std::string fourthPage(const ManualTexts& t) {
  std::string out;
  list(out, "ul", t.alerts);
  list(out, "ul", t.liveData);
  list(out, "ul", t.recorder);
  list(out, "ul", t.sessions);
  return out;
}

std::string fifthPage(const ManualTexts& t) {
  std::string out;
  list(out, "ul", t.procedures);
  list(out, "ul", t.settings);
  list(out, "ul", t.safety);
  note(out, t.support);
  return out;
}

}  // namespace

// Index 0, a negative one or one above 4 gives the Polish texts, so a caller needs no range check.
const ManualTexts& manualTexts(int language) {
  switch (language) {
    case 1: return englishManualTexts();
    case 2: return germanManualTexts();
    case 3: return russianManualTexts();
    case 4: return czechManualTexts();
    default: return polishManualTexts();
  }
}

// The manual goes beside the sessions folder, not into it: "C:/data/Sessions" gives "C:/data". A
// bare "Sessions" has an empty parent and "./Sessions" has ".", both of which would depend on the
// current directory, so the program folder is used for them.
fs::path instructionPDFPath(std::string_view sessionsFolder, std::string_view programFolder) {
  const fs::path folder = pathFromUtf8(sessionsFolder).parent_path();
  if (folder.empty() || folder == ".") return pathFromUtf8(programFolder) / kManualPDFName;
  return folder / kManualPDFName;
}

fs::path instructionPDFPath() { return instructionPDFPath(sessionsDir, appDir); }

std::string manualPageHeader(std::string_view title, int page, std::string_view pageWord) {
  return fmt::format(
      "<div class=\"top\"><div><div class=\"brand\">TARNWICK DIAGNOSTICS</div><h1>{}</h1><div "
      "class=\"version\">{}</div></div><div class=\"pageNo\">{} {} / {}</div></div>",
      htmlEscape(title), htmlEscape(versionLine()), htmlEscape(pageWord), page, kPages);
}

// Items and tag are inserted as HTML just as they stand, unlike headings, table cells and notes.
// Item texts may therefore carry markup, and an ampersand or angle bracket meant literally must
// already be written as an entity.
std::string manualList(std::string_view tag, const std::vector<std::string_view>& items) {
  std::string out = fmt::format("<{}>", tag);
  for (std::string_view item : items) {
    out += "<li>";
    out += item;
    out += "</li>";
  }
  out += fmt::format("</{}>", tag);
  return out;
}

std::string instructionHTML(int language) {
  const ManualTexts& t = manualTexts(language);
  std::string out = fmt::format("<!DOCTYPE html><html lang=\"{}\"><head><meta charset=\"utf-8\"><title>", t.code);
  out += "Tarnwick Diagnostics - ";
  appendHtmlEscaped(out, t.title);
  out += "</title>";
  out += kManualStyle;
  out += "</head><body>";
  page(out, t, 1, t.title, firstPage(t));
  page(out, t, 2, t.pageTitles[1], secondPage(t));
  page(out, t, 3, t.pageTitles[2], thirdPage(t));
  page(out, t, 4, t.pageTitles[3], fourthPage(t));
  page(out, t, 5, t.pageTitles[4], fifthPage(t));
  out += "</body></html>";
  return out;
}

std::string instructionHTML() { return instructionHTML(languageIndex()); }

void openInstructionPDF(const ManualCommandSetup& input) {
  const ReportShell shell = withLiveShell(input.shell);
  // A negative language means the program's current one; an empty pdfPath or an unset findBrowser
  // likewise selects the normal default.
  const int language = input.language < 0 ? languageIndex() : input.language;
  const fs::path pdf = input.pdfPath.empty() ? instructionPDFPath() : input.pdfPath;
  const fs::path folder = pdf.parent_path();

  std::error_code ec;
  fs::create_directories(folder, ec);
  // Runs for an existing folder too and replaces its mode; a failure here ends the run just like a
  // failed creation.
  if (!ec) fs::permissions(folder, static_cast<fs::perms>(0755), fs::perm_options::replace, ec);
  if (ec || !fs::is_directory(folder)) {
    // The error code can be clear while the path is still no directory, hence the fixed text as
    // second choice.
    const std::string why = ec ? ec.message() : "ścieżka nie jest katalogiem";
    shell.message(kCaption, "Nie można utworzyć katalogu instrukcji: " + why, kErrorBox);
    return;
  }
  // Looked up before the HTML is written, so a missing browser leaves no working file behind.
  const fs::path browser = input.findBrowser ? input.findBrowser() : findReportBrowser();
  if (browser.empty()) {
    shell.message(kCaption, "Nie znaleziono Microsoft Edge/Chrome potrzebnego do wygenerowania aktualnej instrukcji PDF.",
                  kErrorBox);
    return;
  }
  const fs::path html = folder / kManualWorkingName;
  if (Error err = writeFileAtomic(html, instructionHTML(language))) {
    shell.message(kCaption, "Nie można przygotować instrukcji: " + err.text(), kErrorBox);
    return;
  }
  const Error printed = printBatteryReportHTML(browser, html, pdf, language, input.printer);
  // Removed before the print result is checked, so the working page goes after a failed print as
  // well. The outcome in ec is ignored: a file that cannot be deleted does not keep the finished
  // PDF from opening.
  fs::remove(html, ec);
  if (printed) {
    shell.message(kCaption, "Nie można wygenerować instrukcji PDF: " + printed.text(), kErrorBox);
    return;
  }
  shell.openFile(utf8FromPath(pdf));
}

void openInstructionPDF() { openInstructionPDF(ManualCommandSetup{}); }

}  // namespace twk
