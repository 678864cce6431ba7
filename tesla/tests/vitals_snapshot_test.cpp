// VITALS snapshot files: their names, JSON and CSV contents, repeated saves
// in one second and a folder that cannot be written.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/errorf.h"
#include "common/file_write.h"
#include "common/time_format.h"
#include "tesla/vitals_snapshot.h"
#include "testsupport/temp_dir.h"
#include "testsupport/tesla_rig.h"

namespace twk {
namespace {

using testing::rigTime;

// A time with a fraction of the second below the millisecond.
TimePoint fineTime() { return rigTime() + std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(1500)); }

// The three items each exercise a different part of the encoders: the first needs no escaping, the
// second holds a comma and the characters < & >, and the third starts with a space and holds
// quotes and a line break.
VitalSnapshot sample() {
  VitalSnapshot s;
  // The 250 ms tell the formats apart: the CSV's snapshot_time is expected without a fraction,
  // while the JSON's createdAt is expected in formatRFC3339Local's default form.
  s.CreatedAt = rigTime(std::chrono::milliseconds(250));
  s.Language = "cs";
  s.Vehicle = "Tesla Model 3";
  s.Items = {
      {"VIN", "5YJ3E1EA7KF317001", "VIN received from CAN frame 0x405.", fineTime()},
      {"Gear", "n/a", "Brak ramki DI_gear, na tej magistrali <P&R>", rigTime()},
      {"Current", "-12.30 A", " \"quoted\"\nline", rigTime(std::chrono::milliseconds(1))},
  };
  return s;
}

TEST(VitalsSnapshot, NamesAndLanguageCodes) {
  const CivilTime c = localCivilTime(rigTime());
  // The expected name is built from local civil time, so the test holds in any time zone.
  EXPECT_EQ(vitalSnapshotName(rigTime()),
            fmt::format("VITALS_BASIC_{:04}{:02}{:02}_{:02}{:02}{:02}", c.year, c.month, c.day, c.hour, c.minute, c.second));
  EXPECT_EQ(vitalsLanguageCode(0), "pl");
  EXPECT_EQ(vitalsLanguageCode(1), "en");
  EXPECT_EQ(vitalsLanguageCode(2), "de");
  EXPECT_EQ(vitalsLanguageCode(3), "ru");
  EXPECT_EQ(vitalsLanguageCode(4), "cs");
  // An index outside 0 to 4 falls back to the code of index 0.
  EXPECT_EQ(vitalsLanguageCode(9), "pl");
}

TEST(VitalsSnapshot, JSONAndCSVContents) {
  const VitalSnapshot s = sample();
  const std::string json = encodeVitalSnapshotJSON(s);
  // rfind from position 0 can match only at the start, so this pins both the indentation and
  // createdAt as the first key.
  EXPECT_EQ(json.rfind("{\n  \"createdAt\": \"", 0), 0u);
  EXPECT_EQ(json.back(), '}');
  EXPECT_NE(json.find("\\u003cP\\u0026R\\u003e"), std::string::npos);
  EXPECT_EQ(json.find('<'), std::string::npos);
  const auto j = nlohmann::json::parse(json);
  EXPECT_EQ(j["createdAt"], formatRFC3339Local(s.CreatedAt));
  EXPECT_EQ(j["language"], "cs");
  EXPECT_EQ(j["vehicle"], "Tesla Model 3");
  // Fatal on purpose, because the indexing below is undefined on a const array that is too short.
  ASSERT_EQ(j["items"].size(), 3u);
  EXPECT_EQ(j["items"][1]["description"], "Brak ramki DI_gear, na tej magistrali <P&R>");
  for (const auto& i : j["items"]) EXPECT_TRUE(i.contains("sourceTime"));
  EXPECT_EQ(j["items"][0]["sourceTime"], formatRFC3339Local(fineTime()));
  // Key order is checked in the raw text because nlohmann::json sorts object keys when it parses.
  EXPECT_LT(json.find("\"name\""), json.find("\"value\""));
  EXPECT_LT(json.find("\"createdAt\""), json.find("\"items\""));

  const std::string at = formatRFC3339Local(s.CreatedAt, Fraction::None);
  const std::string csv = encodeVitalSnapshotCSV(s);
  // Only descriptions that need it are quoted: Gear's for its comma, Current's for its leading
  // space, quotes and line break. Inner quotes are doubled and the break stays, so that record
  // spans two lines.
  EXPECT_EQ(csv, "snapshot_time,parameter,value,description,source_time\n" + at + ",VIN,5YJ3E1EA7KF317001,VIN received from CAN frame 0x405.," +
                     formatRFC3339Local(fineTime()) + "\n" + at +
                     ",Gear,n/a,\"Brak ramki DI_gear, na tej magistrali <P&R>\"," + formatRFC3339Local(rigTime()) +
                     "\n" + at + ",Current,-12.30 A,\" \"\"quoted\"\"\nline\"," +
                     formatRFC3339Local(rigTime(std::chrono::milliseconds(1))) + "\n");
}

// A spreadsheet would drop the white space that leads a field: every such field is quoted.
TEST(VitalsSnapshot, CSVFieldsBeginningWithWhiteSpaceAreQuoted) {
  VitalSnapshot s = sample();
  // The literal is split after \xa0 (a UTF-8 no-break space) because the hex escape would
  // otherwise take in the digit 3.
  s.Items = {{"\tName", "\xc2\xa0" "3.7 V", "\vdesc", rigTime()}};
  const std::string csv = encodeVitalSnapshotCSV(s);
  EXPECT_NE(csv.find(",\"\tName\",\"\xc2\xa0" "3.7 V\",\"\vdesc\","), std::string::npos) << csv;
}

TEST(VitalsSnapshot, TwoSavesInOneSecondGiveTwoPairs) {
  testing::TempDir dir("vitals");
  const VitalSnapshot s = sample();
  // All three saves use the same CreatedAt, so their names collide however slowly the test runs.
  auto [first, e1] = saveVitalSnapshot(dir.path(), s);
  ASSERT_FALSE(e1) << e1.text();
  auto [second, e2] = saveVitalSnapshot(dir.path(), s);
  ASSERT_FALSE(e2) << e2.text();
  auto [third, e3] = saveVitalSnapshot(dir.path(), s);
  ASSERT_FALSE(e3) << e3.text();
  EXPECT_EQ(first, vitalSnapshotName(s.CreatedAt));
  EXPECT_EQ(second, first + "_2");
  EXPECT_EQ(third, first + "_3");
  for (const std::string& n : {first, second, third}) {
    auto [json, je] = readWholeFile(dir.path() / (n + ".json"));
    ASSERT_FALSE(je) << n;
    EXPECT_EQ(json, encodeVitalSnapshotJSON(s));
    auto [csv, ce] = readWholeFile(dir.path() / (n + ".csv"));
    ASSERT_FALSE(ce) << n;
    EXPECT_EQ(csv, encodeVitalSnapshotCSV(s));
  }
  std::size_t files = 0;
  // Each regular file adds 1: three saves of a .json and a .csv make 6, and a leftover would make
  // 7.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 6u) << "no temporary file is left";
}

TEST(VitalsSnapshot, AFolderThatCannotBeWrittenGivesAnErrorAndNoFile) {
  testing::TempDir dir("vitals");
  const std::filesystem::path missing = dir.path() / "no such folder";
  auto [name, err] = saveVitalSnapshot(missing, sample());
  EXPECT_TRUE(err);
  EXPECT_NE(err.text().find(".json"), std::string::npos) << err.text();
  // The save must not create the folder itself, which also proves that no file was left in it.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace twk
