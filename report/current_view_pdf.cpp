/*
 * Renders a snapshot of vitals rows or active alerts into one HTML string, saves it, has a browser
 * print it to PDF and reports the outcome through the shell hooks. generateCurrentViewPDF drives
 * the steps: it gathers a CurrentViewPage once, and viewReportHTML then works on that copy, not on
 * the live records. The language in the page and one creation time are handed down to everything
 * built later, so table, header, file name and boxes agree. The HTML has to be on disk before a
 * browser is sought, since the printer reads it and the fallbacks open it.
 */
#include "report/current_view_pdf.h"

#include <fmt/format.h>

#include <array>
#include <mutex>
#include <system_error>

#include "services/folders.h"
#include "services/language.h"
#include "services/status.h"
#include "services/workspace.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "common/product_version.h"
#include "common/safe_filename.h"
#include "common/text.h"
#include "common/time_format.h"
#include "link/decoded_list_rows.h"
#include "link/decoded_value_rules.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "report/document_shell.h"
#include "report/html_text.h"
#include "report/report_logo.h"
#include "report/vitals_items.h"
#include "vehicle/brand_snapshots.h"

namespace twk {
namespace fs = std::filesystem;

namespace {

// Polish, English, German, Russian, Czech.
using Texts = std::array<std::string_view, 5>;

// Index 0 doubles as the fallback, so a language outside 1 to 4 cannot read past the array: 3
// gives Russian, while 7 or -1 gives Polish.
std::string_view pick(int language, const Texts& t) {
  return t[static_cast<std::size_t>(language >= 1 && language <= 4 ? language : 0)];
}

// Passes all five texts on instead of a picked one, for the status hooks that take a
// LocalizedText. The argument order has to stay that of Texts.
LocalizedText textsOf(const Texts& t) { return LocalizedText(t[0], t[1], t[2], t[3], t[4]); }

// Ends in a blank because the error text is appended directly.
constexpr Texts kWriteError{"Nie można zapisać pliku roboczego PDF: ", "Cannot save PDF working file: ",
                            "PDF-Arbeitsdatei kann nicht gespeichert werden: ",
                            "Не удалось сохранить рабочий файл PDF: ", "Nelze uložit pracovní soubor PDF: "};
// The path of the HTML page is appended, so the trailing blank belongs to the text in each
// language.
constexpr Texts kNoBrowser{"Nie znaleziono Edge/Chrome. Zapisano widok HTML: ",
                           "Edge/Chrome not found. HTML view saved: ",
                           "Edge/Chrome nicht gefunden. HTML-Ansicht gespeichert: ",
                           "Edge/Chrome не найден. HTML-представление сохранено: ",
                           "Edge/Chrome nebyl nalezen. HTML zobrazení uloženo: "};
constexpr Texts kProgress{"Generowanie PDF widoku…", "Generating view PDF…", "Ansichts-PDF wird erstellt…",
                          "Создание PDF текущего вида…", "Generování PDF zobrazení…"};
constexpr Texts kSavedStatus{"Zapisano PDF widoku: ", "View PDF saved: ", "Ansichts-PDF gespeichert: ",
                             "PDF текущего вида сохранён: ", "PDF zobrazení uloženo: "};
// The line break at the end puts the appended path on a line of its own in the box.
constexpr Texts kSavedBox{"Zapisano plik PDF:\r\n", "PDF file saved:\r\n", "PDF-Datei gespeichert:\r\n",
                          "PDF-файл сохранён:\r\n", "PDF soubor uložen:\r\n"};
constexpr Texts kPrintFailed{"Nie udało się utworzyć PDF. Zapisano HTML: ", "Could not create PDF. HTML saved: ",
                             "PDF konnte nicht erstellt werden. HTML gespeichert: ",
                             "Не удалось создать PDF. HTML сохранён: ", "PDF se nepodařilo vytvořit. HTML uložen: "};

// Without a colon: header() adds it, for this label and for kCreated.
constexpr Texts kVehicle{"Pojazd", "Vehicle", "Fahrzeug", "Автомобиль", "Vozidlo"};
constexpr Texts kCreated{"Utworzono", "Created", "Erstellt", "Создано", "Vytvořeno"};
constexpr Texts kNoAlerts{"Brak aktywnych alertów w aktualnie odebranych danych.",
                          "No active alerts in the currently received data.",
                          "Keine aktiven Warnungen in den aktuell empfangenen Daten.",
                          "В текущих полученных данных нет активных предупреждений.",
                          "V aktuálně přijatých datech nejsou aktivní výstrahy."};
// The headings stand in the order in which rows() writes the cells of an alert. Their number is
// also the colspan of the row for an empty list, so a new column needs a change in all three
// places.
constexpr std::array<Texts, 4> kAlertColumns{{
    {"Sekcja", "Section", "Bereich", "Раздел", "Sekce"},
    {"Alert / DTC", "Alert / DTC", "Warnung / DTC", "Предупреждение / DTC", "Výstraha / DTC"},
    {"Stan", "State", "Status", "Состояние", "Stav"},
    {"Czas", "Time", "Zeit", "Время", "Čas"},
}};
// Same order as the vitals cells in rows(): name, value, description, source time.
constexpr std::array<Texts, 4> kVitalsColumns{{
    {"Parametr", "Parameter", "Parameter", "Параметр", "Parametr"},
    {"Wartość", "Value", "Wert", "Значение", "Hodnota"},
    {"Opis", "Description", "Beschreibung", "Описание", "Popis"},
    {"Czas źródła", "Source time", "Quellzeit", "Время источника", "Čas zdroje"},
}};

// The columns take the widths of their contents: a name never breaks inside
// a word, and the description takes the wrapping. A long list is set compact
// so that the page stays one page.
constexpr std::string_view kViewStyle = R"(<style>
@page{size:A4;margin:13mm}
*{box-sizing:border-box}
body{font-family:Arial,"Segoe UI",sans-serif;color:#17263d;margin:0;font-size:9pt}
.header{display:flex;align-items:center;gap:10mm;border-bottom:2px solid #2f80ed;padding-bottom:6mm;margin-bottom:7mm}
.logo{width:25mm;height:25mm;object-fit:contain}
.brand{font-size:9pt;color:#2f80ed;font-weight:bold;letter-spacing:0.7px}
.title{font-size:20pt;font-weight:bold;margin:1mm 0}
.meta{color:#607086;line-height:1.55}
.meta b{color:#17263d}
table{width:100%;border-collapse:collapse}
th{background:#2f80ed;color:#fff;text-align:left;padding:2.4mm;font-size:8.5pt;white-space:nowrap}
td{border:1px solid #d7e0ea;padding:2.2mm;vertical-align:top;overflow-wrap:break-word}
.name{font-weight:bold;white-space:nowrap}
.value{font-weight:bold;color:#174c8f;min-width:26mm}
.time{white-space:nowrap;font-size:8pt}
tr{break-inside:avoid}
.empty{text-align:center;padding:10mm;color:#607086}
.footer{margin-top:6mm;border-top:1px solid #d7e0ea;padding-top:3mm;color:#708096;font-size:7.5pt}
.compact .header{gap:6mm;padding-bottom:2.5mm;margin-bottom:3mm}
.compact .logo{width:15mm;height:15mm}
.compact .title{font-size:14pt;margin:0.5mm 0}
.compact .meta{font-size:7.5pt;line-height:1.3}
.compact th{padding:0.8mm 1.2mm;font-size:6.3pt}
.compact td{padding:0.25mm 1.2mm;font-size:6pt;line-height:1.1}
.compact .time{font-size:6pt}
.compact .value{min-width:16mm}
.compact .footer{margin-top:2mm;padding-top:1.5mm;font-size:6.5pt}
</style>)";

// Rows that the page holds in its full size; more are set compact.
constexpr std::size_t kRoomyRows = 12;

// Local time with zero-padded fields, for example 2024-03-05 07:08:09.
std::string dateTime(TimePoint t) {
  const CivilTime c = localCivilTime(t);
  return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", c.year, c.month, c.day, c.hour, c.minute, c.second);
}

// Whole milliseconds, cut and not rounded: 987,654,321 ns gives ".987", and 5,000,000 ns gives
// ".005".
std::string dateTimeMillis(TimePoint t) {
  const CivilTime c = localCivilTime(t);
  return dateTime(t) + fmt::format(".{:03d}", c.nanos / 1'000'000);
}

// The text is escaped but the class name is written as it stands, so cls has to be a fixed name
// from the style sheet. An empty cls gives a plain cell.
void viewCell(std::string& out, std::string_view cls, std::string_view text) {
  out += cls.empty() ? std::string("<td>") : fmt::format("<td class=\"{}\">", cls);
  appendHtmlEscaped(out, text);
  out += "</td>";
}

// Vehicle and VIN come from outside the program's own texts and are therefore escaped like the
// title. The three closing tags at the end match the meta, text and header blocks opened here.
void header(std::string& out, const CurrentViewPage& p, std::string_view title, TimePoint created) {
  const int lang = p.language;
  out += "<div class=\"header\"><img class=\"logo\" alt=\"\" src=\"";
  out += reportLogoDataURL();
  out += "\"><div><div class=\"brand\">TARNWICK NETWORK</div><div class=\"title\">";
  appendHtmlEscaped(out, title);
  out += "</div><div class=\"meta\"><b>";
  appendHtmlEscaped(out, pick(lang, kVehicle));
  out += ":</b> ";
  appendHtmlEscaped(out, p.vehicle);
  out += "<br><b>VIN:</b> ";
  appendHtmlEscaped(out, p.vin);
  out += "<br><b>";
  appendHtmlEscaped(out, pick(lang, kCreated));
  out += ":</b> ";
  appendHtmlEscaped(out, dateTime(created));
  out += "</div></div></div>";
}

void rows(std::string& out, const CurrentViewPage& p) {
  if (p.kind == kViewAlerts) {
    // An empty alert list gets one row across the four columns, so the page says that there are
    // none. An empty vitals list gets no such row and leaves the table body empty.
    if (p.alerts.empty()) {
      out += "<tr><td colspan=\"4\" class=\"empty\">";
      appendHtmlEscaped(out, pick(p.language, kNoAlerts));
      out += "</td></tr>";
    }
    for (const DecodedValue& v : p.alerts) {
      out += "<tr>";
      viewCell(out, "", v.Section);
      viewCell(out, "name", v.Name);
      viewCell(out, "value", formatDecodedValueText(v) + " " + v.Unit);
      // Alerts show milliseconds, whereas the vitals rows below stop at seconds.
      viewCell(out, "time", dateTimeMillis(v.Time));
      out += "</tr>";
    }
    return;
  }
  for (const VitalItem& item : p.vitals) {
    out += "<tr>";
    viewCell(out, "name", item.Name);
    viewCell(out, "value", item.Value);
    viewCell(out, "", item.Description);
    // A default TimePoint stands for "no source time" and is shown as a dash, not as the clock's
    // epoch.
    viewCell(out, "time", item.SourceTime == TimePoint{} ? std::string("—") : dateTime(item.SourceTime));
    out += "</tr>";
  }
}

}  // namespace

// The vitals title is the same in each language; only the alerts title is picked by language.
std::string viewPDFTitle(int kind, int language) {
  if (kind != kViewAlerts) return "VITALS Basic";
  return std::string(
      pick(language, {"Alerty / DTC", "Alerts / DTC", "Warnungen / DTC", "Предупреждения / DTC", "Výstrahy / DTC"}));
}

std::string viewReportHTML(const CurrentViewPage& p, TimePoint created) {
  const std::string title = viewPDFTitle(p.kind, p.language);
  std::string out = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>";
  appendHtmlEscaped(out, title);
  out += "</title>";
  out += kViewStyle;
  // Counts the list that rows() will print for this kind. Twelve rows still get the full size; the
  // thirteenth switches the body to the compact style.
  const std::size_t rowCount = p.kind == kViewAlerts ? p.alerts.size() : p.vitals.size();
  out += rowCount > kRoomyRows ? "</head><body class=\"compact\">" : "</head><body>";
  header(out, p, title, created);
  out += "<table><thead><tr>";
  // The kind test has to agree with the one in rows(), or headings and cells would come from
  // different tables.
  for (const Texts& column : p.kind == kViewAlerts ? kAlertColumns : kVitalsColumns) {
    out += "<th>";
    appendHtmlEscaped(out, pick(p.language, column));
    out += "</th>";
  }
  out += "</tr></thead><tbody>";
  rows(out, p);
  out += "</tbody></table><div class=\"footer\">";
  appendHtmlEscaped(out, fmt::format("{} v{} MULTI-BRAND", kProductName, kProductVersion));
  out += "</div></body></html>";
  return out;
}

std::string viewReportHTML(int kind, TimePoint created) { return viewReportHTML(currentViewPage(kind), created); }

// The VIN passes through reportSafeFilename because it can be "n/a", whose slash would otherwise
// split the name into a folder and a file. A creation time of 2024-03-05 07:08:09 ends the name in
// "20240305_070809". Seconds are the finest part, so two calls with equal folder, kind, VIN and
// second give the same path.
fs::path viewPDFBasePath(const fs::path& folder, int kind, std::string_view vin, TimePoint created) {
  const CivilTime c = localCivilTime(created);
  return folder / fmt::format("TARNWICK_{}_{}_{:04d}{:02d}{:02d}_{:02d}{:02d}{:02d}",
                              kind == kViewAlerts ? "ALERTS_DTC" : "VITALS", reportSafeFilename(vin), c.year, c.month,
                              c.day, c.hour, c.minute, c.second);
}

// A VIN row that is blank or holds n/a does not end the search: with rows "VIN" = "n/a" and "vin "
// = " ABC ", the result is "ABC".
std::string vinOfVitalItems(const std::vector<VitalItem>& items) {
  for (const VitalItem& item : items) {
    if (!equalsIgnoreCase(trimSpace(item.Name), "VIN")) continue;
    const std::string_view value = trimSpace(item.Value);
    if (!value.empty() && !equalsIgnoreCase(value, "n/a")) return std::string(value);
  }
  return "n/a";
}

// A display name of blanks alone counts as missing and gives way to the brand name.
std::string safeVehicleText(std::string_view displayName, int brand) {
  const std::string_view name = trimSpace(displayName);
  if (!name.empty()) return std::string(name);
  return std::string(workspaceBrandName(brand));
}

std::vector<DecodedValue> snapshotActiveAlertsForPDF() {
  std::vector<DecodedValue> all;
  {
    // The lock covers just the copy out of decodedValues. Filtering and sorting run on that copy,
    // so they do not hold up other users of framesMu.
    std::lock_guard lock(framesMu);
    all = decodedValues.snapshot();
  }
  // The freshness window depends on the workspace brand, which is read here, after the snapshot
  // was taken.
  std::vector<DecodedValue> alerts = collectFreshActiveAlerts(all, alertsFreshnessWindow(workspaceBrand.load() == 2));
  sortDecodedValues(alerts);
  return alerts;
}

// Fetches its own set of rows, so its result may differ from the VIN of a page taken earlier.
std::string viewPDFVIN() { return vinOfVitalItems(currentVitalItems()); }

std::string viewPDFSafeVehicle() { return safeVehicleText(currentVehicleDisplayName(), workspaceBrand.load()); }

CurrentViewPage currentViewPage(int kind) {
  CurrentViewPage p;
  p.kind = kind;
  // Read once and kept in the page; the rows, headings and boxes follow this value.
  p.language = languageIndex();
  p.vehicle = viewPDFSafeVehicle();
  // One set of rows serves both the VIN and (for the VITALS page) the table,
  // in the page's language even when the user switches meanwhile.
  std::vector<VitalItem> items = currentVitalItems(p.language);
  // Has to come before the move below, which empties items.
  p.vin = vinOfVitalItems(items);
  if (kind == kViewAlerts) {
    p.alerts = snapshotActiveAlertsForPDF();
  } else {
    p.vitals = std::move(items);
  }
  return p;
}

// Each hook left empty in setup falls back to the live function. The function returns early in
// three cases: the HTML cannot be written, no browser is found, or printing fails. Each of them
// shows a box first.
void generateCurrentViewPDF(int kind, const CurrentViewSetup& setup) {
  const ReportShell shell = withLiveShell(setup.shell);
  fs::path folder = setup.folder;
  if (folder.empty()) {
    // The folder names are set up on first need; a folder given in setup skips this entirely.
    if (batteryReportsDir.empty()) initFolders();
    folder = pathFromUtf8(batteryReportsDir);
  }
  // One time serves both the page header and the file names.
  const TimePoint created = setup.clock ? setup.clock() : now();
  const CurrentViewPage page = setup.page ? setup.page(kind) : currentViewPage(kind);
  const int lang = page.language;
  const std::string caption = viewPDFTitle(kind, lang);
  const fs::path base = viewPDFBasePath(folder, kind, page.vin, created);
  // The extension is appended to a copy of base, which leaves base unchanged for the PDF path.
  const fs::path html = fs::path(base) += ".html";
  const fs::path pdf = fs::path(base) += ".pdf";
  const std::string htmlText = utf8FromPath(html);
  const std::string pdfText = utf8FromPath(pdf);

  // An Error that tests true means failure. There is no page to fall back on here, so nothing is
  // opened.
  if (Error err = writeFileAtomic(html, viewReportHTML(page, created))) {
    shell.message(caption, std::string(pick(lang, kWriteError)) + err.text(), kErrorBox);
    return;
  }
  const fs::path browser = setup.findBrowser ? setup.findBrowser() : findReportBrowser();
  if (browser.empty()) {
    shell.message(caption, std::string(pick(lang, kNoBrowser)) + htmlText, kWarningBox);
    shell.openFile(htmlText);
    return;
  }
  // Shown only once a browser is known, right before the printing it announces.
  showReportStatus(shell, textsOf(kProgress), lang);
  // On failure the HTML is kept, and the box gives its path followed by the printer's error after
  // a blank line.
  if (Error err = printBatteryReportHTML(browser, html, pdf, lang, setup.printer)) {
    shell.message(caption, std::string(pick(lang, kPrintFailed)) + htmlText + "\r\n\r\n" + err.text(), kWarningBox);
    shell.openFile(htmlText);
    return;
  }
  // The HTML is removed only after printing succeeded. The error_code overload does not throw on a
  // file system error, and a page that cannot be deleted does not turn a finished PDF into a
  // failure.
  std::error_code ignored;
  fs::remove(html, ignored);
  showReportStatus(shell, textsOf(kSavedStatus) + pdfText, lang);
  shell.message(caption, std::string(pick(lang, kSavedBox)) + pdfText, kInformationBox);
  shell.openFile(pdfText);
}

void generateCurrentViewPDF(int kind) {
  // The status line follows the PDF until it is made.
  StatusJob job;
  // Both status hooks are set, so withLiveShell leaves them alone and the texts go to the job's
  // status. Message boxes and file opening stay empty here and get the live functions.
  CurrentViewSetup setup;
  setup.shell.status = [](std::string_view text) { setJobStatus(text); };
  setup.shell.statusTexts = [](const LocalizedText& text) { setJobStatus(text); };
  generateCurrentViewPDF(kind, setup);
}

}  // namespace twk
