// Test tool, under wine only: installed in a wine prefix where the report
// printer looks for Chrome, it hands the printer's arguments to the host's own
// Chromium. Wine cannot wait for a host program it starts nor read its exit
// status, and the host knows nothing of Windows paths, so this program
//   - turns the Windows paths of --user-data-dir=, --print-to-pdf= and the
//     file URL into host paths (wine_get_unix_file_name),
//   - adds the switches a host Chromium needs here (no sandbox for root, no
//     component update or sync; a fresh profile when none is given),
//   - starts the host browser through a small shell wrapper that ends it at a
//     time limit and writes its exit status to a marker file when it ends,
//   - waits for that marker, passes on what the browser printed, and returns
//     its exit status once the PDF is complete (or a failure at the limit).
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/file_write.h"
#include "common/path_text.h"
#include "common/text.h"
#include "platform/process.h"
#include "platform/temp_folder.h"
#include "report/report_printer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kHostBrowser = "/usr/bin/chromium";
constexpr int kHostLimitSeconds = 50;  // inside the printer's 60 s for one run
constexpr auto kMarkerWait = std::chrono::seconds(kHostLimitSeconds + 10);
constexpr auto kPDFWait = 10s;
constexpr std::size_t kOutputLimit = 256 * 1024;

// Ends the browser at the limit, keeps its output in a file and writes its
// exit status (124 at the limit) to the marker, renamed into place when whole.
// The wrapper's own streams leave the printer's pipe at once, and the browser's
// home is a throw-away one: nothing of it lands in the home of the person.
constexpr const char* kWrapper =
    "m=$1 o=$2 t=$3 h=$4; shift 4; mkdir -p \"$h\"; "
    "export HOME=\"$h\" XDG_CONFIG_HOME=\"$h/.config\" XDG_CACHE_HOME=\"$h/.cache\"; "
    "exec </dev/null >\"$o\" 2>&1; "
    "timeout -k 5 \"$t\" \"$@\"; echo $? >\"$m.part\"; mv -f \"$m.part\" \"$m\"";

const std::vector<std::string> kHostSwitches = {
    "--no-sandbox",   "--disable-gpu",         "--no-first-run",
    "--disable-background-networking",          "--disable-component-update",
    "--disable-sync", "--no-pdf-header-footer",
};

using UnixNameFn = char*(CDECL*)(const wchar_t*);
using DosNameFn = wchar_t*(CDECL*)(const char*);
using SpawnFn = LONG(CDECL*)(char* const argv[], int wait);

template <typename Fn>
Fn wineExport(const wchar_t* module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(module), name)));
}

// The host's name of a Windows path (the last part need not exist yet).
std::optional<std::string> hostPath(const fs::path& p) {
  static const auto fn = wineExport<UnixNameFn>(L"kernel32.dll", "wine_get_unix_file_name");
  if (!fn) return std::nullopt;
  char* name = fn(fs::absolute(p).wstring().c_str());
  if (!name) return std::nullopt;
  std::string out(name);
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

// Whether a host file exists, seen through wine's drive mapping.
bool hostFileExists(const std::string& unixPath) {
  static const auto fn = wineExport<DosNameFn>(L"kernel32.dll", "wine_get_dos_file_name");
  if (!fn) return false;
  wchar_t* name = fn(unixPath.c_str());
  if (!name) return false;
  std::error_code ec;
  const bool found = fs::is_regular_file(fs::path(name), ec);
  HeapFree(GetProcessHeap(), 0, name);
  return found;
}

std::string percentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// file:///C:/a%20b/r.html -> file:///<host path of C:\a b\r.html>
std::optional<std::string> hostFileURL(const std::string& url) {
  std::string path = percentDecoded(std::string_view(url).substr(std::string_view("file:///").size()));
  const auto host = hostPath(twk::pathFromUtf8(path));
  if (!host) return std::nullopt;
  return twk::reportFileURL(twk::pathFromUtf8(*host));
}

struct Translated {
  std::vector<std::string> args;
  std::string pdf;  // the Windows path of the PDF, empty when none was asked for
  bool hasProfile = false;
  std::string problem;
};

Translated translate(const std::vector<std::string>& in) {
  Translated t;
  bool headless = false;
  // A switch whose value is a Windows path gets the host's path instead.
  const auto pathSwitch = [&t](const std::string& a, std::string_view key) {
    if (!twk::startsWith(a, key)) return false;
    const std::string value = a.substr(key.size());
    const auto host = hostPath(twk::pathFromUtf8(value));
    if (!host) t.problem = "no host path for " + value;
    t.args.push_back(std::string(key) + host.value_or(value));
    return true;
  };
  for (const std::string& a : in) {
    if (pathSwitch(a, "--user-data-dir=")) {
      t.hasProfile = true;
    } else if (pathSwitch(a, "--print-to-pdf=")) {
      t.pdf = a.substr(std::string_view("--print-to-pdf=").size());
    } else if (twk::startsWith(a, "file:///")) {
      const auto url = hostFileURL(a);
      if (!url) t.problem = "no host path for " + a;
      t.args.push_back(url.value_or(a));
    } else {
      headless = headless || a == "--headless" || twk::startsWith(a, "--headless=");
      t.args.push_back(a);
    }
  }
  if (!headless) t.args.insert(t.args.begin(), "--headless");
  for (const std::string& s : kHostSwitches) {
    if (std::find(t.args.begin(), t.args.end(), s) == t.args.end()) t.args.insert(t.args.begin() + 1, s);
  }
  return t;
}

void passOn(const fs::path& outputFile) {
  auto [text, err] = twk::readWholeFile(outputFile);
  if (err || text.empty()) return;
  if (text.size() > kOutputLimit) text.resize(kOutputLimit);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The marker's exit status once the host browser has ended; nothing at the limit.
std::optional<int> waitForMarker(const fs::path& work, const fs::path& marker) {
  const auto deadline = std::chrono::steady_clock::now() + kMarkerWait;
  HANDLE change = FindFirstChangeNotificationW(work.wstring().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  std::optional<int> status;
  for (;;) {
    std::error_code ec;
    if (fs::is_regular_file(marker, ec)) {
      const std::string text(twk::trimSpace(twk::readWholeFile(marker).value));
      status = text.empty() ? 1 : std::atoi(text.c_str());
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const DWORD slice = static_cast<DWORD>(std::min<long long>(left.count(), 250));
    if (change == INVALID_HANDLE_VALUE) {
      Sleep(slice);
    } else {
      WaitForSingleObject(change, slice);
      FindNextChangeNotification(change);
    }
  }
  if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
  return status;
}

int run(const std::vector<std::string>& in) {
  const auto spawn = wineExport<SpawnFn>(L"ntdll.dll", "__wine_unix_spawnvp");
  if (!spawn || !wineExport<UnixNameFn>(L"kernel32.dll", "wine_get_unix_file_name")) {
    std::fputs("chromium bridge: runs under wine only\n", stderr);
    return 2;
  }
  if (!hostFileExists(kHostBrowser)) {
    std::fprintf(stderr, "chromium bridge: no host browser at %s\n", kHostBrowser);
    return 2;
  }
  Translated t = translate(in);
  if (!t.problem.empty()) {
    std::fprintf(stderr, "chromium bridge: %s\n", t.problem.c_str());
    return 2;
  }

  auto [work, workErr] = twk::platform::createThrowAwayFolder("twk_chromium_bridge_");
  if (workErr) {
    std::fprintf(stderr, "chromium bridge: %s\n", workErr.text().c_str());
    return 2;
  }
  struct Cleanup {
    fs::path folder;
    ~Cleanup() { twk::platform::removeTreeNoFollow(folder); }
  } cleanup{work};
  const fs::path marker = work / "status";
  const fs::path output = work / "output.txt";
  if (!t.hasProfile) {  // a fresh profile every run, as the printer's own
    const fs::path profile = work / "profile";
    std::error_code ec;
    fs::create_directory(profile, ec);
    t.args.insert(t.args.begin() + 1, "--user-data-dir=" + hostPath(profile).value_or(""));
  }
  const auto hostWork = hostPath(work);
  if (!hostWork) {
    std::fputs("chromium bridge: no host path for its work folder\n", stderr);
    return 2;
  }

  std::vector<std::string> argv;
  // A printer that runs the browser below normal priority has it stay there,
  // as Chrome's processes would inherit it on Windows.
  const DWORD priority = GetPriorityClass(GetCurrentProcess());
  if (priority == BELOW_NORMAL_PRIORITY_CLASS || priority == IDLE_PRIORITY_CLASS) {
    argv = {"/usr/bin/nice", "-n", priority == IDLE_PRIORITY_CLASS ? "19" : "10"};
  }
  argv.insert(argv.end(), {"/bin/sh", "-c", kWrapper, "sh", *hostWork + "/status", *hostWork + "/output.txt",
                           std::to_string(kHostLimitSeconds), *hostWork + "/home", kHostBrowser});
  argv.insert(argv.end(), t.args.begin(), t.args.end());
  std::vector<char*> cargv;
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  if (spawn(cargv.data(), 0) != 0) {
    std::fputs("chromium bridge: the host shell could not be started\n", stderr);
    return 2;
  }

  const std::optional<int> status = waitForMarker(work, marker);
  passOn(output);
  if (!status) {
    std::fprintf(stderr, "chromium bridge: the host browser did not end within %d s\n", kHostLimitSeconds + 10);
    return 1;
  }
  if (*status != 0) return *status;
  if (!t.pdf.empty() && !twk::waitForReportPDF(twk::pathFromUtf8(t.pdf), kPDFWait, 100ms)) {
    std::fputs("chromium bridge: the host browser left no complete PDF\n", stderr);
    return 1;
  }
  return 0;
}

}  // namespace

int main() { return run(twk::platform::commandLineArguments()); }
