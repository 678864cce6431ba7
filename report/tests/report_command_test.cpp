/*
 * Runs the battery report command with its surroundings replaced: a recording shell keeps status
 * texts, message boxes and opened files, a temporary folder takes the reports, and callbacks stand
 * in for capture, browser search and mail. A run checks platform and data, writes an HTML working
 * file and then looks for a browser to print it. A printed report leaves a PDF that is opened and
 * mailed; without a browser, or after a failed print, the HTML is kept and opened instead. Tests
 * that call generateBatteryReportPDF can look at files and boxes when it returns, while the last
 * one starts a background run and has to wait for it.
 */
#include "report/report_command.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "common/file_write.h"
#include "common/path_text.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "services/installation_settings.h"
#include "report/bol_references.h"
#include "report/html_text.h"
#include "report/mail_settings.h"
#include "report/report_text_sets.h"
#include "report/report_texts.h"
#include "testsupport/environment.h"
#include "testsupport/fake_registry.h"
#include "testsupport/report_fixtures.h"
#include "testsupport/recording_report_shell.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

using Box = testing::RecordedBox;
using FakeShell = testing::RecordingReportShell;

class ReportCommand : public ::testing::Test {
 protected:
  // Returns a setup that works without a browser and never touches the network. Its callbacks
  // point into this fixture, so a run must end before the test does; tests replace single members
  // to change one condition.
  ReportCommandSetup setup(const BatteryReportSnapshot& snapshot, int profile = 0) {
    ReportCommandSetup s;
    s.shell = fake.shell();
    s.reportsFolder = dir.path();
    s.profile = [profile] { return profile; };
    s.waitForData = [](std::chrono::milliseconds) {};
    s.capture = [snapshot](BOLStore&) { return snapshot; };
    s.findBrowser = [] { return fs::path(); };
    // The promise takes one value, and a second set_value would throw, so one fixture can receive
    // only one mail.
    s.mail = [this](BatteryReportSnapshot snap, std::string pdf) { mailed.set_value({std::move(snap), std::move(pdf)}); };
    s.mailConfigured = [] { return true; };
    s.printer.profileParent = dir.path();
    // Short waits, so that a print that produces no file gives up quickly.
    s.printer.pdfWait = std::chrono::milliseconds(100);
    s.printer.pdfPoll = std::chrono::milliseconds(5);
    return s;
  }

  // Finds no browser, and keeps the working file as a browser would be given it.
  static std::function<fs::path()> keepingTheWorkingFile(const fs::path& folder, std::string& printed) {
    // Relies on the command writing the working file before it asks for a browser. The folder is
    // copied into the callback but the text is held by reference, so the caller's string must
    // outlive the run.
    return [folder, &printed] {
      for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() == ".html") printed = readWholeFile(e.path()).value;
      }
      return fs::path();
    };
  }

  std::vector<std::string> files(const std::string& extension) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.path().extension() == extension) names.push_back(utf8FromPath(e.path().filename()));
    }
    // A directory is listed in no fixed order; sorting makes the comparisons with expected lists
    // stable.
    std::sort(names.begin(), names.end());
    return names;
  }

  testing::TempDir dir{"reportcmd"};
  FakeShell fake;
  std::promise<std::pair<BatteryReportSnapshot, std::string>> mailed;
};

TEST_F(ReportCommand, RefusesWithoutPlatformOrData) {
  BatteryReportSnapshot s;
  s.Language = 4;
  // Only the odometer is known at first and the platform is empty. The first box names the
  // platform, so that check comes before the one for data.
  s.HaveOdometer = true;
  generateBatteryReportPDF(setup(s));
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].caption, "Report baterie");
  EXPECT_EQ(fake.boxes[0].text.rfind("The vehicle platform has not been identified yet.", 0), 0u);
  EXPECT_EQ(fake.boxes[0].kind, 0x30u);

  // With a platform set the run gets as far as the data check. Neither an odometer nor a
  // beginning-of-life value counts as battery data, so the report is still refused.
  s.Platform = "3Y";
  s.HaveBeginningOfLife = true;
  generateBatteryReportPDF(setup(s));
  ASSERT_EQ(fake.boxes.size(), 2u);
  EXPECT_EQ(fake.boxes[1].text, "Pro vytvoření reportu není k dispozici dostatek dat BMS. Nejprve načtěte data baterie.");
  EXPECT_TRUE(files(".html").empty());
  EXPECT_TRUE(fake.opened.empty());
  // The Tesla profiles prepare the reference file and its read-me first.
  EXPECT_TRUE(fs::exists(dir.path() / kBOLReferenceFile));
  EXPECT_TRUE(fs::exists(dir.path() / kBOLReferenceGuideFile));
}

// The counterpart to the test above: profile 3 makes its report and leaves the folder without the
// two reference files that profile 0 prepares.
TEST_F(ReportCommand, RenaultProfileWritesNoReferenceFiles) {
  generateBatteryReportPDF(setup(testing::renaultZoeCzechReport(), 3));
  EXPECT_FALSE(fs::exists(dir.path() / kBOLReferenceFile));
  EXPECT_FALSE(fs::exists(dir.path() / kBOLReferenceGuideFile));
  EXPECT_EQ(files(".html").size(), 1u);
}

TEST_F(ReportCommand, NoBrowserKeepsTheHTMLReportAndOpensIt) {
  BatteryReportSnapshot nissan = testing::nissanLeafReport();
  nissan.ManufacturerValues.clear();
  // These flags, the group count and the alerts are switched off together, so that the single
  // manufacturer value set below is all that is left to justify a report.
  nissan.HaveDirectSOH = nissan.HaveSOC = nissan.HavePackVoltage = nissan.HavePackCurrent = nissan.HavePackPower = false;
  nissan.HaveEnergy = nissan.HaveTemps = nissan.HaveStatus = nissan.HaveLimits = nissan.HaveHVStatus = false;
  nissan.ValidGroupCount = 0;
  nissan.ActiveAlerts.clear();
  nissan.ManufacturerValues = {{"Ah", 1, "Ah", "LBC"}};  // only manufacturer values: still a report
  nissan.Language = 1;
  generateBatteryReportPDF(setup(nissan, 4));
  // The name is made of the VIN and the time of the snapshot to the second, and the working file
  // keeps it when it becomes the report.
  const std::string name = "TARNWICK_Battery_Report_SJNFAAZE1U0012345_20260814_101530.html";
  ASSERT_EQ(files(".html"), std::vector<std::string>{name});
  const std::string html = utf8FromPath(dir.path() / name);
  EXPECT_EQ(fake.statuses.back(), "Edge/Chrome not found. HTML report saved: " + html);
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].text,
            "Microsoft Edge, Chrome or Chromium was not found for automatic PDF creation. The HTML report was saved:\r\n" +
                html);
  EXPECT_EQ(fake.opened, std::vector<std::string>{html});
  // No mail follows, so the page does not say that one does.
  const std::string text = readWholeFile(dir.path() / name).value;
  EXPECT_NE(text.find("does not send vehicle data"), std::string::npos);
}

// Page 3 tells of a mailed copy only where the installation mails reports;
// the report is made and saved either way.
TEST_F(ReportCommand, ThePageTellsOfAMailedCopyOnlyWhenMailIsConfigured) {
  const BatteryReportSnapshot s = testing::teslaModel3YReport();
  // The page holds escaped text, so the note is escaped the same way before it is searched for;
  // otherwise a special character in it would hide a match.
  const std::string mailedNote = htmlEscape(reportT(s.Language, rt::kLocalMailedSourceNote));
  const std::string localNote = htmlEscape(reportT(s.Language, rt::kLocalSourceNote));
  for (bool configured : {false, true}) {
    SCOPED_TRACE(configured ? "mail configured" : "mail not configured");
    // A new folder for each round. In a shared one the second round would find the first report
    // too, and the search for the working file could read the wrong one.
    testing::TempDir folder("reportcmd_mail");
    ReportCommandSetup c = setup(s);
    c.reportsFolder = folder.path();
    c.mailConfigured = [configured] { return configured; };
    std::string printed;
    c.findBrowser = keepingTheWorkingFile(folder.path(), printed);
    generateBatteryReportPDF(c);
    // Both notes are checked in both rounds: exactly one of them may be on the page, and which one
    // depends on the setting alone.
    EXPECT_EQ(printed.find(mailedNote) != std::string::npos, configured);
    EXPECT_EQ(printed.find(localNote) != std::string::npos, !configured);
    int reports = 0;
    // The comparison adds 1 for an HTML file and 0 for any other.
    for (const auto& e : fs::directory_iterator(folder.path())) reports += e.path().extension() == ".html";
    EXPECT_EQ(reports, 1);
  }
}

// The live check: an installation with its server, sender and recipient but
// no mailbox password sends no mail, and page 3 does not say that it does.
TEST_F(ReportCommand, WithoutAMailboxPasswordThePageTellsOfNoMailedCopy) {
  testing::ScopedFakeRegistry registry;
  // Server, sender and recipient are enough for the mail settings to be complete, so the missing
  // password is the only reason left to refuse.
  for (const auto& [name, value] : {std::pair{kSmtpServerHostSetting, "smtp.warsztat.test"},
                                    std::pair{kSmtpSenderMailboxSetting, "raporty@warsztat.test"},
                                    std::pair{kDefaultReportRecipientSetting, "odbiorca@warsztat.test"}}) {
    registry.fake.setString(platform::kRegistryViewDefault, kInstallationKey, name, value);
  }
  installMailSettingsForTests({});
  // Points the program's per-user data at an empty place, so a password saved by whoever runs the
  // tests cannot turn the result.
  testing::ScopedEnvironmentVariable appData("APPDATA", dir.text("appdata"));
  const BatteryReportSnapshot s = testing::teslaModel3YReport();
  ReportCommandSetup c = setup(s);
  // setup() answers yes for every installation. Without the callback the command makes the real
  // check against the registry filled above.
  c.mailConfigured = nullptr;
  std::string printed;
  c.findBrowser = keepingTheWorkingFile(dir.path(), printed);
  generateBatteryReportPDF(c);
  EXPECT_NE(printed.find(htmlEscape(reportT(s.Language, rt::kLocalSourceNote))), std::string::npos);
  EXPECT_EQ(printed.find(htmlEscape(reportT(s.Language, rt::kLocalMailedSourceNote))), std::string::npos);
}

TEST_F(ReportCommand, TwoReportsOfOneSecondGetTheirOwnNames) {
  const BatteryReportSnapshot s = testing::teslaModel3YReport();
  generateBatteryReportPDF(setup(s));
  generateBatteryReportPDF(setup(s));
  // Both snapshots carry the same VIN and second, so the second run finds the name taken and adds
  // "_2" instead of overwriting. In the sorted list the plain name comes first because a dot sorts
  // before an underscore.
  EXPECT_EQ(files(".html"), (std::vector<std::string>{"TARNWICK_Battery_Report_5YJ3E1EA7KF317000_20260814_101530.html",
                                                       "TARNWICK_Battery_Report_5YJ3E1EA7KF317000_20260814_101530_2.html"}));
  BatteryReportSnapshot unknown = s;
  unknown.VIN = "";
  // An empty VIN is replaced by a fixed word so that the name keeps its parts. The base path has
  // no extension; the command adds it.
  EXPECT_EQ(batteryReportBasePath(dir.path(), unknown).filename(),
            "TARNWICK_Battery_Report_UNKNOWN_VIN_20260814_101530");
}

TEST_F(ReportCommand, AWriteErrorIsShownAndNothingOpened) {
  ReportCommandSetup s = setup(testing::teslaModel3YReport());
  // The folder does not exist and the command does not create it, so the very first write fails.
  s.reportsFolder = dir.path() / "missing" / "folder";
  generateBatteryReportPDF(s);
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].kind, 0x10u);
  EXPECT_EQ(fake.boxes[0].text.rfind("The report working file could not be saved:\r\n", 0), 0u);
  // The box must be longer than its fixed beginning, which shows that the error follows it without
  // fixing the system's own words.
  EXPECT_GT(fake.boxes[0].text.size(), std::string("The report working file could not be saved:\r\n").size());
  EXPECT_TRUE(fake.opened.empty());
}

class ReportCommandPrinting : public ReportCommand {
 protected:
  ReportCommandSetup printing(const BatteryReportSnapshot& snapshot) {
    ReportCommandSetup s = setup(snapshot);
    const fs::path browser = testing::standInBrowserPath();
    s.findBrowser = [browser] { return browser; };
    return s;
  }
};

TEST_F(ReportCommandPrinting, PrintedReportIsOpenedAndMailed) {
  testing::ScopedEnvironmentVariable mode("TWK_STANDIN_MODE", "print");
  const BatteryReportSnapshot s = testing::teslaModel3YReport();
  generateBatteryReportPDF(printing(s));
  const std::string pdf = utf8FromPath(dir.path() / "TARNWICK_Battery_Report_5YJ3E1EA7KF317000_20260814_101530.pdf");
  EXPECT_TRUE(files(".html").empty());  // the working file of a printed report goes
  EXPECT_EQ(files(".pdf").size(), 1u);
  // An ASSERT, since the lines below index into the list.
  ASSERT_GE(fake.statuses.size(), 3u);
  EXPECT_EQ(fake.statuses[1], "Generating battery report PDF…");
  EXPECT_EQ(fake.statuses[2], "Battery report PDF saved: " + pdf);
  ASSERT_EQ(fake.boxes.size(), 1u);
  // The box kind tells the outcomes apart: 0x40 here, 0x10 for the write error and 0x30 for a
  // refusal.
  EXPECT_EQ(fake.boxes[0].kind, 0x40u);
  EXPECT_EQ(fake.boxes[0].text, "The PDF report was saved:\r\n" + pdf);
  EXPECT_EQ(fake.opened, std::vector<std::string>{pdf});
  auto future = mailed.get_future();
  // Waits because the mail callback need not have run when the command returns. The limit turns a
  // mail that never comes into a failure instead of a hang.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto [snapshot, path] = future.get();
  EXPECT_EQ(path, pdf);
  // The mailer gets the very snapshot that was captured, so the mail cannot describe other data
  // than the PDF.
  EXPECT_EQ(snapshot, s);
}

TEST_F(ReportCommandPrinting, FailedPrintNamesTheLogAndOpensTheHTML) {
  testing::ScopedEnvironmentVariable mode("TWK_STANDIN_MODE", "fail");
  generateBatteryReportPDF(printing(testing::teslaModel3YReport()));
  const fs::path base = dir.path() / "TARNWICK_Battery_Report_5YJ3E1EA7KF317000_20260814_101530";
  const std::string html = utf8FromPath(base) + ".html";
  // The log is named after the PDF that was not made, so .pdf stays in its name and it lies beside
  // the HTML.
  const std::string log = utf8FromPath(base) + ".pdf.log.txt";
  EXPECT_TRUE(fs::exists(pathFromUtf8(log)));
  EXPECT_EQ(fake.statuses.back(), "PDF creation failed — opening the HTML report. Log: " + log);
  ASSERT_EQ(fake.boxes.size(), 1u);
  const std::string& box = fake.boxes[0].text;
  EXPECT_EQ(box.rfind("The PDF could not be created automatically.", 0), 0u);
  EXPECT_NE(box.find("Error:\r\nexit status 3: "), std::string::npos) << box;
  EXPECT_NE(box.find("\r\n\r\nHTML:\r\n" + html + "\r\n\r\nPDF diagnostic log:\r\n" + log), std::string::npos) << box;
  EXPECT_EQ(fake.opened, std::vector<std::string>{html});
  // A wait of zero only asks whether a mail has already been handed over. After a failed print
  // there is no PDF to send.
  EXPECT_EQ(mailed.get_future().wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
}

TEST_F(ReportCommandPrinting, NoLogIsNamedWhenNoneWasWritten) {
  ReportCommandSetup s = printing(testing::teslaModel3YReport());
  // Printing stops before a browser is started, so no log comes into being. Status and box must
  // then leave it out instead of naming a file that is not there.
  s.printer.profileParent = dir.path() / "missing";  // the printer cannot make its profile folder
  generateBatteryReportPDF(s);
  EXPECT_EQ(fake.statuses.back(), "PDF creation failed — opening the HTML report.");
  ASSERT_EQ(fake.boxes.size(), 1u);
  EXPECT_EQ(fake.boxes[0].text.find("PDF diagnostic log"), std::string::npos);
  EXPECT_EQ(fake.opened.size(), 1u);
}

TEST_F(ReportCommand, OneReportAtATime) {
  std::promise<void> release;
  // A shared future because the capture callback is stored in a std::function, which needs a
  // callable that can be copied; a plain future cannot be.
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> captured;
  ReportCommandSetup s = setup(testing::teslaModel3YReport());
  // Holds the first run inside its capture until the test lets it go, so the second start is
  // certain to meet a run in progress.
  s.capture = [released, &captured, snapshot = testing::teslaModel3YReport()](BOLStore&) {
    captured.set_value();
    released.wait();
    return snapshot;
  };
  ASSERT_TRUE(startBatteryReport(s));
  // Without this wait the checks below would depend on how fast the first run gets going.
  ASSERT_EQ(captured.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_TRUE(batteryReportRunning());
  // Refused at once and not queued: the count of one HTML file at the end shows that this setup
  // never made a report.
  EXPECT_FALSE(startBatteryReport(setup(testing::teslaModel3YReport())));
  release.set_value();
  // The run still uses the fixture's shell and folder, so the test must not end before it does.
  // Messages are served meanwhile, so the waiting thread does not block work sent to it.
  EXPECT_TRUE(platform::waitServingMessages([] { return !batteryReportRunning(); }, std::chrono::seconds(60)));
  EXPECT_EQ(files(".html").size(), 1u);
}

}  // namespace
}  // namespace twk
