/*
 * Runs one battery report from start to end: it waits for data, captures a snapshot, writes it as
 * HTML, prints that to PDF and hands the PDF to a mail task. startBatteryReport runs this in a
 * task and lets only one such run exist at a time. The outside services are callbacks in
 * ReportCommandSetup, and the ones left empty are filled with the live services first. Every
 * failure after the HTML is written leaves that HTML as the user's report.
 */
#include "report/report_command.h"

#include <fmt/format.h>

#include <atomic>
#include <system_error>

#include "services/folders.h"
#include "services/dialogs.h"
#include "services/language.h"
#include "services/status.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "common/safe_filename.h"
#include "common/sync.h"
#include "common/time_format.h"
#include "report/bol_references.h"
#include "report/mail_send.h"
#include "report/report_html.h"
#include "report/report_live_capture.h"
#include "report/report_text_sets.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace fs = std::filesystem;

namespace {

// Set and cleared only by startBatteryReport, so a direct call of generateBatteryReportPDF neither
// checks it nor shows up in batteryReportRunning.
std::atomic<bool> reportRunning{false};

// Keeps a reference, so the ReportShell must outlive it; callbacks that are not set are skipped.
class Shell {
 public:
  explicit Shell(const ReportShell& s) : s_(s) {}
  void status(const LocalizedText& text, int language) const { showReportStatus(s_, text, language); }
  void message(std::string_view caption, std::string_view text, uint32_t kind) const {
    if (s_.message) s_.message(caption, text, kind);
  }
  void open(const fs::path& path) const {
    if (s_.openFile) s_.openFile(utf8FromPath(path));
  }

 private:
  const ReportShell& s_;
};

// The error_code form does not throw; a path that cannot be examined counts as not there.
bool fileExists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// Appends to the whole name. Replacing the extension would cut off whatever follows a dot already
// in the name.
fs::path withExtension(fs::path base, const char* extension) {
  base += extension;
  return base;
}

}  // namespace

// statusTexts gets the text in all its languages and is preferred; status gets only the one for
// the given language.
void showReportStatus(const ReportShell& shell, const LocalizedText& text, int language) {
  if (shell.statusTexts) {
    shell.statusTexts(text);
  } else if (shell.status) {
    shell.status(text.in(language));
  }
}

ReportCommandSetup withLiveReportServices(ReportCommandSetup setup) {
  // The live statusTexts is filled in only when status was empty too. Otherwise showReportStatus
  // would prefer it, and a caller's own status callback would get nothing.
  if (!setup.shell.status) {
    setup.shell.status = [](std::string_view text) { setJobStatus(text); };
    if (!setup.shell.statusTexts) setup.shell.statusTexts = [](const LocalizedText& text) { setJobStatus(text); };
  }
  if (!setup.shell.message) setup.shell.message = showMessage;
  if (!setup.shell.openFile) setup.shell.openFile = openFile;
  if (!setup.profile) setup.profile = currentVehicleProfileMode;
  if (!setup.waitForData) setup.waitForData = [](std::chrono::milliseconds t) { waitForBatteryReportData(t); };
  if (!setup.capture) setup.capture = captureBatteryReportSnapshot;
  if (!setup.findBrowser) setup.findBrowser = findReportBrowser;
  if (!setup.mail) setup.mail = sendBatteryReportEmail;
  if (!setup.mailConfigured) setup.mailConfigured = [] { return reportMailConfigured(); };
  return setup;
}

// VIN, odometer and pack mass do not count, so a snapshot holding only those is refused. One alert
// or one valid group is enough.
bool reportHasBatteryData(const BatteryReportSnapshot& s) {
  return s.HaveSOC || s.HaveDirectSOH || s.HavePackVoltage || s.HavePackCurrent || s.HavePackPower || s.HaveEnergy ||
         s.HaveTemps || s.HaveIsolation || s.HaveStatus || s.HaveLimits || s.HaveHVStatus || s.HaveHVIL ||
         s.HaveBMSState || s.ValidGroupCount != 0 || !s.ActiveAlerts.empty() || !s.ManufacturerValues.empty();
}

// A name is free only when neither its HTML nor its PDF exists, so a leftover HTML alone moves the
// next report of the same second to "_2", then "_3".
fs::path batteryReportBasePath(const fs::path& folder, const BatteryReportSnapshot& s) {
  const CivilTime c = localCivilTime(s.CreatedAt);
  const std::string name = fmt::format("TARNWICK_Battery_Report_{}_{:04d}{:02d}{:02d}_{:02d}{:02d}{:02d}",
                                       reportSafeFilename(s.VIN), c.year, c.month, c.day, c.hour, c.minute, c.second);
  fs::path base = folder / name;
  for (int n = 2; fileExists(withExtension(base, ".html")) || fileExists(withExtension(base, ".pdf")); ++n) {
    base = folder / fmt::format("{}_{}", name, n);
  }
  return base;
}

void generateBatteryReportPDF(const ReportCommandSetup& input) {
  // Works on a filled copy, so the callbacks used without a check below are set.
  const ReportCommandSetup setup = withLiveReportServices(input);
  const Shell shell(setup.shell);
  fs::path folder = setup.reportsFolder;
  // Without a folder of its own the report goes to the program's reports folder, which is set up
  // first if it is not known yet.
  if (folder.empty()) {
    if (batteryReportsDir.empty()) initFolders();
    folder = pathFromUtf8(batteryReportsDir);
  }
  if (setup.profile() != 3) ensureBatterySOHReferenceGuide(folder);
  // There is no snapshot yet, so this text uses the current language; later ones use the
  // snapshot's, so they match the report even if the language is switched meanwhile.
  shell.status(LocalizedText("Raport baterii: zbieranie snapshotu wybranego dekodera…",
                             "Battery report: collecting the selected decoder snapshot…",
                             "Batteriebericht: Snapshot des gewählten Decoders wird erfasst…",
                             "Отчёт батареи: сбор снимка выбранного декодера…",
                             "Report baterie: získávání snapshotu zvoleného dekodéru…"),
               languageIndex());
  // Must come before the capture, which would otherwise miss readings that arrive during the wait.
  setup.waitForData(setup.dataWait);
  // The references lie in the same folder as the reports, so another reportsFolder means another
  // set of them.
  BOLFileStore bolStore(folder / kBOLReferenceFile);
  const BatteryReportSnapshot snapshot = setup.capture(bolStore);
  const int lang = snapshot.Language;
  const std::string caption = reportT(lang, rt::kCaption);

  // Both refusals come before the report's files are written, so neither leaves an HTML or PDF
  // behind.
  if (snapshot.Platform.empty()) {
    shell.message(caption, reportT(lang, rt::kM1NoPlatform), kWarningBox);
    return;
  }
  if (!reportHasBatteryData(snapshot)) {
    shell.message(caption, reportT(lang, rt::kM2NotEnoughData), kWarningBox);
    return;
  }

  const fs::path base = batteryReportBasePath(folder, snapshot);
  const fs::path htmlPath = withExtension(base, ".html");
  const fs::path pdfPath = withExtension(base, ".pdf");
  const std::string htmlText = utf8FromPath(htmlPath);
  const std::string pdfText = utf8FromPath(pdfPath);
  // Page 3 says a copy is mailed only for the PDF of an installation that
  // mails; a report left as HTML is rewritten without that sentence, since no
  // mail follows it.
  if (Error err = writeFileAtomic(htmlPath, batteryReportHTML(snapshot, {.mailedCopy = setup.mailConfigured()}))) {
    shell.message(caption, reportT(lang, rt::kM3WriteFailed) + err.text(), kErrorBox);
    return;
  }
  // Rewritten without the mailed-copy note; should that fail, the first HTML stays.
  const auto keepHTMLOnly = [&] {
    (void)writeFileAtomic(htmlPath, batteryReportHTML(snapshot, {.mailedCopy = false}));
  };

  const fs::path browser = setup.findBrowser();
  if (browser.empty()) {
    keepHTMLOnly();
    shell.status(reportTexts(rt::kM11NoBrowser) + htmlText, lang);
    shell.message(caption, reportT(lang, rt::kM12NoBrowserBox) + htmlText, kWarningBox);
    shell.open(htmlPath);
    return;
  }

  shell.status(reportTexts(rt::kM4Generating), lang);
  if (Error err = printBatteryReportHTML(browser, htmlPath, pdfPath, lang, setup.printer); !err) {
    // The PDF is already saved, so an HTML that cannot be deleted is no failure.
    std::error_code ignored;
    fs::remove(htmlPath, ignored);
    shell.status(reportTexts(rt::kM5Saved) + pdfText, lang);
    shell.message(caption, reportT(lang, rt::kM6SavedBox) + pdfText, kInformationBox);
    shell.open(pdfPath);
    // The task can outlast this function and its setup, so it gets its own copies of the callback,
    // snapshot and path. The report does not wait for the mail.
    const auto mail = setup.mail;
    startTask([mail, snapshot, pdfText] { mail(snapshot, pdfText); });
  } else {
    keepHTMLOnly();
    const fs::path logPath = reportPrintLogPath(pdfPath);
    const std::string logText = utf8FromPath(logPath);
    // The log may not exist, so the status line and the box name it only when it does.
    const bool haveLog = fileExists(logPath);
    shell.status(haveLog ? reportTexts(rt::kM7PrintFailed) + logText : reportTexts(rt::kM7PrintFailedNoLog), lang);
    std::string box = reportT(lang, rt::kM8PrintFailedBox) + err.text() + std::string(rt::kM9HTML) + htmlText;
    if (haveLog) box += reportT(lang, rt::kM10Log) + logText;
    shell.message(caption, box, kWarningBox);
    shell.open(htmlPath);
  }
}

bool batteryReportRunning() { return reportRunning.load(); }

bool startBatteryReport(ReportCommandSetup setup) {
  // Reads and sets the flag in one step, so of two calls at the same moment only one sees false
  // and starts; the other returns false and starts nothing.
  if (reportRunning.exchange(true)) return false;
  startTask([setup = std::move(setup)] {
    {
      // The status line follows the report until it ends.
      StatusJob job;
      generateBatteryReportPDF(setup);
    }
    // Cleared after the block above has closed, so the StatusJob is gone before a next report can
    // start.
    reportRunning.store(false);
  });
  return true;
}

}  // namespace twk
