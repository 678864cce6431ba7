// A stand-in for a Chromium-family browser in tests of the report printer. It
// checks the arguments it was given as the printer must pass them, then
// behaves as TWK_STANDIN_MODE says:
//   print       writes a small PDF to the --print-to-pdf path and exits 0
//   reject-new  fails on --headless=new, prints with --headless
//   silent      exits 0 and writes nothing
//   fail        exits 3 after writing to standard error
//   hang        never ends by itself
//   chatty      writes 3 MiB to standard output, then exits 0 without a PDF
// Every run leaves a file in its profile folder, so a test sees that the
// printer removed the folder. With TWK_STANDIN_KEEP_HTML naming a folder, the
// page it was given is copied there first (the program deletes it once printed).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/path_text.h"
#include "common/text.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

int refuse(const std::string& why) {
  std::fprintf(stderr, "stand-in browser: %s\n", why.c_str());
  return 2;
}

std::string valueOf(const std::vector<std::string>& args, std::string_view prefix) {
  for (const auto& a : args) {
    if (a.rfind(prefix, 0) == 0) return a.substr(prefix.size());
  }
  return {};
}

bool has(const std::vector<std::string>& args, std::string_view arg) {
  for (const auto& a : args) {
    if (a == arg) return true;
  }
  return false;
}

// file:///C:/a%20b/x.html -> C:/a b/x.html; file:///tmp/x.html -> /tmp/x.html
std::string pathOfFileURL(const std::string& url) {
  std::string p = url.substr(std::string("file://").size());
  std::string out;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '%' && i + 2 < p.size()) {
      out += static_cast<char>(std::stoi(p.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += p[i];
    }
  }
#ifdef _WIN32
  if (out.size() > 2 && out[0] == '/' && out[2] == ':') out.erase(0, 1);
#endif
  return out;
}

int run(const std::vector<std::string>& args) {
  const std::string modeEnv = twk::platform::environmentVariable("TWK_STANDIN_MODE").value_or("print");
  if (args.empty()) return refuse("no arguments");
  if (has(args, "--allow-file-access-from-files")) return refuse("file access switch passed");
  const bool headlessNew = has(args, "--headless=new");
  if (!headlessNew && !has(args, "--headless")) return refuse("not headless");
  const std::string profile = valueOf(args, "--user-data-dir=");
  if (profile.empty() || !fs::is_directory(twk::pathFromUtf8(profile))) return refuse("no profile folder");
  const std::string pdf = valueOf(args, "--print-to-pdf=");
  if (pdf.empty()) return refuse("no PDF path");
  const std::string url = args.back();
  if (!twk::startsWith(url, "file:///")) return refuse("last argument is not a file URL: " + url);
  if (!fs::is_regular_file(twk::pathFromUtf8(pathOfFileURL(url)))) return refuse("no HTML file at " + url);

  const std::string keep = twk::platform::environmentVariable("TWK_STANDIN_KEEP_HTML").value_or("");
  if (!keep.empty()) {
    const fs::path page = twk::pathFromUtf8(pathOfFileURL(url));
    std::error_code ec;
    fs::copy_file(page, twk::pathFromUtf8(keep) / page.filename(), fs::copy_options::overwrite_existing, ec);
    if (ec) return refuse("cannot keep the page: " + ec.message());
  }
  std::ofstream(twk::pathFromUtf8(profile) / "Local State") << "{}";
  std::printf("stand-in browser %s\n", modeEnv.c_str());
  std::fflush(stdout);

  if (modeEnv == "hang") {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  if (modeEnv == "fail") {
    std::fprintf(stderr, "stand-in browser crashed\n");
    return 3;
  }
  if (modeEnv == "silent") return 0;
  if (modeEnv == "chatty") {
    const std::string line(1023, 'o');
    for (int i = 0; i < 3 * 1024; ++i) std::printf("%s\n", line.c_str());
    return 0;
  }
  if (modeEnv == "reject-new" && headlessNew) {
    std::fprintf(stderr, "unknown switch --headless=new\n");
    return 1;
  }
  std::ofstream out(twk::pathFromUtf8(pdf), std::ios::binary);
  out << "%PDF-1.4\n";
  out << std::string(2000, 'x') << "\n%%EOF\n";
  return out ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  return run(twk::platform::commandLineArguments());
#else
  return run(std::vector<std::string>(argv + 1, argv + argc));
#endif
}
