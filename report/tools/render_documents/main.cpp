// Writes the user manual in each language and the VITALS and alerts view
// pages of the simulated Model 3/Y into a folder and, with a browser given,
// prints each to PDF the way the program does:
//   twk_render_documents <folder> [<browser>]
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "services/workspace.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "report/current_view_pdf.h"
#include "report/report_printer.h"
#include "report/user_manual.h"
#include "testsupport/simulated_model3y.h"

namespace {

namespace fs = std::filesystem;

// The returned shell keeps a reference to failures, so the counter must outlive every shell made
// from it. One counter in main serves all the runs.
twk::ReportShell printingShell(int& failures) {
  return twk::ReportShell{
      [](std::string_view text) { std::printf("status: %.*s\n", static_cast<int>(text.size()), text.data()); },
      [&failures](std::string_view caption, std::string_view text, uint32_t kind) {
        // An exact comparison, not a bit test: 0x40 passes, while 0x41 or 0x10 adds a failure.
        if (kind != 0x40) ++failures;
        std::printf("box %.*s (0x%x): %.*s\n", static_cast<int>(caption.size()), caption.data(), kind,
                    static_cast<int>(text.size()), text.data());
      },
      [](std::string_view path) { std::printf("open: %.*s\n", static_cast<int>(path.size()), path.data()); },
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder> [<browser>]\n", argv[0]);
    return 2;
  }
  // Made absolute once, so the output paths built from it no longer depend on the working
  // directory.
  const fs::path folder = fs::absolute(argv[1]);
  std::error_code ec;
  fs::create_directories(folder, ec);
  // An empty path stands for no browser and makes the manual loop below write HTML instead of
  // printing.
  const fs::path browser = argc < 3 ? fs::path() : fs::path(argv[2]);
  twk::ReportPrinterOptions options;
  // Root may run Chromium only without its sandbox; the rest keeps it off the network.
  if (geteuid() == 0) options.extraSwitches.push_back("--no-sandbox");
  options.extraSwitches.push_back("--disable-component-update");
  options.extraSwitches.push_back("--disable-sync");
  int failures = 0;

  static constexpr const char* kCodes[] = {"pl", "en", "de", "ru", "cs"};
  // The index picks the file name's code and is also the language number handed to the manual, so
  // the order of kCodes must match that numbering: 2 gives Instrukcja_de.
  for (int language = 0; language < 5; ++language) {
    const fs::path pdf = folder / (std::string("Instrukcja_") + kCodes[language] + ".pdf");
    if (browser.empty()) {
      const fs::path html = folder / (std::string("Instrukcja_") + kCodes[language] + ".html");
      if (twk::Error err = twk::writeFileAtomic(html, twk::instructionHTML(language))) {
        std::fprintf(stderr, "%s\n", err.text().c_str());
        ++failures;
      }
      std::printf("%s\n", twk::utf8FromPath(html).c_str());
      continue;
    }
    twk::ManualCommandSetup setup;
    // openInstructionPDF's outcome is taken only from the shell's boxes, which is how a failed
    // print reaches the exit status.
    setup.shell = printingShell(failures);
    setup.pdfPath = pdf;
    setup.language = language;
    setup.findBrowser = [&browser] { return browser; };
    setup.printer = options;
    twk::openInstructionPDF(setup);
  }

  // Program-wide state, set before the records are driven and the pages made; the setups below
  // carry no vehicle data themselves.
  twk::workspaceBrand = 2;
  twk::testing::driveSimulatedModel3YRecords();
  for (int kind : {twk::kViewVitals, twk::kViewAlerts}) {
    twk::CurrentViewSetup setup;
    setup.shell = printingShell(failures);
    setup.folder = folder;
    setup.findBrowser = [&browser] { return browser; };
    setup.printer = options;
    twk::generateCurrentViewPDF(kind, setup);
  }
  // The count is folded to 0 or 1, since a raw count of 256 would reach the calling shell as 0.
  return failures == 0 ? 0 : 1;
}
