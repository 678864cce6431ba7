/*
 * Checks a package held in memory against the configured SHA-256, unpacks it and settles what to
 * run. checkConfiguredDigest looks at the setting alone and so can come before the download;
 * checkPackageDigest needs the bytes. extractZip judges each name both as text and as a resolved
 * path before it writes, findDriverInstaller ranks the files then on disk, and installerRun turns
 * the chosen one into a program and its parameters.
 */
#include "link/driver_package.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "common/errorf.h"
#include "common/hex.h"
#include "common/path_text.h"
#include "common/sha256.h"
#include "common/text.h"
#include "common/utf.h"
#include "link/zip_entry_name.h"
#include "platform/files.h"

namespace twk {
namespace fs = std::filesystem;

namespace {

bool isHexDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// Names are UTF-8 here; anything else would turn into another name on disk.
bool utf8Valid(std::string_view s) { return utf16ToUtf8(utf8ToUtf16(s)) == s; }

// Only the permission bits that make sense for an unpacked file: never
// writable by others, never set-id.
fs::perms fileMode(const ZipEntry& e) {
  // The owner can read and write in every case: 0444 becomes 0644, 0777 becomes 0755 and 04755
  // becomes 0755. An entry without a mode gets 0644.
  const uint32_t mode = e.unixMode ? (e.unixMode & 0755) | 0600 : 0644;
  return static_cast<fs::perms>(mode);
}

}  // namespace

Error checkConfiguredDigest(std::string_view expected) {
  const std::string_view want = trimSpace(expected);
  if (want.empty()) return Error("nie skonfigurowano sumy SHA-256 pakietu sterownika: pakiet nie zostanie pobrany");
  if (want.size() != 64 || !isHexDigits(want))
    return errorf("nieprawidłowa oczekiwana suma SHA-256 pakietu sterownika: \"{}\"", want);
  return {};
}

Error checkPackageDigest(std::span<const uint8_t> package, std::string_view expected) {
  const std::string actual = toLowerAscii(hexBytes(sha256(package), '\0'));
  const std::string want = toLowerAscii(trimSpace(expected));
  // The form is tested again here, so the result does not depend on checkConfiguredDigest having
  // been called. The quotes in this message make an empty setting visible.
  if (want.empty() || want.size() != 64 || !isHexDigits(want)) {
    return errorf("suma SHA-256 pakietu sterownika nie zgadza się: oczekiwana \"{}\", pobrana {}", want, actual);
  }
  if (want != actual) {
    return errorf("suma SHA-256 pakietu sterownika nie zgadza się: oczekiwana {}, pobrana {}", want, actual);
  }
  return {};
}

Error extractZip(std::span<const uint8_t> archive, const fs::path& destination, const ZipLimits& limits) {
  auto [entries, listErr] = readZipDirectory(archive, limits);
  if (listErr) return listErr;
  const fs::path root = destination.lexically_normal();
  // Joining "" adds a trailing separator. Without it, a destination "out" would also accept paths
  // in a neighbour named "out2".
  const std::string prefix = utf8FromPath(root / "");
  for (const ZipEntry& e : entries) {
    // Backslashes count as separators on every platform, so "a\b" is the file b in folder a.
    std::string folded = e.name;
    std::replace(folded.begin(), folded.end(), '\\', '/');
    if (!zipEntryNameIsSafe(e.name) || !utf8Valid(folded)) return errorf("niebezpieczna ścieżka w ZIP: {}", e.name);
    // ".." is resolved on the text alone, without looking at the disk, so the prefix test below
    // sees where the path really leads.
    const fs::path target = (root / pathFromUtf8(folded)).lexically_normal();
    if (!utf8FromPath(target / "").starts_with(prefix)) return errorf("niebezpieczna ścieżka w ZIP: {}", e.name);
    // Skipped after the name checks, so a link with a bad name still stops the unpacking. As no
    // link is created, later entries cannot be written through one.
    if (e.link) continue;
    std::error_code ec;
    if (e.folder) {
      fs::create_directories(target, ec);
      if (ec) return errorf("nie można utworzyć folderu {}: {}", utf8FromPath(target), ec.message());
      continue;
    }
    // An archive need not list its folders, so the parent is made for each file; one that exists
    // already is no error.
    fs::create_directories(target.parent_path(), ec);
    if (ec) return errorf("nie można utworzyć folderu {}: {}", utf8FromPath(target.parent_path()), ec.message());
    auto [content, readErr] = readZipEntry(archive, e);
    if (readErr) return readErr;
    if (Error err = platform::createNewFile(target, content, fileMode(e))) return err;
  }
  return {};
}

// Matches add up: "mongoose_setup.exe" scores 170. A score of 0 does not exclude a file, it only
// ranks it behind the others.
int installerScore(std::string_view fileName) {
  const std::string name = toLowerAscii(fileName);
  int score = 0;
  if (contains(name, "setup")) score += 100;
  if (contains(name, "install")) score += 90;
  if (contains(name, "mongoose")) score += 70;
  if (contains(name, "j2534")) score += 60;
  return score;
}

Result<fs::path> findDriverInstaller(const fs::path& folder) {
  std::vector<InstallerCandidate> candidates;
  std::error_code ec;
  // An error during the walk ends it without being reported, and the choice is made from the
  // candidates met so far. If the folder cannot be opened at all, the result is the "not found"
  // error.
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::error_code typeErr;
    // is_regular_file follows links, so a link to a file would pass without the second test.
    if (!it->is_regular_file(typeErr) || it->is_symlink(typeErr)) continue;
    const std::string extension = toLowerAscii(utf8FromPath(it->path().extension()));
    if (extension != ".exe" && extension != ".msi") continue;
    std::error_code sizeErr;
    const auto size = it->file_size(sizeErr);
    candidates.push_back({it->path(), installerScore(utf8FromPath(it->path().filename())),
                          sizeErr ? 0 : static_cast<int64_t>(size)});
  }
  if (candidates.empty()) return {{}, Error("w pobranym pakiecie nie znaleziono instalatora EXE/MSI")};
  // The score decides before the size: 170 with 1 MB beats 70 with 50 MB. An unreadable size
  // counts as 0, and full ties stay in the order of the walk.
  std::stable_sort(candidates.begin(), candidates.end(), [](const InstallerCandidate& a, const InstallerCandidate& b) {
    return a.score != b.score ? a.score > b.score : a.size > b.size;
  });
  return {candidates.front().path, {}};
}

platform::ElevatedRun installerRun(const fs::path& installer, const fs::path& systemFolder) {
  platform::ElevatedRun run;
  // The package itself is the held file in both cases, also when the program started is msiexec.
  run.heldFile = installer;
  if (toLowerAscii(utf8FromPath(installer.extension())) == ".msi") {
    // A Windows path holds no '"', so quoting it is enough.
    run.program = systemFolder / "msiexec.exe";
    run.parameters = "/i \"" + utf8FromPath(installer) + "\"";
  } else {
    run.program = installer;
  }
  return run;
}

}  // namespace twk
