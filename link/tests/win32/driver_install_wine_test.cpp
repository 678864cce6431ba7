// The driver preparation end to end under wine: WinHTTP against the package
// server of the tests (https with the test CA, and plain http on loopback),
// the digest, the unpacking and the stand-in installer started with "runas".
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "services/status.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "common/text.h"
#include "link/driver_install.h"
#include "link/driver_settings.h"
#include "platform/child_process.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/host_programs.h"
#include "testsupport/win32/program_process.h"

namespace twk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Root of the source tree as the build defines it; the server script, its certificate and key and
// the test CA are all found below it.
const std::string kSource = TWK_SOURCE_DIR;

// The stand-in's line names its own path first, as the system spells it.
bool namesProgram(const std::string& line, const fs::path& program) {
  // The two paths are compared as files, not as text, so another spelling of the same path still
  // matches. The error_code overload answers false instead of throwing when the line names no
  // existing file.
  std::error_code ec;
  return fs::equivalent(pathFromUtf8(line.substr(0, line.find(" | "))), program, ec);
}

// Keeps the package server running on the host as long as the object lives. Files in the work
// folder carry the signals: the server writes ready.json when it is up, and the destructor writes
// stop. If the start fails, info stays null, which SetUp checks.
class PackageServer {
 public:
  explicit PackageServer(const fs::path& work) : ready_(work / "ready.json"), stop_(work / "stop") {
    const fs::path installer = besideTest(L"twk_standin_installer.exe");
    if (!testing::runOnHost({"/usr/bin/python3", kSource + "/link/tests/data/driver_package_server.py",
                             "--installer", testing::hostPath(installer),
                             "--cert", kSource + "/online/tests/data/upload_server.pem",
                             "--key", kSource + "/online/tests/data/upload_server.key",
                             "--ready-file", testing::hostPath(work) + "/ready.json",
                             "--stop-file", testing::hostPath(work) + "/stop"},
                            false) ||
        !testing::waitForFile(ready_, 30s))
      return;
    // Parsing with exceptions off turns a malformed ready file into a discarded value, which is no
    // object, so SetUp reports it as a failed start.
    info = nlohmann::json::parse(readWholeFile(ready_).value, nullptr, false);
  }
  ~PackageServer() { (void)writeFileAtomic(stop_, "stop"); }
  static fs::path besideTest(const wchar_t* name) { return fs::path(testing::besideTestProgram(name)); }

  std::string https(const std::string& path) const {
    return "https://localhost:" + std::to_string(info["https"].get<int>()) + path;
  }
  // The refused redirect is compared with this exact text, so host and port must be spelled as the
  // server spells them in its redirect.
  std::string http(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(info["http"].get<int>()) + path;
  }
  std::string digest(const std::string& name) const { return info["sha256"][name].get<std::string>(); }

  // Holds the two ports and the digest of each package by name. The const lookups above need their
  // keys to exist, so they may be called only after SetUp has seen an object here.
  nlohmann::json info;

 private:
  fs::path ready_, stop_;
};

class DriverPreparationWine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::canRunHostPrograms()) GTEST_SKIP() << "needs wine's host programs";
    // The test CA goes in before the first download, because WinHTTP has to accept the certificate
    // the local server shows.
    platform::ChildRun trust;
    trust.program = PackageServer::besideTest(L"twk_install_test_ca.exe");
    trust.arguments = {kSource + "/online/tests/data/test_ca.pem"};
    trust.timeLimit = 30s;
    trust.hidden = true;
    auto [ran, err] = platform::runChildProcess(trust);
    ASSERT_FALSE(err) << err.text();
    ASSERT_EQ(ran.exitCode, 0) << ran.output;
    // TMP and TEMP already name this folder, but nothing has created it yet.
    fs::create_directories(dir.path() / "temp");
    server = std::make_unique<PackageServer>(dir.path());
    ASSERT_TRUE(server->info.is_object()) << "the package server did not start";
  }
  // Runs after a skipped or failed SetUp too, and replaces the address and digest prepare() left
  // so that they don't reach a later test.
  void TearDown() override { installDriverPackageSettingsForTests({}); }

  fs::path workFolder() const { return dir.path() / "temp" / "TarnwickDiagnostics" / "MongooseProJLR_x86"; }
  std::vector<fs::path> extractedFolders() const {
    std::vector<fs::path> out;
    std::error_code ec;
    // A missing work folder makes the iterator empty instead of throwing, so a run refused before
    // unpacking counts as zero folders.
    for (const auto& e : fs::directory_iterator(workFolder(), ec)) {
      if (e.is_directory() && utf8FromPath(e.path().filename()).starts_with("extracted_")) out.push_back(e.path());
    }
    return out;
  }
  // A log that was never created gives no lines, which the tests read as no installer started.
  std::vector<std::string> installerRuns() const {
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Drops any status left from before, so what a test takes afterwards was set by this very call.
  Error prepare(const std::string& url, const std::string& digest) {
    DriverPackageSettings s;
    s.url = url;
    s.sha256 = digest;
    installDriverPackageSettingsForTests(s);
    (void)takePendingStatus();
    return installOfficialDriver();
  }

  testing::TempDir dir{"driver_prep"};
  fs::path log = dir.path() / "installer.log";
  testing::ScopedEnvironmentVariable tmp{"TMP", dir.text("temp")};
  testing::ScopedEnvironmentVariable temp{"TEMP", dir.text("temp")};
  testing::ScopedEnvironmentVariable record{"TWK_STANDIN_INSTALLER_LOG", utf8FromPath(log)};
  // Declared last and so destroyed first: the stop file is written while the temporary folder
  // still exists.
  std::unique_ptr<PackageServer> server;
};

TEST_F(DriverPreparationWine, TheVerifiedPackageRunsItsInstallerThroughTheElevationPath) {
  // Over https, through a redirect to https: the installer named best is started and its status taken.
  ASSERT_FALSE(prepare(server->https("/redirect-https"), server->digest("good.zip")));
  const auto folders = extractedFolders();
  ASSERT_EQ(folders.size(), 1u);
  const fs::path installer = folders[0] / "Drivers" / "x86" / "MongoosePro_JLR_Setup.exe";
  EXPECT_EQ(takePendingStatus(), "Uruchamianie instalatora: " + utf8FromPath(installer));
  auto runs = installerRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(namesProgram(runs[0], installer)) << runs[0];
  EXPECT_NE(runs[0].find(" | exit 0"), std::string::npos) << runs[0];
  EXPECT_TRUE(fs::exists(workFolder() / "driver.zip"));
  EXPECT_TRUE(fs::exists(folders[0] / "Drivers" / "readme.txt"));
  // symlink_status looks at the entry itself, so a link whose target is missing would be noticed
  // as well.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folders[0] / "Drivers" / "x86" / "system32")));

  // Plain http is taken from this computer; a failing installer's exit status is the error.
  testing::ScopedEnvironmentVariable fail{"TWK_STANDIN_INSTALLER_EXIT", "3"};
  // The digest is given in upper case here, so the comparison must not depend on letter case.
  EXPECT_EQ(prepare(server->http("/good.zip"), toUpperAscii(server->digest("good.zip"))).text(),
            "instalator sterownika: exit status 3");
  runs = installerRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_NE(runs[1].find(" | exit 3"), std::string::npos) << runs[1];
  // The work folder was made afresh: one unpacked folder, not the first run's.
  ASSERT_EQ(extractedFolders().size(), 1u);
  EXPECT_NE(extractedFolders()[0], folders[0]);
}

TEST_F(DriverPreparationWine, EveryBadPackageAndTheRedirectToHttpAreRefusedAndNothingRuns) {
  struct Case {
    const char* what;
    std::string url;
    std::string digest;
    std::string error;  // beginning
    // True only for the climbing entry: its package matches its digest, so the refusal comes
    // during unpacking and the extracted_ folder already exists.
    bool unpacks;
  };
  // Also given to the cases that must fail before any digest is compared: the oversized body, the
  // redirect to http and the 404.
  const std::string good = server->digest("good.zip");
  const Case cases[] = {
      {"a package with another digest", server->https("/tampered.zip"), good,
       "suma SHA-256 pakietu sterownika nie zgadza się: oczekiwana " + good + ", pobrana " +
           server->digest("tampered.zip"),
       false},
      {"no digest configured", server->https("/good.zip"), "",
       "nie skonfigurowano sumy SHA-256 pakietu sterownika: pakiet nie zostanie pobrany", false},
      {"an entry climbing out", server->https("/slip.zip"), server->digest("slip.zip"),
       "niebezpieczna ścieżka w ZIP: ../../evil_setup.exe", true},
      {"a body past the cap", server->https("/big.zip"), good,
       "pobieranie sterownika: pakiet jest większy niż 1073741824 bajtów", false},
      {"a redirect to http", server->https("/redirect-http"), good,
       "pobieranie sterownika: przekierowanie na adres bez https odrzucone: " + server->http("/good.zip"), false},
      {"not found", server->https("/old.zip"), good, "serwer sterownika zwrócił HTTP 404", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Error err = prepare(c.url, c.digest);
    EXPECT_EQ(err.text().substr(0, c.error.size()), c.error) << err.text();
    EXPECT_TRUE(err);
    // Also shows that nothing is carried over: the climbing entry leaves one folder, and the
    // oversized body right after it must find none.
    EXPECT_EQ(extractedFolders().size(), c.unpacks ? 1u : 0u);
    EXPECT_EQ(takePendingStatus(), "");
    EXPECT_TRUE(installerRuns().empty());
  }
  EXPECT_FALSE(fs::exists(dir.path() / "temp" / "evil_setup.exe"));
  EXPECT_FALSE(fs::exists(workFolder() / "evil_setup.exe"));
  // From an extracted_ folder, ../../ leads past the work folder to its parent, so this is where
  // the entry would have landed; the checks above cover one level to either side.
  EXPECT_FALSE(fs::exists(workFolder().parent_path() / "evil_setup.exe"));
}

}  // namespace
}  // namespace twk
