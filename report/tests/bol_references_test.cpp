/*
 * Tests which beginning-of-life capacity a battery report ends up with: the car's own value, a
 * stored one or an estimate from a reference table. Two builders make snapshots, the rules change
 * them in place, and the memory store shows what was remembered and how often it was written. The
 * later tests run the same rules against a JSON file in a temporary folder, then check the guide
 * written beside it.
 */
#include "report/bol_references.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/file_write.h"
#include "report/report_snapshot.h"
#include "testsupport/report_fixtures.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

using testing::MemoryBOLStore;

// The key of the stored entries. It has 17 characters; VINKeys shows that a 16-character one is
// neither stored nor looked up.
constexpr const char* kVIN = "5YJ3E1EA7KF317000";

// With haveEnergy false the nominal full value is still filled in but flagged as absent, so a rule
// that ignores the flag would be noticed. Config 18 is set by default; tests that want no verified
// value clear HaveReservedConfig0.
BatteryReportSnapshot model3(double nominalFull, std::optional<double> bmsBOL, bool haveEnergy = true) {
  BatteryReportSnapshot s;
  s.Brand = "Tesla";
  s.VIN = kVIN;
  s.Platform = "3Y";
  s.ReservedConfig0 = 18;
  s.HaveReservedConfig0 = true;
  s.NominalFull = nominalFull;
  s.HaveNominalFull = haveEnergy;
  s.HaveEnergy = haveEnergy;
  if (bmsBOL) {
    s.BeginningOfLife = *bmsBOL;
    s.HaveBeginningOfLife = true;
    s.BeginningOfLifeSource = "BMS - zweryfikowany odczyt";
  }
  return s;
}

// The platform is in lower case with blanks around it, and the estimates below must be found all
// the same.
BatteryReportSnapshot legacy(int packConfig, double nominalFull, std::optional<int> parallel = std::nullopt) {
  BatteryReportSnapshot s;
  s.Brand = "Tesla";
  s.VIN = "5YJSA1E26HF190000";
  s.Platform = " sx ";
  s.LegacyPackConfig = packConfig;
  s.HaveLegacyPackConfig = true;
  if (parallel) {
    s.LegacyPackParallel = *parallel;
    s.HaveLegacyPackParallel = true;
  }
  s.NominalFull = nominalFull;
  s.HaveNominalFull = s.HaveEnergy = true;
  return s;
}

// Config 18 has the reference 60.5 kWh, and a value may differ from it by 1 kWh. 61.3 is 0.8 away
// and is kept; 62.0 is 1.5 away and gives way to the reference, marked as estimated.
TEST(BOLRules, VerifiedConfigurationValue) {
  MemoryBOLStore store;
  BatteryReportSnapshot kept = model3(55, 61.3);
  applyTeslaBOLRules(kept, store, testing::reportFixtureTime());
  EXPECT_TRUE(kept.HaveBeginningOfLife);
  EXPECT_EQ(kept.BeginningOfLife, 61.3);
  EXPECT_FALSE(kept.BeginningOfLifeEstimated);
  // A value accepted from the car is also remembered under its VIN.
  ASSERT_EQ(store.refs.count(kVIN), 1u);
  EXPECT_EQ(store.refs[kVIN].Source, "BMS - zweryfikowany odczyt");

  MemoryBOLStore empty;
  BatteryReportSnapshot dropped = model3(55, 62.0);
  applyTeslaBOLRules(dropped, empty, testing::reportFixtureTime());
  EXPECT_EQ(dropped.BeginningOfLife, 60.5);
  EXPECT_TRUE(dropped.BeginningOfLifeEstimated);
  EXPECT_EQ(dropped.BeginningOfLifeSource, "REFERENCJA BMS: config 18");
  // An estimate is not remembered, so it cannot come back later as a stored value.
  EXPECT_EQ(empty.stores, 0);

  MemoryBOLStore stored;
  // 59.8 lies 0.7 below the reference, so the stored entry wins over the estimate and brings its
  // own source.
  stored.refs[kVIN] = {kVIN, 59.8, "Toolbox", {}};
  BatteryReportSnapshot fromFile = model3(55, 62.0);
  applyTeslaBOLRules(fromFile, stored, testing::reportFixtureTime());
  EXPECT_EQ(fromFile.BeginningOfLife, 59.8);
  EXPECT_EQ(fromFile.BeginningOfLifeSource, "Toolbox");
  EXPECT_FALSE(fromFile.BeginningOfLifeEstimated);

  stored.refs[kVIN].BOLKWh = 62.0;  // must also lie within 1 kWh of the verified value
  BatteryReportSnapshot rejected = model3(55, std::nullopt);
  applyTeslaBOLRules(rejected, stored, testing::reportFixtureTime());
  EXPECT_EQ(rejected.BeginningOfLife, 60.5);
  EXPECT_TRUE(rejected.BeginningOfLifeEstimated);
}

// Without a config there is no reference to compare with, and only the general limits decide. 75
// lies below the nominal full 76, so it is dropped and not stored.
TEST(BOLRules, Plausibility) {
  MemoryBOLStore store;
  BatteryReportSnapshot s = model3(76, 75);
  s.HaveReservedConfig0 = false;
  applyTeslaBOLRules(s, store, testing::reportFixtureTime());
  EXPECT_FALSE(s.HaveBeginningOfLife);
  EXPECT_EQ(store.stores, 0);

  // The same 75 stands when the nominal full is flagged as absent: there is nothing to compare it
  // with.
  BatteryReportSnapshot noEnergy = model3(76, 75, false);
  noEnergy.HaveReservedConfig0 = false;
  applyTeslaBOLRules(noEnergy, store, testing::reportFixtureTime());
  EXPECT_TRUE(noEnergy.HaveBeginningOfLife);
  EXPECT_EQ(store.stores, 1);

  // The second argument is the nominal full value. Both ends of 20 to 150 are allowed, and so is a
  // capacity equal to the nominal full, but not one below it.
  EXPECT_TRUE(isPlausibleBatteryBOL(20, 19.9));
  EXPECT_TRUE(isPlausibleBatteryBOL(150, 150));
  EXPECT_FALSE(isPlausibleBatteryBOL(150.01, 10));
  EXPECT_FALSE(isPlausibleBatteryBOL(19.99, 10));
  EXPECT_FALSE(isPlausibleBatteryBOL(60, 60.1));
  // A difference of exactly 1 kWh still matches and 1.01 does not. Two zeros do not match, though
  // they are equal.
  EXPECT_TRUE(bolMatchesReference(61.5, 60.5));
  EXPECT_FALSE(bolMatchesReference(61.51, 60.5));
  EXPECT_FALSE(bolMatchesReference(0, 0));
}

// Runs the stored-value rule alone, so no estimate can fill the gap when an entry is refused. The
// verified flag switches config 18, and with it the reference 60.5, on or off.
TEST(BOLRules, StoredValues) {
  struct Case {
    const char* what;
    std::string source;
    double kWh;
    bool verified;
    double nominalFull;
    bool applied;
    std::string wantSource;
  };
  // A source naming 0x292, in either case, counts only beside a matching reference: 82 is refused
  // without one, while 60.9 passes, being 0.4 from 60.5.
  const Case cases[] = {
      {"0x292 without a verified value", "passive 0X292 bits", 82, false, 70, false, ""},
      {"other source", "service", 82, false, 70, true, "service"},
      {"blank source", "  ", 82, false, 70, true, "reference file"},
      {"source kept untrimmed", " service ", 82, false, 70, true, " service "},
      {"below nominal full", "service", 82, false, 85, false, ""},
      {"any size passes a small nominal full", "service", 149, false, 19.9, true, "service"},
      {"outside 20..150", "service", 151, false, 10, false, ""},
      {"0x292 matching the verified value", "0x292", 60.9, true, 55, true, "0x292"},
  };
  for (const auto& c : cases) {
    MemoryBOLStore store;
    store.refs[kVIN] = {kVIN, c.kWh, c.source, {}};
    BatteryReportSnapshot s = model3(c.nominalFull, std::nullopt);
    s.HaveReservedConfig0 = c.verified;
    applyStoredBatteryBOL(s, store);
    EXPECT_EQ(s.HaveBeginningOfLife, c.applied) << c.what;
    // For a refused entry this also checks that the source was left empty.
    EXPECT_EQ(s.BeginningOfLifeSource, c.wantSource) << c.what;
  }
}

// An estimate must not lie below the nominal full: config 90 gives 98.4 for 92 but nothing for 99.
// Configs 93 and 86 both lead to 81.8, the first with its parallel count given, the second
// without. An empty want means that no estimate may appear.
TEST(BOLRules, LegacyReferences) {
  struct Case {
    int config;
    double nominalFull;
    std::optional<int> parallel;
    std::optional<double> want;
    std::string source;
  };
  const Case cases[] = {
      {90, 92, std::nullopt, 98.4, "REFERENCJA LEGACY: PACK_CONFIG 90 / 86P / 100"},
      {90, 99, std::nullopt, std::nullopt, ""},
      {87, 92, std::nullopt, std::nullopt, ""},
      {92, 92, std::nullopt, std::nullopt, ""},
      {93, 80, 74, 81.8, "REFERENCJA LEGACY: PACK_CONFIG 93 / 74P / 90"},
      {86, 78.5, std::nullopt, 81.8, "REFERENCJA LEGACY: PACK_CONFIG 86 / 74P / 90"},
  };
  for (const auto& c : cases) {
    BatteryReportSnapshot s = legacy(c.config, c.nominalFull, c.parallel);
    applyEstimatedBatteryBOL(s);
    ASSERT_EQ(s.HaveBeginningOfLife, c.want.has_value()) << c.config << " " << c.nominalFull;
    // Rows without an expected value end here, as reading an empty optional is undefined.
    if (!c.want) continue;
    EXPECT_EQ(s.BeginningOfLife, *c.want);
    EXPECT_EQ(s.BeginningOfLifeSource, c.source);
    EXPECT_TRUE(s.BeginningOfLifeEstimated);
  }
  // Config 90 gave 98.4 above, so it is the nominal full just under 20 that prevents the estimate
  // here.
  BatteryReportSnapshot small = legacy(90, 19.9);
  applyEstimatedBatteryBOL(small);
  EXPECT_FALSE(small.HaveBeginningOfLife);
}

// A VIN is trimmed and put in upper case before it becomes a key. The 16-character VIN and the 19
// kWh value are turned away, so one entry remains.
TEST(BOLRules, VINKeys) {
  MemoryBOLStore store;
  rememberBatteryBOL(store, " 5yjxexample000001 ", 80, "x", testing::reportFixtureTime());
  EXPECT_EQ(store.refs.count("5YJXEXAMPLE000001"), 1u);
  rememberBatteryBOL(store, "5YJXEXAMPLE00000", 80, "x", testing::reportFixtureTime());
  rememberBatteryBOL(store, "5YJXEXAMPLE000002", 19, "x", testing::reportFixtureTime());
  EXPECT_EQ(store.refs.size(), 1u);

  BatteryReportSnapshot s = model3(70, std::nullopt);
  s.VIN = "5YJXEXAMPLE00000";  // 16 characters: not looked up
  s.HaveReservedConfig0 = false;
  // Placed in the map directly, past the check in rememberBatteryBOL, so that the lookup itself
  // has to refuse the short VIN.
  store.refs["5YJXEXAMPLE00000"] = {"5YJXEXAMPLE00000", 80, "x", {}};
  applyStoredBatteryBOL(s, store);
  EXPECT_FALSE(s.HaveBeginningOfLife);
}

TEST(BOLFile, RoundTripAndBrokenFiles) {
  testing::TempDir dir("bol");
  const auto file = dir.path() / "SOH_BOL_references.json";
  BOLFileStore store(file);
  EXPECT_TRUE(store.load().empty());  // missing

  // The returned Error converts to true on failure, hence ASSERT_FALSE for a write that worked.
  ASSERT_FALSE(writeFileAtomic(file, "{ not json"));
  EXPECT_TRUE(store.load().empty());  // malformed
  rememberBatteryBOL(store, kVIN, 60.9, "BMS <verified> & ok", testing::reportFixtureTime());
  const auto refs = store.load();  // the broken file was replaced by one holding the entry alone
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs.at(kVIN).BOLKWh, 60.9);
  EXPECT_EQ(refs.at(kVIN).Source, "BMS <verified> & ok");
  EXPECT_EQ(refs.at(kVIN).UpdatedAt, testing::reportFixtureTime());

  const auto text = readWholeFile(file).value;
  EXPECT_NE(text.find("BMS \\u003cverified\\u003e \\u0026 ok"), std::string::npos) << text;
  EXPECT_LT(text.find("\"vin\""), text.find("\"bol_kwh\""));
  EXPECT_LT(text.find("\"source\""), text.find("\"updated_at\""));

  // Keys are matched without regard to case; unknown keys are ignored.
  ASSERT_FALSE(writeFileAtomic(file, R"({"5yj3e1ea7kf317000": {"VIN": "x", "BOL_KWH": 61, "Extra": 1}})"));
  // The lower-case entry name is found under the upper-case VIN, and the inner "VIN": "x" does not
  // replace it.
  EXPECT_EQ(store.load().at(kVIN).BOLKWh, 61);
}

// Eight threads share one store and one file. An update that overwrote another's would leave fewer
// than eight entries.
TEST(BOLFile, ConcurrentStoresKeepEveryEntry) {
  testing::TempDir dir("bol");
  BOLFileStore store(dir.path() / "SOH_BOL_references.json");
  std::vector<std::thread> tasks;
  for (int i = 0; i < 8; ++i) {
    tasks.emplace_back([&store, i] {
      // The digit completes a 17-character VIN, and 60 to 67 kWh are all plausible, so no entry is
      // refused for its content.
      rememberBatteryBOL(store, "5YJ3E1EA7KF31700" + std::to_string(i), 60 + i, "BMS", testing::reportFixtureTime());
    });
  }
  for (auto& t : tasks) t.join();
  EXPECT_EQ(store.load().size(), 8u);
}

// VerifiedConfigurationValue shows that 61.3 is normally remembered, so it is the wrapper alone
// that keeps the file from appearing. The value still reaches the report.
TEST(BOLFile, ReadOnlyStoreNeverWrites) {
  testing::TempDir dir("bol");
  BOLFileStore file(dir.path() / "SOH_BOL_references.json");
  ReadOnlyBOLStore readOnly(file);
  BatteryReportSnapshot s = model3(55, 61.3);
  applyTeslaBOLRules(s, readOnly, testing::reportFixtureTime());
  EXPECT_TRUE(s.HaveBeginningOfLife);
  EXPECT_FALSE(std::filesystem::exists(file.file()));
}

TEST(BOLGuide, WritesTheFileAndTheReadMeOnce) {
  testing::TempDir dir("bol");
  ensureBatterySOHReferenceGuide(dir.path());
  EXPECT_EQ(readWholeFile(dir.path() / kBOLReferenceFile).value, "{}");
  const std::string guide = readWholeFile(dir.path() / kBOLReferenceGuideFile).value;
  // 43 characters of title and two CR LF pairs make 47.
  EXPECT_EQ(guide.substr(0, 47), "Tarnwick Diagnostics - SOH / BOL references\r\n\r\n");
  EXPECT_NE(guide.find("Example entry:\r\n{\r\n  \"5YJXEXAMPLE000001\": {\r\n    \"vin\": \"5YJXEXAMPLE000001\",\r\n"
                       "    \"bol_kwh\": 0.0,\r\n    \"source\": \"Tesla Battery Health / verified BMS value\",\r\n"
                       "    \"updated_at\": \"2026-08-12T00:00:00Z\"\r\n  }\r\n}\r\n"),
            std::string::npos)
      << guide;
  EXPECT_EQ(guide.find("\n\n"), std::string::npos);  // every line ends in CR LF

  // Both files now differ from what the first call wrote, so a second call that rewrote either
  // would show.
  ASSERT_FALSE(writeFileAtomic(dir.path() / kBOLReferenceGuideFile, "edited"));
  ASSERT_FALSE(writeFileAtomic(dir.path() / kBOLReferenceFile, R"({"A": {}})"));
  ensureBatterySOHReferenceGuide(dir.path());
  EXPECT_EQ(readWholeFile(dir.path() / kBOLReferenceGuideFile).value, "edited");
  EXPECT_EQ(readWholeFile(dir.path() / kBOLReferenceFile).value, R"({"A": {}})");
}

}  // namespace
}  // namespace twk
