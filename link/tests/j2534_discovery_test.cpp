/*
 * Tests how J2534 driver libraries are found, identified and ranked, with a fake registry, stub PE
 * files and temporary folders in place of the real system. Discovery combines registry entries
 * with a scan of the program folders, lists a library reached by several paths once, and reads the
 * machine type from the file to tell whether this program can load it. Compatible libraries come
 * first, then the better score, then the name. The environment variables are shared by the whole
 * process, so the fixture unsets the program folders around each test.
 */
#include "link/j2534_discovery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "testsupport/environment.h"
#include "testsupport/fake_registry.h"
#include "testsupport/pe_stub.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {
namespace fs = std::filesystem;

using testing::ScopedFakeRegistry;

// kDefault asks for neither the 32-bit nor the 64-bit view.
constexpr uint32_t k32 = platform::kRegistryView32, k64 = platform::kRegistryView64, kDefault = 0;
const std::string kRoot = "SOFTWARE\\PassThruSupport.04.04";

void writePE(const fs::path& p, uint16_t machine) { testing::writePEStub(p, machine); }

// The UTF-8 text is copied byte by byte because u8string may return a string of another character
// type.
std::string text(const fs::path& p) {
  const auto u8 = p.u8string();
  return std::string(u8.begin(), u8.end());
}

class DiscoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // nullopt removes the variable, so the scan cannot pick up drivers really installed on the
    // machine.
    testing::setEnvironmentVariable("ProgramFiles", std::nullopt);
    testing::setEnvironmentVariable("ProgramFiles(x86)", std::nullopt);
  }
  void TearDown() override {
    testing::setEnvironmentVariable("ProgramFiles", std::nullopt);
    testing::setEnvironmentVariable("ProgramFiles(x86)", std::nullopt);
  }
  std::string own() const { return runningProgramArch() == "x86" ? "x86" : "x64"; }
  uint16_t ownMachine() const { return testing::ownPEMachine(); }
  uint16_t otherMachine() const { return testing::foreignPEMachine(); }

  testing::TempDir tmp{"discovery"};
  // Initialised from tmp, so tmp has to be declared before it.
  const fs::path dir = tmp.path();
  ScopedFakeRegistry reg;
};

TEST_F(DiscoveryTest, NothingToFindGivesAnEmptyListAndNoError) {
  auto [devices, err] = discoverJ2534Devices();
  EXPECT_FALSE(err);
  EXPECT_TRUE(devices.empty());
}

TEST_F(DiscoveryTest, OneLibraryFoundThreeWaysIsListedOnceFromTheRegistry) {
  const fs::path lib = dir / "pf" / "Drew Technologies, Inc" / "J2534" / "MongoosePro JLR" / "monp1432.dll";
  writePE(lib, ownMachine());
  testing::setEnvironmentVariable("ProgramFiles", text(dir / "pf"));
  reg.fake.setString(k32, kRoot + "\\MongoosePro JLR", "Name", "MongoosePro JLR");
  reg.fake.setString(k32, kRoot + "\\MongoosePro JLR", "Vendor", "Drew Technologies");
  // The same path again, written differently: doubled separators and other case.
  std::string other = text(lib);
  // An extra separator in front of a folder name doubles the one already there.
  other.insert(other.find("J2534"), "/");
  // toupper is undefined for negative values, so the character is made unsigned first.
  for (char& c : other) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  reg.fake.setString(k32, kRoot + "\\MongoosePro JLR", "FunctionLibrary", text(lib));
  reg.fake.setString(kDefault, kRoot + "\\Again", "FunctionLibrary", other);

  auto [devices, err] = discoverJ2534Devices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].Name, "MongoosePro JLR");
  EXPECT_EQ(devices[0].Vendor, "Drew Technologies");
  // The entry that survives is the full registration with its name and vendor, not the scanned
  // file or the bare second key.
  EXPECT_EQ(devices[0].Registry, kRoot + "\\MongoosePro JLR");
  EXPECT_EQ(devices[0].Source, "rejestr 32-bit / FunctionLibrary");
  EXPECT_EQ(devices[0].Arch, own());
  EXPECT_TRUE(devices[0].Compatible);
}

TEST_F(DiscoveryTest, ALibraryOfTheOtherMachineIsListedAsIncompatibleAfterTheOthers) {
  // The file names run against the expected order: by name aa64.dll would come first, so its
  // second place shows that compatibility counts before it.
  writePE(dir / "zz32.dll", ownMachine());
  writePE(dir / "aa64.dll", otherMachine());
  reg.fake.setString(k64, kRoot + "\\Sim", "Name", "Sim");
  reg.fake.setString(k64, kRoot + "\\Sim", "FunctionLibrary", text(dir / "zz32.dll"));
  // One key may name two libraries, and each value becomes a device of its own with the value's
  // name in its source.
  reg.fake.setString(k64, kRoot + "\\Sim", "FunctionLibrary64", text(dir / "aa64.dll"));
  auto [devices, err] = discoverJ2534Devices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_TRUE(devices[0].Compatible);
  EXPECT_EQ(devices[0].Source, "rejestr 64-bit / FunctionLibrary");
  EXPECT_FALSE(devices[1].Compatible);
  EXPECT_EQ(devices[1].Source, "rejestr 64-bit / FunctionLibrary64");
  EXPECT_EQ(devices[1].Arch, own() == "x86" ? "x64" : "x86");
}

TEST_F(DiscoveryTest, RegistrationDetails) {
  testing::setEnvironmentVariable("TWK_DRIVERS", text(dir));
  writePE(dir / "a.dll", ownMachine());
  // An empty name falls back to the name of the key.
  reg.fake.setString(k32, kRoot + "\\Unnamed Key", "Name", "");
  // The surrounding spaces are trimmed and the variable in braces is expanded even in a plain
  // string.
  reg.fake.setString(k32, kRoot + "\\Unnamed Key", "FunctionLibrary", "  ${TWK_DRIVERS}/a.dll  ");
  // Percent signs are not expanded in a plain string. The path stays as written, no file is found
  // there, and the device is listed as unknown and incompatible.
  reg.fake.setString(k32, kRoot + "\\Percent", "FunctionLibrary", "%TWK_DRIVERS%/a.dll");
  // b.dll is never created, so this checks only the path, not the machine type.
  reg.fake.setString(k32, kRoot + "\\Dollar", "FunctionLibrary", "$TWK_DRIVERS/b.dll", platform::kRegTypeExpandString);
  // A binary value cannot be a path, so this key gives no device and four keys lead to three
  // entries.
  reg.fake.setRaw(k32, kRoot + "\\Binary", "FunctionLibrary", {3, {1, 2, 3, 4}});
  auto [devices, err] = discoverJ2534Devices();
  ASSERT_EQ(devices.size(), 3u);
  // The entries are looked up by registry key because their position depends on the ranking.
  const J2534Device* unnamed = nullptr;
  const J2534Device* percent = nullptr;
  const J2534Device* dollar = nullptr;
  for (const auto& d : devices) {
    if (d.Registry == kRoot + "\\Unnamed Key") unnamed = &d;
    if (d.Registry == kRoot + "\\Percent") percent = &d;
    if (d.Registry == kRoot + "\\Dollar") dollar = &d;
  }
  ASSERT_TRUE(unnamed && percent && dollar);
  EXPECT_EQ(unnamed->Name, "Unnamed Key");
  EXPECT_EQ(unnamed->DLLPath, text(dir) + "/a.dll");
  EXPECT_TRUE(unnamed->Compatible);
  EXPECT_EQ(percent->DLLPath, "%TWK_DRIVERS%/a.dll");
  EXPECT_EQ(percent->Arch, "unknown");
  EXPECT_FALSE(percent->Compatible);
  EXPECT_EQ(dollar->DLLPath, text(dir) + "/b.dll");
  testing::setEnvironmentVariable("TWK_DRIVERS", std::nullopt);
}

TEST_F(DiscoveryTest, FolderScanTakesDriverLibrariesOnly) {
  // The scan has to go below the driver's own folder to reach these files.
  const fs::path base = dir / "pf86" / "JLR VCI" / "sub";
  // The extension matches in capitals too. Of the other three, one has a further extension, one is
  // no library, and other.dll does not have a driver's name.
  writePE(base / "VCI2534.DLL", ownMachine());
  writePE(base / "mongoose.dll.bak", ownMachine());
  writePE(base / "readme.txt", ownMachine());
  writePE(base / "other.dll", ownMachine());
  testing::setEnvironmentVariable("ProgramFiles(x86)", text(dir / "pf86"));
  auto [devices, err] = discoverJ2534Devices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].Name, "VCI2534.DLL");
  EXPECT_EQ(devices[0].Source, "skan folderów");
  EXPECT_TRUE(devices[0].Compatible);
}

TEST(DiscoveryRanking, CompatibleFirstThenScoreThenName) {
  auto dev = [](std::string name, std::string path, bool compatible) {
    J2534Device d;
    d.Name = std::move(name);
    d.DLLPath = std::move(path);
    d.Compatible = compatible;
    return d;
  };
  std::vector<J2534Device> list = {
      dev("zeta", "C:\\z.dll", true),
      dev("MongoosePro JLR", "C:\\x\\monp1464.dll", false),
      dev("JLR VCI", "C:\\JLRVCI2534.DLL", true),
      dev("Alpha", "C:\\a.dll", true),
      dev("beta", "C:\\b.dll", true),
      dev("MongoosePro JLR", "C:\\x\\monp1432.dll", true),
  };
  // Scores are read before ranking, while the indexes still match the list above.
  EXPECT_EQ(deviceScore(list[5]), 110);
  EXPECT_EQ(deviceScore(list[2]), 20);
  EXPECT_EQ(deviceScore(list[0]), 0);
  rankDevices(list);
  std::vector<std::string> order;
  // The mark tells apart the two entries of the same name: the incompatible one comes last
  // although its name equals that of the first.
  for (const auto& d : list) order.push_back(d.Name + (d.Compatible ? "" : "!"));
  EXPECT_EQ(order, (std::vector<std::string>{"MongoosePro JLR", "JLR VCI", "Alpha", "beta", "zeta", "MongoosePro JLR!"}));
}

TEST(DiscoveryPaths, KeysIgnoreCaseSeparatorsAndDots) {
  // The second pair also resolves a parent step: C:\A\B\..\a.dll is C:\A\a.dll. The third shows
  // that a network path matches in either style of separator.
  const std::pair<std::string, std::string> same[] = {
      {"C:\\Program Files\\X\\a.dll", "c:/program files//x/./a.dll"},
      {"C:\\A\\B\\..\\a.dll", "C:\\A\\a.dll"},
      {"\\\\server\\share\\a.dll", "//SERVER/share//a.dll"},
  };
  for (const auto& [a, b] : same) EXPECT_EQ(pathKey(a), pathKey(b)) << a << " vs " << b;
  // The same file name in another folder stays a different library.
  EXPECT_NE(pathKey("C:\\A\\a.dll"), pathKey("C:\\B\\a.dll"));
}

TEST(DiscoveryPE, MachineTypes) {
  testing::TempDir tmp("pe_machine");
  const fs::path dir = tmp.path();
  // A readable file with a machine type outside the known ones gives its number in hexadecimal;
  // "unknown" is kept for files that are missing or not PE.
  const std::pair<uint16_t, std::string> cases[] = {{0x14C, "x86"}, {0x8664, "x64"}, {0xAA64, "ARM64"}, {0x1C4, "0x1C4"}};
  for (const auto& [machine, want] : cases) {
    writePE(dir / "m.dll", machine);
    EXPECT_EQ(peMachine(text(dir / "m.dll")), want);
  }
  std::ofstream(dir / "bad.dll") << "not a PE file at all";
  EXPECT_EQ(peMachine(text(dir / "bad.dll")), "unknown");
  EXPECT_EQ(peMachine(text(dir / "missing.dll")), "unknown");
}

// The fake registry's keys, except that the root's enumeration fails at every
// index after the first: a key whose rights break the walk.
class FailingEnumeration : public platform::Registry {
 public:
  explicit FailingEnumeration(platform::Registry& inner) : inner_(inner) {}
  int failedCalls = 0;

  Result<std::unique_ptr<platform::RegistryKey>> openLocalMachine(const std::string& path, uint32_t view) override {
    auto opened = inner_.openLocalMachine(path, view);
    // Only the root is wrapped. Its subkeys open as usual, so the first driver can still be read
    // in full.
    if (opened.error || path != kRoot) return opened;
    return {std::make_unique<Key>(*this, std::move(opened.value)), {}};
  }

 private:
  struct Key : platform::RegistryKey {
    Key(FailingEnumeration& o, std::unique_ptr<platform::RegistryKey> k) : owner(o), inner(std::move(k)) {}
    int32_t subkeyName(uint32_t index, std::string& name) override {
      // The first index works, so the walk has one result to keep when the next call fails.
      if (index == 0) return inner->subkeyName(0, name);
      // A loop that never gave up would spin here; end it for the test's sake.
      return ++owner.failedCalls < 1000 ? 5 : platform::kRegNoMoreItems;  // ERROR_ACCESS_DENIED
    }
    Result<platform::RegistryValue> value(const std::string& n) override { return inner->value(n); }
    // The count lives in the owner because the key is gone by the time the test looks at it.
    FailingEnumeration& owner;
    std::unique_ptr<platform::RegistryKey> inner;
  };
  platform::Registry& inner_;
};

TEST_F(DiscoveryTest, AFailingEnumerationEndsTheWalkOfItsRoot) {
  writePE(dir / "a2534.dll", ownMachine());
  reg.fake.setString(k32, kRoot + "\\First", "FunctionLibrary", text(dir / "a2534.dll"));
  // This key sits behind the failing index, so it must not turn up in the result.
  reg.fake.setString(k32, kRoot + "\\Second", "FunctionLibrary", text(dir / "a2534.dll"));
  FailingEnumeration failing(reg.fake);
  platform::installRegistry(&failing);
  // The root is walked directly, which leaves out the folder scan and the other registry view.
  auto [devices, err] = enumeratePassThruRoot(kRoot, k32, "rejestr 32-bit");
  // The fake goes back in before the checks: a failed ASSERT returns at once and would leave the
  // installed pointer aimed at a destroyed local.
  platform::installRegistry(&reg.fake);
  // A broken walk is not reported as an error; what was found up to then is returned.
  EXPECT_FALSE(err);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].Registry, kRoot + "\\First");
  // Exactly one failed call shows that the walk stops at the first failure and does not try
  // further indexes.
  EXPECT_EQ(failing.failedCalls, 1);
}

}  // namespace
}  // namespace twk
