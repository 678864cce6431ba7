/*
 * Follows a driver package from its URL to the command that installs it: download over https,
 * SHA-256 check, reading and unpacking the ZIP, choice of the installer and how to start it. Each
 * stage is tested alone on its own input. Archives are built in memory, unpacked files go to
 * temporary folders, and a callback takes the place of the HTTP exchange, so no network is needed.
 * Error texts are compared literally, in full or by their beginning.
 */
#include "link/driver_package.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <system_error>

#include "common/hex.h"
#include "common/sha256.h"
#include "common/text.h"
#include "link/driver_download.h"
#include "link/zip_archive.h"
#include "testsupport/temp_dir.h"
#include "testsupport/zip_writer.h"

namespace twk {
namespace {

namespace fs = std::filesystem;
using testing::makeZip;
using testing::ZipItem;

// A view without a copy: the string must outlive every use of the span, so archives are kept in
// named variables.
std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A file that cannot be opened reads as an empty string, so a missing file fails any comparison
// with non-empty content. Binary mode keeps line ends unchanged.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ZipArchive, ReadsStoredAndDeflatedEntriesInOrder) {
  // A long run deflates to very little, and the tail added below shows that inflating goes on to
  // the last byte.
  const std::string big(200000, 'x');
  const std::string zip = makeZip({{"docs/", ""},
                                   {"docs/readme.txt", "hello"},
                                   {"setup.exe", big + "tail", true},
                                   {"empty.bin", "", true},
                                   {"lib.so", "target.so", false, true}});
  auto [entries, err] = readZipDirectory(bytesOf(zip), {});
  ASSERT_FALSE(err) << err.text();
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_TRUE(entries[0].folder);
  EXPECT_EQ(entries[1].name, "docs/readme.txt");
  EXPECT_TRUE(entries[4].link);
  EXPECT_FALSE(entries[2].link);
  EXPECT_EQ(readZipEntry(bytesOf(zip), entries[1]).value, "hello");
  EXPECT_EQ(readZipEntry(bytesOf(zip), entries[2]).value, big + "tail");
  // An error would also leave the value empty, so here the error is checked on its own.
  auto [empty, emptyErr] = readZipEntry(bytesOf(zip), entries[3]);
  EXPECT_FALSE(emptyErr) << emptyErr.text();
  EXPECT_EQ(empty, "");
}

TEST(ZipArchive, RefusesBrokenArchivesAndArchivesPastTheLimits) {
  // Unpacked this is 5 + 5000 = 5005 bytes in two entries, so the limits of 5004 bytes and of 1
  // entry used below are each exceeded by exactly one.
  const std::string good = makeZip({{"a.txt", "alpha"}, {"b.txt", std::string(5000, 'b'), true}});
  std::string badCrc = good;
  // A local header has 30 bytes and the name a.txt 5, so the content starts at offset 35. The
  // entry is stored, not deflated, so the change leaves the structure intact and only the CRC
  // disagrees.
  badCrc[30 + 5] = 'A';  // the first byte of "alpha"
  struct Case {
    const char* what;
    std::string zip;
    ZipLimits limits;
    std::string error;  // beginning
  };
  const Case cases[] = {
      {"not a zip", "plain text, no archive at all", {}, "uszkodzony plik ZIP: brak katalogu archiwum"},
      {"empty file", "", {}, "uszkodzony plik ZIP: brak katalogu archiwum"},
      {"cut short", good.substr(0, good.size() - 30), {}, "uszkodzony plik ZIP"},
      {"content that does not match its CRC", badCrc, {}, "uszkodzony plik ZIP: niezgodna suma CRC-32 pozycji a.txt"},
      {"more entries than allowed", good, {1ull << 30, 1}, "pakiet ZIP ma więcej niż 1 pozycji"},
      {"more bytes than allowed", good, {5004, 100}, "pakiet ZIP rozpakowuje się do więcej niż 5004 bajtów"},
      {"an entry inflating past its declared size",
       makeZip({{"bomb.bin", std::string(100000, 0), true, false, 1000}}), {}, "uszkodzony plik ZIP: nie można rozpakować pozycji bomb.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto [entries, err] = readZipDirectory(bytesOf(c.zip), c.limits);
    for (const ZipEntry& e : entries) {
      // Directory and entry errors share one variable, and stopping here keeps a later good entry
      // from overwriting the first error.
      if (err) break;
      err = readZipEntry(bytesOf(c.zip), e).error;
    }
    EXPECT_EQ(err.text().substr(0, c.error.size()), c.error) << err.text();
  }
}

class DriverPackage : public ::testing::Test {
 protected:
  testing::TempDir dir{"driver_package"};
  // Initialised from dir, so it must stay declared after it.
  fs::path out = dir.path() / "extracted";
  void SetUp() override { fs::create_directories(out); }
};

TEST_F(DriverPackage, UnpacksFoldersAndFilesAndPassesOverLinks) {
  const std::string zip = makeZip({{"Drivers/", ""},
                                   {"Drivers\\x86\\MongoosePro Setup.exe", "MZ installer", true},
                                   {"readme.txt", "read me"},
                                   {"escape", "/etc", false, true}});
  ASSERT_FALSE(extractZip(bytesOf(zip), out, {}));
  EXPECT_EQ(readFile(out / "Drivers" / "x86" / "MongoosePro Setup.exe"), "MZ installer");
  EXPECT_EQ(readFile(out / "readme.txt"), "read me");
  std::error_code ec;
  // symlink_status looks at the link itself. Following it would report on /etc instead and could
  // hide a link that had been created.
  EXPECT_FALSE(fs::exists(fs::symlink_status(out / "escape", ec)));
}

TEST_F(DriverPackage, AnUnsafeNameStopsTheUnpackingAndNothingAfterItIsWritten) {
  // Climbing out with either slash, climbing further than the path went down, an absolute path, a
  // drive letter, and a colon that names an alternate stream on NTFS.
  for (const std::string name : {"../evil.exe", "..\\evil.exe", "a/../../evil.exe", "/abs.exe", "C:\\x.exe", "x.exe:ads"}) {
    SCOPED_TRACE(name);
    // The destination lies one level inside a fresh folder, so a name that climbs one step would
    // land where evil.exe is looked for. A fresh folder also means before.txt was written in this
    // round; what was unpacked before the error stays.
    testing::TempDir here("zip_slip");
    const fs::path dest = here.path() / "out";
    fs::create_directories(dest);
    const std::string zip = makeZip({{"before.txt", "first"}, {name, "bad"}, {"after.txt", "last"}});
    EXPECT_EQ(extractZip(bytesOf(zip), dest, {}).text(), "niebezpieczna ścieżka w ZIP: " + name);
    EXPECT_TRUE(fs::exists(dest / "before.txt"));
    EXPECT_FALSE(fs::exists(dest / "after.txt"));
    EXPECT_FALSE(fs::exists(here.path() / "evil.exe"));
    EXPECT_FALSE(fs::exists(here.path() / "abs.exe"));
  }
}

TEST_F(DriverPackage, ASecondEntryOfTheSameNameNeverOverwritesTheFirst) {
  const std::string zip = makeZip({{"setup.exe", "first"}, {"setup.exe", "second"}});
  // A duplicate is an error, not a silent skip.
  EXPECT_TRUE(extractZip(bytesOf(zip), out, {}));
  EXPECT_EQ(readFile(out / "setup.exe"), "first");
}

// Words add up wherever they stand and in any case: setup gives 100, install 90, and mongoose with
// j2534 together 130, so all four make 320. A score of 0 does not rule a file out; a lone
// DRIVER.MSI is still chosen below.
TEST(DriverInstaller, ScoresCountEachWordOfTheFileName) {
  const std::map<std::string, int> cases = {
      {"Setup.exe", 100},         {"INSTALL.EXE", 90},        {"MongoosePro_J2534_Setup.exe", 230},
      {"installer.msi", 90},      {"driver.exe", 0},          {"setup_install_mongoose_j2534.exe", 320},
  };
  for (const auto& [name, score] : cases) EXPECT_EQ(installerScore(name), score) << name;
}

TEST(DriverInstaller, TheHighestScoreThenTheLargestFileWins) {
  struct File {
    std::string path;
    size_t size;
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    std::string winner;  // empty: none found
  };
  const Case cases[] = {
      {"the most words", {{"a/setup.exe", 10}, {"install.exe", 10}, {"b/Setup_Mongoose_J2534.exe", 1}}, "b/Setup_Mongoose_J2534.exe"},
      {"equal scores: the larger", {{"x/setup.exe", 10}, {"y/setup.msi", 20}}, "y/setup.msi"},
      {"only the file name counts", {{"setup/driver.exe", 50}, {"tools/install.exe", 1}}, "tools/install.exe"},
      {"capital extensions count", {{"DRIVER.MSI", 5}}, "DRIVER.MSI"},
      {"libraries and texts only", {{"lib/j2534.dll", 5}, {"setup.txt", 5}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir("installer_choice");
    for (const File& f : c.files) {
      fs::create_directories((dir.path() / f.path).parent_path());
      // The temporary stream closes at the end of the statement, so the full size is on disk
      // before the search compares sizes.
      std::ofstream(dir.path() / f.path, std::ios::binary) << std::string(f.size, 'z');
    }
    auto [path, err] = findDriverInstaller(dir.path());
    if (c.winner.empty()) {
      EXPECT_EQ(err.text(), "w pobranym pakiecie nie znaleziono instalatora EXE/MSI");
    } else {
      EXPECT_FALSE(err) << err.text();
      EXPECT_EQ(path, dir.path() / c.winner);
    }
  }
}

// An MSI is not a program, so msiexec is started from the given system folder with the quoted path
// as its argument. heldFile names the package in both cases: for an MSI it differs from the
// program, for an EXE it is the same file.
TEST(DriverInstaller, AnMsiRunsThroughMsiexecFromTheSystemFolder) {
  const fs::path system = "C:/Windows/System32";
  const auto msi = installerRun("C:/Temp/O'Brien/Driver.MSI", system);
  EXPECT_EQ(msi.program, system / "msiexec.exe");
  EXPECT_EQ(msi.parameters, "/i \"C:/Temp/O'Brien/Driver.MSI\"");
  EXPECT_EQ(msi.heldFile, fs::path("C:/Temp/O'Brien/Driver.MSI"));
  const auto exe = installerRun("C:/Temp/O'Brien/setup.exe", system);
  EXPECT_EQ(exe.program, fs::path("C:/Temp/O'Brien/setup.exe"));
  EXPECT_EQ(exe.parameters, "");
  EXPECT_EQ(exe.heldFile, exe.program);
}

TEST(DriverDigest, OnlyTheConfiguredDigestPasses) {
  const std::string package = "PK package bytes";
  // The '\0' separator leaves out the spaces that hexBytes otherwise puts between bytes.
  const std::string actual = toLowerAscii(hexBytes(sha256(package), '\0'));
  std::string oneOff = actual;
  oneOff[10] = oneOff[10] == '0' ? '1' : '0';
  EXPECT_FALSE(checkPackageDigest(bytesOf(package), actual));
  EXPECT_FALSE(checkPackageDigest(bytesOf(package), toUpperAscii(actual)));
  EXPECT_EQ(checkPackageDigest(bytesOf(package), oneOff).text(),
            "suma SHA-256 pakietu sterownika nie zgadza się: oczekiwana " + oneOff + ", pobrana " + actual);
  // An empty expected digest fails like a wrong one; it does not switch the check off.
  EXPECT_EQ(checkPackageDigest(bytesOf(package), "").text(),
            "suma SHA-256 pakietu sterownika nie zgadza się: oczekiwana \"\", pobrana " + actual);
  // 63 digits, then 64 characters of which the first is not hexadecimal: a partial match is not
  // enough.
  EXPECT_TRUE(checkPackageDigest(bytesOf(package), actual.substr(1)));
  EXPECT_TRUE(checkPackageDigest(bytesOf(package), "g" + actual.substr(1)));
  // Without a well-formed digest nothing is downloaded at all.
  EXPECT_FALSE(checkConfiguredDigest(" " + toUpperAscii(actual) + " "));
  EXPECT_EQ(checkConfiguredDigest("").text(), "nie skonfigurowano sumy SHA-256 pakietu sterownika: pakiet nie zostanie pobrany");
  EXPECT_EQ(checkConfiguredDigest("abc").text(), "nieprawidłowa oczekiwana suma SHA-256 pakietu sterownika: \"abc\"");
}

TEST(DriverDownload, LoopbackHosts) {
  for (const char* h : {"localhost", "LocalHost", "127.0.0.1", "127.1.2.3", "[::1]"}) EXPECT_TRUE(isLoopbackHost(h)) << h;
  // The whole host has to match: a loopback address followed by more labels, three numbers only,
  // or a part above 255 does not count.
  for (const char* h : {"127.0.0.1.evil.test", "127.0.0", "128.0.0.1", "127.0.0.256", "localhost.test", "10.0.0.1"})
    EXPECT_FALSE(isLoopbackHost(h)) << h;
}

TEST(DriverDownload, HttpsOnlyAlsoAfterRedirects) {
  using Reply = platform::HttpGetReply;
  struct Case {
    const char* what;
    std::string url;
    std::map<std::string, Reply> server;  // by "https://host:port/target"
    std::string error;                    // beginning; empty: the body "PK"
    int fetches;
  };
  // The fields are status, redirect target, whether the body passed the limit, and the body.
  const Reply ok{200, "", false, "PK"};
  const Case cases[] = {
      {"https", "https://pkg.test/d.zip", {{"https://pkg.test/d.zip", ok}}, "", 1},
      {"redirect to https elsewhere", "https://pkg.test/d.zip",
       {{"https://pkg.test/d.zip", {302, "https://cdn.test:8443/x.zip?s=1"}}, {"https://cdn.test:8443/x.zip?s=1", ok}}, "", 2},
      {"redirect to a path", "https://pkg.test/d.zip",
       {{"https://pkg.test/d.zip", {301, "/v2/d.zip"}}, {"https://pkg.test/v2/d.zip", ok}}, "", 2},
      {"plain http to this computer", "http://127.0.0.1:8080/d.zip", {{"http://127.0.0.1:8080/d.zip", ok}}, "", 1},
      {"plain http elsewhere", "http://pkg.test/d.zip", {}, "adres pakietu sterownika musi używać https: http://pkg.test/d.zip", 0},
      {"no scheme", "pkg.test/d.zip", {}, "nieprawidłowy adres pakietu sterownika", 0},
      {"user information", "https://user:pw@pkg.test/d.zip", {}, "nieprawidłowy adres pakietu sterownika (dane logowania", 0},
      {"redirect from https to http on this computer", "https://localhost:4443/d.zip",
       {{"https://localhost:4443/d.zip", {302, "http://localhost:8080/d.zip"}}},
       "pobieranie sterownika: przekierowanie na adres bez https odrzucone: http://localhost:8080/d.zip", 1},
      {"redirect from http here to http elsewhere", "http://127.0.0.1:8080/d.zip",
       {{"http://127.0.0.1:8080/d.zip", {307, "http://pkg.test/d.zip"}}},
       "pobieranie sterownika: przekierowanie na adres bez https odrzucone: http://pkg.test/d.zip", 1},
      {"endless redirects", "https://pkg.test/d.zip", {{"https://pkg.test/d.zip", {302, "https://pkg.test/d.zip"}}},
       "pobieranie sterownika: zatrzymano po 10 przekierowaniach", 11},
      {"not found", "https://pkg.test/d.zip", {{"https://pkg.test/d.zip", {404}}}, "serwer sterownika zwrócił HTTP 404", 1},
      {"too large", "https://pkg.test/d.zip", {{"https://pkg.test/d.zip", {200, "", true}}},
       "pobieranie sterownika: pakiet jest większy niż 1073741824 bajtów", 1},
      {"exchange fails", "https://down.test/d.zip", {}, "pobieranie sterownika: connection refused", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int fetches = 0;
    // Rebuilds the address from the parts of the request and looks it up in the case's table. Port
    // 0 means the URL named none and is left out of the key. An unlisted address acts as a failed
    // connection, so an unexpected fetch shows up as an error.
    auto fetch = [&](const platform::HttpGet& get) -> Result<Reply> {
      ++fetches;
      EXPECT_EQ(get.bodyLimit, 1ull << 30);
      EXPECT_GT(get.limit.count(), 0);
      const std::string key = (get.https ? "https://" : "http://") + get.host +
                              (get.port ? ":" + std::to_string(get.port) : "") + get.target;
      const auto it = c.server.find(key);
      if (it == c.server.end()) return {{}, Error("connection refused")};
      return {it->second, {}};
    };
    auto [body, err] = downloadDriverPackage(c.url, {}, fetch);
    EXPECT_EQ(err.text().substr(0, c.error.size()), c.error) << err.text();
    if (c.error.empty()) {
      EXPECT_EQ(body, "PK");
    } else {
      EXPECT_TRUE(err);
    }
    // Shows where a refusal happens. A bad starting address costs 0 fetches; a redirect to http
    // costs 1, because the target is refused before it is fetched, even on this computer, where a
    // starting address may use http. Endless redirects cost the first fetch plus 10 followed
    // redirects, 11 in all.
    EXPECT_EQ(fetches, c.fetches);
  }
}

}  // namespace
}  // namespace twk
