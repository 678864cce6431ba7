/*
 * Checks how the program settles its document folders and how it fills its own folder with the
 * built-in files. One fixture points the home variables at a temporary folder and calls
 * prepareProgramFolders, which works the paths out afresh on each call; another swaps the global
 * appDir, runs writeMissingBuiltinFiles there and reads the files back. The folder globals are set
 * once per process by initFolders, so their test uses the test program's own home instead of a
 * fixture. The Documents lookup and appDir are process-wide too, and a test that changes them puts
 * them back.
 */
#include "services/folders.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <thread>

#include "services/builtin_files.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "link/signal_map.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "testsupport/environment.h"
#include "testsupport/program_home.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

// Copies the bytes rather than casting the pointer, so any offset will do, aligned or not. The
// result is right on a little-endian machine: 36 8F 16 00 reads as 1478454. There is no bounds
// check, so callers test the size first.
uint32_t le32(std::string_view b, std::size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t le16(std::string_view b, std::size_t at) {
  uint16_t v = 0;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// PNG stores its numbers high byte first: 00 00 01 00 gives 256. Each char goes through unsigned
// char, as a signed one of 0x80 or more would be sign-extended and spoil the higher bytes.
uint32_t be32(std::string_view b, std::size_t at) {
  const auto u = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[at + i])); };
  return (u(0) << 24) | (u(1) << 16) | (u(2) << 8) | u(3);
}

// The home folder is the temporary one, and the system has no Documents folder
// to name. The folders are worked out as initFolders does it the first time.
class TemporaryHome : public ::testing::Test {
 protected:
  // The install call returns the lookup it replaces, kept for TearDown. An empty path from the
  // lookup means no Documents folder, which sends the search on to the home variables.
  void SetUp() override { savedLookup_ = platform::installDocumentsFolderLookup([] { return fs::path(); }); }
  void TearDown() override { platform::installDocumentsFolderLookup(savedLookup_); }
  // Declared before the two variables because both take its path when they are built.
  testing::TempDir home_{"home"};
  testing::ScopedEnvironmentVariable homeVariable_{"HOME", home_.text()};
  testing::ScopedEnvironmentVariable profileVariable_{"USERPROFILE", home_.text()};
  platform::FolderLookup savedLookup_ = nullptr;
};

TEST_F(TemporaryHome, MakesTheThreeDocumentFoldersAndFindsTheProgramFolder) {
  const ProgramFolders folders = prepareProgramFolders();
  const fs::path product = home_.path() / "Documents" / "Tarnwick Diagnostics";
  EXPECT_EQ(pathFromUtf8(folders.sessions), product / "Sessions");
  EXPECT_EQ(pathFromUtf8(folders.snapshots), product / "Snapshots");
  EXPECT_EQ(pathFromUtf8(folders.batteryReports), product / "Battery Reports");
  for (const std::string& d : {folders.sessions, folders.snapshots, folders.batteryReports}) {
    EXPECT_TRUE(fs::is_directory(pathFromUtf8(d))) << d;
  }
  // The program's folder comes from the executable's place and does not depend on the home.
  EXPECT_EQ(pathFromUtf8(folders.app), platform::executablePath().parent_path());
}

TEST_F(TemporaryHome, TheSystemsDocumentsFolderComesFirst) {
  // Static because the lookup is installed as a lambda without captures, which can reach a static
  // but not a local. TearDown still restores the right lookup, since savedLookup_ was filled
  // before this second install.
  static testing::TempDir documents("documents");
  platform::installDocumentsFolderLookup([] { return documents.path(); });
  EXPECT_EQ(pathFromUtf8(prepareProgramFolders().sessions), documents.path() / "Tarnwick Diagnostics" / "Sessions");
  // The home is not merely passed over: nothing may be created in it.
  EXPECT_FALSE(fs::exists(home_.path() / "Documents"));
}

TEST_F(TemporaryHome, WithoutAHomeTheFoldersGoUnderTheCurrentFolder) {
  // Variables that are set but empty count as no home at all.
  testing::ScopedEnvironmentVariable noHome("HOME", "");
  testing::ScopedEnvironmentVariable noProfile("USERPROFILE", "");
  testing::TempDir cwd("cwd");
  const fs::path before = fs::current_path();
  fs::current_path(cwd.path());
  const ProgramFolders folders = prepareProgramFolders();
  // The current folder belongs to the whole process, so it is put back before the checks. The
  // returned paths are relative to the temporary one, which is why the folder is looked for below
  // through cwd.
  fs::current_path(before);
  EXPECT_EQ(pathFromUtf8(folders.sessions), fs::path(".") / "Documents" / "Tarnwick Diagnostics" / "Sessions");
  EXPECT_TRUE(fs::is_directory(cwd.path() / "Documents" / "Tarnwick Diagnostics" / "Battery Reports"));
}

// The first call of the process sets the folders (here in the test program's
// own home); tasks that ask meanwhile see them fully set, and no later call
// changes them, whatever the home has become.
TEST(FolderGlobals, AreSetOnceWhateverThreadAsks) {
  std::array<std::string, 8> seen;
  std::array<std::thread, 8> threads;
  for (std::size_t i = 0; i < threads.size(); ++i) {
    // Each thread writes only its own slot, so seen needs no lock, and the joins come before it is
    // read. The index is captured by value because the loop goes on changing it. A thread that
    // returned from initFolders too early would record empty or partial paths and differ from the
    // others.
    threads[i] = std::thread([&seen, i] {
      initFolders();
      seen[i] = appDir + "|" + sessionsDir + "|" + snapshotsDir + "|" + batteryReportsDir;
    });
  }
  for (auto& t : threads) t.join();
  const fs::path product = testing::programHome() / "Documents" / "Tarnwick Diagnostics";
  EXPECT_EQ(pathFromUtf8(sessionsDir), product / "Sessions");
  EXPECT_EQ(pathFromUtf8(snapshotsDir), product / "Snapshots");
  EXPECT_EQ(pathFromUtf8(batteryReportsDir), product / "Battery Reports");
  EXPECT_EQ(pathFromUtf8(appDir), platform::executablePath().parent_path());
  for (const std::string& s : seen) EXPECT_EQ(s, seen[0]);

  // Both sources of a folder now point elsewhere, so a second working out would show up in the
  // globals or as a new folder in otherDocuments.
  testing::TempDir elsewhere("elsewhere");
  testing::ScopedEnvironmentVariable home("HOME", elsewhere.text());
  testing::ScopedEnvironmentVariable profile("USERPROFILE", elsewhere.text());
  static testing::TempDir otherDocuments("otherdocuments");
  const platform::FolderLookup saved = platform::installDocumentsFolderLookup([] { return otherDocuments.path(); });
  initFolders();
  // No fixture does it for this test, so the lookup is put back by hand.
  platform::installDocumentsFolderLookup(saved);
  EXPECT_EQ(appDir + "|" + sessionsDir + "|" + snapshotsDir + "|" + batteryReportsDir, seen[0]);
  EXPECT_FALSE(fs::exists(otherDocuments.path() / "Tarnwick Diagnostics"));
}

class ProgramFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = appDir;
    // writeMissingBuiltinFiles takes no argument and writes to appDir, so redirecting the global
    // keeps it out of the real program folder.
    appDir = dir_.text();
  }
  void TearDown() override { appDir = saved_; }
  fs::path at(std::string_view name) const { return dir_.path() / name; }
  std::string read(std::string_view name) const { return readWholeFile(at(name)).value; }
  testing::TempDir dir_{"appdir"};
  std::string saved_;
};

TEST_F(ProgramFolder, AFirstStartWritesTheFourBuiltInFiles) {
  writeMissingBuiltinFiles();
  EXPECT_EQ(fs::file_size(at("battery_pack_model3.bmp")), 1478454u);
  EXPECT_EQ(fs::file_size(at("battery_pack_sx.bmp")), 1478454u);
  EXPECT_EQ(fs::file_size(at("Tarnwick_Network.ico")), 78307u);
  EXPECT_EQ(read("signal_map.json"), std::string(signalMapSampleText()));
  auto [definitions, err] = parseSignalMap(read("signal_map.json"));
  ASSERT_FALSE(err) << err.text();
  // An ASSERT, as the next line reads both entries.
  ASSERT_EQ(definitions.size(), 2u);
  EXPECT_FALSE(definitions[0].Enabled || definitions[1].Enabled);
}

TEST_F(ProgramFolder, ThePackPicturesAre880By560TrueColourBitmaps) {
  writeMissingBuiltinFiles();
  for (const char* name : {"battery_pack_model3.bmp", "battery_pack_sx.bmp"}) {
    const std::string b = read(name);
    // 880 x 560 pixels of 3 bytes make 1478400, and the 54 header bytes bring it to 1478454. A row
    // is 2640 bytes, already a multiple of 4, so no padding is added. The size is asserted before
    // the fields are read.
    ASSERT_EQ(b.size(), 1478454u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(le32(b, 2), 1478454u);
    EXPECT_EQ(le32(b, 10), 54u);   // pixels from byte 54
    EXPECT_EQ(le32(b, 14), 40u);   // the 40-byte information header
    EXPECT_EQ(le32(b, 18), 880u);
    EXPECT_EQ(le32(b, 22), 560u);  // positive: rows bottom-up
    EXPECT_EQ(le16(b, 28), 24u);
    EXPECT_EQ(le32(b, 30), 0u);    // uncompressed
  }
  EXPECT_NE(read("battery_pack_model3.bmp"), read("battery_pack_sx.bmp"));
}

TEST_F(ProgramFolder, TheIconHoldsSevenPngImages) {
  writeMissingBuiltinFiles();
  const std::string b = read("Tarnwick_Network.ico");
  // The 6-byte header and seven directory entries of 16 bytes, 118 in all, must be there before
  // they are read.
  ASSERT_GE(b.size(), 6u + 7 * 16);
  EXPECT_EQ(le16(b, 0), 0u);
  EXPECT_EQ(le16(b, 2), 1u);
  ASSERT_EQ(le16(b, 4), 7u);
  const unsigned sizes[] = {16, 24, 32, 48, 64, 128, 256};
  for (std::size_t i = 0; i < 7; ++i) {
    const std::size_t entry = 6 + 16 * i;
    // The width has one byte in the directory, so 256 is stored as 0; the smaller sizes are
    // unchanged by the remainder.
    EXPECT_EQ(static_cast<unsigned char>(b[entry]), sizes[i] % 256);
    EXPECT_EQ(le16(b, entry + 6), 32u);
    const uint32_t length = le32(b, entry + 8), offset = le32(b, entry + 12);
    // Keeps the reads of the image inside the file.
    ASSERT_LE(offset + length, b.size());
    EXPECT_EQ(b.substr(offset, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // The width follows the 8-byte signature and the chunk's 4-byte length and 4-byte type, hence
    // 16. Here 256 is written in full.
    EXPECT_EQ(be32(b, offset + 16), sizes[i]);  // IHDR width
  }
}

TEST_F(ProgramFolder, ASecondStartKeepsEditedFilesAndRestoresDeletedOnes) {
  writeMissingBuiltinFiles();
  // A false result means the write succeeded. The text is not valid JSON on purpose: a file is
  // kept because it exists, whatever it holds.
  ASSERT_FALSE(writeFileAtomic(at("signal_map.json"), "not json at all {"));
  ASSERT_FALSE(writeFileAtomic(at("Tarnwick_Network.ico"), "my own icon"));
  fs::remove(at("battery_pack_sx.bmp"));
  writeMissingBuiltinFiles();
  EXPECT_EQ(read("signal_map.json"), "not json at all {");
  EXPECT_EQ(read("Tarnwick_Network.ico"), "my own icon");
  EXPECT_EQ(fs::file_size(at("battery_pack_sx.bmp")), 1478454u);
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().string().find(".new"), std::string::npos) << entry.path();  // no temporaries left
  }
}

TEST_F(ProgramFolder, AFolderInTheWayIsNeitherReplacedNorReported) {
  fs::create_directory(at("battery_pack_model3.bmp"));
  writeMissingBuiltinFiles();
  EXPECT_TRUE(fs::is_directory(at("battery_pack_model3.bmp")));
  // One name that cannot be written must not keep the others from being written.
  EXPECT_EQ(fs::file_size(at("battery_pack_sx.bmp")), 1478454u);
}

TEST(CreateNewFile, NeverReplacesAnExistingFile) {
  testing::TempDir dir("newfile");
  const fs::path p = dir.path() / "x.txt";
  // The result is an error, so false is success: the first call creates the file, the second is
  // refused and leaves its text alone. The count of 1 shows that the refused call left no
  // temporary file behind.
  EXPECT_FALSE(platform::createNewFile(p, "first", static_cast<fs::perms>(0644)));
  EXPECT_TRUE(platform::createNewFile(p, "second", static_cast<fs::perms>(0644)));
  EXPECT_EQ(readWholeFile(p).value, "first");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace twk
