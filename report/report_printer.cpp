/*
 * Turns an HTML report into a PDF by running a browser as a child process. The caller gets a
 * browser path, for example from findReportBrowser, and hands it to printBatteryReportHTML, which
 * makes a file URL from the HTML path and starts up to four runs. After a run that kept its time
 * limit, waitForReportPDF watches the output file, and a finished file, not the exit code, decides
 * success. The story of the runs gathers in a local string that reaches the disk when the last
 * attempt has failed.
 */
#include "report/report_printer.h"

#include <fmt/format.h>

#include <optional>
#include <system_error>
#include <thread>

#include "common/errorf.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "common/text.h"
#include "platform/child_process.h"
#include "platform/process.h"
#include "platform/temp_folder.h"
#include "report/report_text_sets.h"

namespace twk {
namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Windows paths contain a colon after the drive letter, so the list there is split at semicolons.
constexpr char kPathListSeparator = ';';
#else
constexpr char kPathListSeparator = ':';
#endif

// The error_code overloads keep an unreadable folder from throwing; the search then moves on.
// Permission to run the file is not tested.
bool isProgramFile(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec) && !fs::is_directory(p, ec);
}

// The fixed switches. The page needs no file access of its own: it is self-contained.
const std::vector<std::string>& fixedSwitches() {
  static const std::vector<std::string> switches = {
      "--disable-gpu",          "--disable-extensions",
      "--disable-background-networking",
      "--no-first-run",         "--run-all-compositor-stages-before-draw",
      "--virtual-time-budget=5000",
      "--no-pdf-header-footer", "--print-to-pdf-no-header",
  };
  return switches;
}

struct AttemptResult {
  bool printed = false;
  Error error;
};

}  // namespace

// On the search path the name outranks the folder: Edge in the last folder is taken before Chrome
// in the first. In the install folders below it is the other way round: Chrome under the first
// root is taken before Edge under the second.
fs::path findReportBrowser() {
  const char* names[] = {"msedge.exe", "chrome.exe", "chromium.exe"};
  const std::string searchPath = platform::environmentVariable("PATH").value_or("");
  for (const char* name : names) {
    std::size_t start = 0;
    // For "a;b" the entries end at 1 and 3, then start becomes 4 and the loop stops. An empty
    // search path gives one empty entry, which is skipped.
    while (start <= searchPath.size()) {
      const std::size_t end = std::min(searchPath.find(kPathListSeparator, start), searchPath.size());
      const std::string_view entry = trimSpace(std::string_view(searchPath).substr(start, end - start));
      // Must come before the continue below, or a skipped entry would be read again forever.
      start = end + 1;
      const fs::path folder = pathFromUtf8(entry);
      // A relative entry would make the browser depend on the current folder.
      if (entry.empty() || !folder.is_absolute()) continue;
      if (const fs::path candidate = folder / name; isProgramFile(candidate)) return candidate;
    }
  }
  const char* roots[] = {"ProgramFiles(x86)", "ProgramFiles", "ProgramW6432", "LOCALAPPDATA"};
  const std::vector<std::vector<const char*>> installs = {
      {"Microsoft", "Edge", "Application", "msedge.exe"},
      {"Google", "Chrome", "Application", "chrome.exe"},
      {"Chromium", "Application", "chrome.exe"},
  };
  for (const char* root : roots) {
    const std::string base = platform::environmentVariable(root).value_or("");
    if (trimSpace(base).empty()) continue;
    for (const auto& parts : installs) {
      fs::path candidate = pathFromUtf8(base);
      for (const char* part : parts) candidate /= part;
      if (candidate.is_absolute() && isProgramFile(candidate)) return candidate;
    }
  }
  return {};
}

std::string reportFileURL(const fs::path& path) {
  std::string p = utf8FromPath(path);
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  // A drive path needs a third slash, so "C:/a" becomes "/C:/a"; a path that already begins with a
  // slash is left alone.
  if (p.empty() || p.front() != '/') p.insert(p.begin(), '/');
  std::string url = "file://";
  // Unsigned bytes keep the escapes at two digits: "ü" is C3 BC in UTF-8 and becomes %C3%BC. The
  // percent sign, "#" and "?" are not in the kept set, since a browser would give them a meaning
  // of their own.
  for (unsigned char c : p) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      std::string_view("-._~/:$&+,;=@").find(static_cast<char>(c)) != std::string_view::npos;
    if (keep) {
      url += static_cast<char>(c);
    } else {
      url += fmt::format("%{:02X}", c);
    }
  }
  return url;
}

// Takes an unchanged size as the sign that writing has ended. Sizes of 4000, 9000, 9000 and 9000
// succeed at the fourth look: the change to 9000 restarts the count, and two repeats complete it.
// The steady clock keeps the timeout right when the system time is changed.
bool waitForReportPDF(const fs::path& pdf, std::chrono::milliseconds timeout, std::chrono::milliseconds poll) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<std::uintmax_t> remembered;
  int stable = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(pdf, ec);
    if (!ec && size > 1000) {
      if (remembered && *remembered == size) {
        if (++stable >= 2) return true;
      } else {
        remembered = size;
        stable = 0;
      }
    }
    std::this_thread::sleep_for(poll);
  }
  return false;
}

fs::path reportPrintLogPath(const fs::path& pdf) {
  fs::path log = pdf;
  log += ".log.txt";
  return log;
}

Error printBatteryReportHTML(const fs::path& browser, const fs::path& html, const fs::path& pdf, int language,
                             const ReportPrinterOptions& options) {
  std::error_code ignored;
  fs::remove(pdf, ignored);
  const std::string url = reportFileURL(html);
  const std::string browserText = utf8FromPath(browser);
  std::string log;
  Error lastError;
  for (int attempt = 1; attempt <= 4; ++attempt) {
    // The wait judges the file by its size alone, so a PDF left by an earlier attempt would pass
    // as this one's result.
    fs::remove(pdf, ignored);
    // A fresh profile for every attempt: nothing of an earlier run is reused.
    auto [profile, profileErr] = platform::createThrowAwayFolder(kReportProfilePrefix, options.profileParent);
    if (profileErr) return profileErr;

    // Attempts 1 and 3 use the new headless mode, 2 and 4 the plain switch, so a browser that
    // fails with one still gets the other.
    std::vector<std::string> args = {attempt % 2 == 1 ? "--headless=new" : "--headless",
                                     "--user-data-dir=" + utf8FromPath(profile)};
    args.insert(args.end(), options.extraSwitches.begin(), options.extraSwitches.end());
    args.insert(args.end(), fixedSwitches().begin(), fixedSwitches().end());
    args.push_back("--print-to-pdf=" + utf8FromPath(pdf));
    args.push_back(url);

    platform::ChildRun run;
    run.program = browser;
    run.arguments = args;
    run.timeLimit = options.attemptLimit;
    run.background = true;
    auto [outcome, startErr] = platform::runChildProcess(run);
    // The profile goes while the PDF is waited for (at least two poll periods,
    // a browser profile's removal seldom as long); it is gone before the
    // attempt ends either way.
    std::thread removal([folder = profile] { platform::removeTreeNoFollow(folder); });
    // Joins on every way out of the attempt, including the successful return; destroying a thread
    // that is still joinable would end the program. It is declared after the thread, so it is
    // destroyed first.
    struct Join {
      std::thread& task;
      ~Join() { task.join(); }
    } joined{removal};

    Error runError = startErr;
    if (!runError && outcome.timedOut) runError = Error(reportT(language, rt::kPrintTimeout));
    if (!runError && outcome.exitCode != 0) runError = errorf("exit status {}", outcome.exitCode);

    log += fmt::format("Attempt {}\r\nBrowser: {}\r\nArgs: {}\r\n", attempt, browserText, joinTexts(args, " "));
    if (!outcome.output.empty()) log += outcome.output + "\r\n";
    if (runError) log += "Error: " + runError.text() + "\r\n";
    log += "\r\n";

    // A non-zero exit code does not rule out success if the PDF is complete. After a time-out the
    // file is not looked at, as the run was cut short.
    if (!outcome.timedOut && waitForReportPDF(pdf, options.pdfWait, options.pdfPoll)) return {};
    lastError = runError ? errorf("{}: {}", runError.text(), trimSpace(outcome.output))
                         : Error(reportT(language, rt::kPrintTimeout));
  }
  // The message names the log only when it exists, so a failed write needs no word here.
  (void)writeFileAtomic(reportPrintLogPath(pdf), log);
  return lastError;
}

}  // namespace twk
