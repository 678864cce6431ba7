/*
 * Writes discovery bundles into temporary folders and compares the files with expected texts. A
 * fixed recording goes through a decoder to make the report, and both go to
 * WriteDiscoveryBundle(), which produces two CSV tables, a JSON report and a read-me in that
 * order. Because dates are written in local time, the expected texts hold marks that withTimes()
 * fills in at run time. Further tests cover file names, an empty recording, failed writes and CSV
 * quoting.
 */
#include "multibrand/export.h"

#include <gtest/gtest.h>

#include <fstream>
#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "common/file_write.h"
#include "common/time_format.h"
#include "multibrand/tests/reply_bytes.h"
#include "testsupport/temp_dir.h"

namespace twk::multibrand {
namespace {

namespace fs = std::filesystem;
using testing::replyTime;

using testing::atMs;

// A small recording: two battery-controller replies, a sent request, a frame
// whose readable text looks like a spreadsheet formula, and a 29-bit reply
// without a direction.
std::vector<Frame> recording() {
  // The two 0x7BB frames are 40 ms apart and differ in the last byte, which gives an interval and
  // a changed mask; the other identifiers occur once and have no interval. Identifiers are not in
  // rising order, so the sorting of the statistics shows.
  return {
      Frame{.Time = atMs(0), .Timestamp = 1000, .ID = 0x7BB, .Data = {0x61, 0x01, 0, 0, 0, 0, 0, 0}},
      Frame{.Time = atMs(10), .ID = 0x79B, .Data = {0x02, 0x21, 0x01}, .Direction = "TX"},
      Frame{.Time = atMs(20), .ID = 0x5E0, .Data = {'=', 'c', 'm', 'd', ',', '1', 0x00, 'A'}},
      Frame{.Time = atMs(30), .ID = 0x18DAF1DB, .Extended = true, .Data = {0x03, 0x62, 0x90, 0x01}, .RxStatus = 0x100,
            .Direction = ""},
      Frame{.Time = atMs(40), .ID = 0x7BB, .Data = {0x61, 0x01, 0, 0, 0, 0, 0, 1}},
  };
}

struct DiscoveryReport reportOf(const std::vector<Frame>& frames) {
  auto d = NewRenaultZoeDecoder(defaultRenaultZoeProfile()).value;
  for (const Frame& f : frames) d->Observe(f);
  struct DiscoveryReport r = d->DiscoveryReport();
  // The creation time is pinned, since the {C} mark has to match it exactly.
  r.CreatedAt = atMs(100);
  return r;
}

std::string csvTimeText(TimePoint t) {
  const CivilTime c = localCivilTime(t);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:06}", c.year, c.month, c.day, c.hour, c.minute, c.second,
                     c.nanos / 1000);
}

// The fixture's time marks: {T<ms>} in the CSV form, {T<ms>R} in RFC 3339, {C} the report time.
std::string withTimes(std::string text) {
  std::map<std::string, std::string> marks = {{"{C}", formatRFC3339Local(atMs(100))}};
  // These are the times of the recording's five frames. A mark for another time would stay in the
  // expected text unreplaced, so a new frame time must be added here.
  for (int ms : {0, 10, 20, 30, 40}) {
    marks["{T" + std::to_string(ms) + "}"] = csvTimeText(atMs(ms));
    marks["{T" + std::to_string(ms) + "R}"] = formatRFC3339Local(atMs(ms));
  }
  for (const auto& [mark, value] : marks) {
    // The search starts again from the beginning after each replacement and ends when the mark is
    // gone, so a replacement must not contain its own mark. The closing brace is part of the mark,
    // which keeps {T0} from matching inside {T0R}.
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), value);
  }
  return text;
}

// Rows keep the order of the recording and end in a bare line feed. The fourth frame has an empty
// direction and is written as RX; a frame whose Timestamp was not set shows 0.
const char* kRawCSV = R"(PC_Time,Direction,J2534_Timestamp,CAN_ID_HEX,Extended,DLC,Data_HEX,RxStatus_HEX
{T0},RX,1000,0x7BB,false,8,61 01 00 00 00 00 00 00,0x0
{T10},TX,0,0x79B,false,3,02 21 01,0x0
{T20},RX,0,0x5E0,false,8,3D 63 6D 64 2C 31 00 41,0x0
{T30},RX,0,0x18DAF1DB,true,4,03 62 90 01,0x100
{T40},RX,0,0x7BB,false,8,61 01 00 00 00 00 00 01,0x0
)";

// Rows are sorted by numeric identifier, so 0x5E0 comes first though it was recorded third. A
// single frame shows 0.000 for its intervals here, while the JSON report omits them. The text
// starting with = gets an apostrophe, and its comma then puts the whole field in quotes.
const char* kStatsCSV =
    R"(CAN_ID,Extended,Count,RX,TX,DLC_counts,First,Last,Min_interval_ms,Avg_interval_ms,Max_interval_ms,Changed_byte_mask,Unique_payloads,Unique_cap,Samples,ASCII
0x5E0,false,1,1,0,8:1,{T20},{T20},0.000,0.000,0.000,00000000,1,false,3D 63 6D 64 2C 31 00 41,"'=cmd,1 A"
0x79B,false,1,0,1,3:1,{T10},{T10},0.000,0.000,0.000,000,1,false,02 21 01,
0x7BB,false,2,2,0,8:2,{T0},{T40},40.000,40.000,40.000,00000001,2,false,61 01 00 00 00 00 00 00 | 61 01 00 00 00 00 00 01,
0x18DAF1DB,true,1,1,0,4:1,{T30},{T30},0.000,0.000,0.000,0000,1,false,03 62 90 01,
)";

// The duration is in nanoseconds, so 40 ms is 40000000, and byte arrays are Base64: 02 21 01 is
// AiEB. Keys with nothing to tell are absent: intervals for a single frame, fragments without
// readable text, the VIN candidate and the untracked count. The formula text has no apostrophe, as
// that guard belongs to CSV.
const char* kReportJSON = R"({
  "created_at": "{C}",
  "profile_id": "renault-zoe-discovery-v1",
  "display_name": "Renault Zoe — profil odkrywczy",
  "passive_only": true,
  "frame_count": 5,
  "unique_can_ids": 4,
  "first_frame": "{T0R}",
  "last_frame": "{T40R}",
  "duration": 40000000,
  "stats": [
    {
      "id": 1504,
      "id_hex": "0x5E0",
      "extended": false,
      "count": 1,
      "rx_count": 1,
      "tx_count": 0,
      "dlc_counts": {
        "8": 1
      },
      "first_seen": "{T20R}",
      "last_seen": "{T20R}",
      "changed_byte_mask": "00000000",
      "byte_min": "PWNtZCwxAEE=",
      "byte_max": "PWNtZCwxAEE=",
      "byte_or": "PWNtZCwxAEE=",
      "byte_and": "PWNtZCwxAEE=",
      "unique_payloads": 1,
      "unique_payload_cap": false,
      "samples": [
        "3D 63 6D 64 2C 31 00 41"
      ],
      "ascii_fragments": [
        "=cmd,1 A"
      ]
    },
    {
      "id": 1947,
      "id_hex": "0x79B",
      "extended": false,
      "count": 1,
      "rx_count": 0,
      "tx_count": 1,
      "dlc_counts": {
        "3": 1
      },
      "first_seen": "{T10R}",
      "last_seen": "{T10R}",
      "changed_byte_mask": "000",
      "byte_min": "AiEB",
      "byte_max": "AiEB",
      "byte_or": "AiEB",
      "byte_and": "AiEB",
      "unique_payloads": 1,
      "unique_payload_cap": false,
      "samples": [
        "02 21 01"
      ]
    },
    {
      "id": 1979,
      "id_hex": "0x7BB",
      "extended": false,
      "count": 2,
      "rx_count": 2,
      "tx_count": 0,
      "dlc_counts": {
        "8": 2
      },
      "first_seen": "{T0R}",
      "last_seen": "{T40R}",
      "min_interval_ms": 40.0,
      "max_interval_ms": 40.0,
      "average_interval_ms": 40.0,
      "changed_byte_mask": "00000001",
      "byte_min": "YQEAAAAAAAA=",
      "byte_max": "YQEAAAAAAAE=",
      "byte_or": "YQEAAAAAAAE=",
      "byte_and": "YQEAAAAAAAA=",
      "unique_payloads": 2,
      "unique_payload_cap": false,
      "samples": [
        "61 01 00 00 00 00 00 00",
        "61 01 00 00 00 00 00 01"
      ]
    },
    {
      "id": 417001947,
      "id_hex": "0x18DAF1DB",
      "extended": true,
      "count": 1,
      "rx_count": 1,
      "tx_count": 0,
      "dlc_counts": {
        "4": 1
      },
      "first_seen": "{T30R}",
      "last_seen": "{T30R}",
      "changed_byte_mask": "0000",
      "byte_min": "A2KQAQ==",
      "byte_max": "A2KQAQ==",
      "byte_or": "A2KQAQ==",
      "byte_and": "A2KQAQ==",
      "unique_payloads": 1,
      "unique_payload_cap": false,
      "samples": [
        "03 62 90 01"
      ]
    }
  ],
  "notes": [
    "Profil dekodera nie definiuje ramek TX. Pakiet może zawierać krótkie zapytania identyfikacyjne UDS 0x22 wysłane przez warstwę OBD.",
    "Nie są wysyłane: zmiana sesji, kasowanie DTC, SecurityAccess ani sterowanie elementami auta.",
    "Brak parametru oznacza n/a; program nie tworzy wartości zastępczych.",
    "Mapę sygnałów należy zatwierdzać przez porównanie z diagnostyką Renault/OEM i powtarzalnym testem na pojeździe."
  ]
})";

// Lines end in CRLF, unlike the two CSV tables. The count of 1 comes from the recording, which
// holds one TX frame.
const char* kReadme =
    "Tarnwick Diagnostics v0.6.1 MULTI-BRAND — Renault Zoe discovery\r\n"
    "\r\n"
    "Tryb: ODCZYT OBD. Profil sygnałów pozostaje passive_only; oddzielny sterownik kontrolera baterii może wysyłać "
    "wyłącznie zweryfikowane odczyty 0x21 (Phase 1) / UDS 0x22 (Phase 2).\r\n"
    "Liczba zapisanych ramek TX identyfikacji: 1.\r\n"
    "Program nie zmienia sesji diagnostycznej, nie kasuje kodów usterek, nie wykonuje SecurityAccess i nie steruje "
    "elementami pojazdu.\r\n"
    "RAW_CAN.csv: pełna kolejność odebranych ramek i wysłanych ramek identyfikacji bieżącego nagrania.\r\n"
    "CAN_ID_STATS.csv: okresowość, długości danych, zmieniające się bajty i przykładowe ładunki dla każdego "
    "identyfikatora.\r\n"
    "DISCOVERY.json: pełny raport maszynowy oraz kandydat VIN, gdy został wiarygodnie odnaleziony.\r\n"
    "\r\n"
    "Zalecany test warsztatowy:\r\n"
    "1. Zamknij inne programy diagnostyczne i pozostaw profil na Automatycznie (Tesla / Renault Zoe).\r\n"
    "2. Użyj OBD 6/14 z prędkością 500000 bit/s przy włączonym zapłonie lub w stanie READY.\r\n"
    "3. Po potwierdzeniu Zoe zapisz osobne nagrania dla READY, ładowania AC oraz zmian stanu naładowania lub "
    "temperatury.\r\n"
    "4. Zanotuj równolegle wartości z diagnostyki Renault lub producenta wraz ze znacznikami czasu.\r\n"
    "5. Wyślij komplet plików do analizy i budowy zweryfikowanej mapy.\r\n";

std::string fileText(const fs::path& p) { return readWholeFile(p).value; }

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // A directory iterator gives names in no defined order, so they are sorted before comparison.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DiscoveryBundle, FilesNamesAndContents) {
  twk::testing::TempDir tmp("bundle");
  const fs::path folder = tmp.path() / "Renault_Zoe_Discovery" / "one";
  const std::vector<Frame> frames = recording();
  // The base name loses its space, its slash and the two UTF-8 bytes at the end, leaving eight
  // ASCII letters and digits. A slash kept here would have changed the folder. The two nested
  // folders do not exist yet and are created by the call.
  const auto [paths, err] = WriteDiscoveryBundle(folder, "Zoe test/1\xC4\x85", frames, reportOf(frames));
  ASSERT_FALSE(err) << err.text();
  const std::vector<fs::path> expected = {folder / "Zoetest1_RAW_CAN.csv", folder / "Zoetest1_CAN_ID_STATS.csv",
                                          folder / "Zoetest1_DISCOVERY.json", folder / "Zoetest1_README.txt"};
  EXPECT_EQ(paths, expected);
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"Zoetest1_CAN_ID_STATS.csv", "Zoetest1_DISCOVERY.json",
                                                       "Zoetest1_RAW_CAN.csv", "Zoetest1_README.txt"}));
  EXPECT_EQ(fileText(expected[0]), withTimes(kRawCSV));
  EXPECT_EQ(fileText(expected[1]), withTimes(kStatsCSV));
  EXPECT_EQ(fileText(expected[2]), withTimes(kReportJSON));
  EXPECT_EQ(fileText(expected[3]), kReadme);
}

TEST(DiscoveryBundle, ASecondBundleLandsBesideTheFirst) {
  twk::testing::TempDir tmp("bundle_twice");
  const std::vector<Frame> frames = recording();
  const struct DiscoveryReport report = reportOf(frames);
  for (const char* base : {"same", "same", "same"}) ASSERT_FALSE(WriteDiscoveryBundle(tmp.path(), base, frames, report).error);
  // A blank or empty base name is replaced by one with a time stamp. Both calls can fall into the
  // same second, and the paths must differ even then.
  const auto [stamped1, err1] = WriteDiscoveryBundle(tmp.path(), "  ", frames, report);
  const auto [stamped2, err2] = WriteDiscoveryBundle(tmp.path(), "", frames, report);
  ASSERT_FALSE(err1 || err2);
  ASSERT_EQ(stamped1.size(), 4u);
  ASSERT_EQ(stamped2.size(), 4u);
  EXPECT_NE(stamped1[0], stamped2[0]);
  const std::string name = stamped1[0].filename().string();
  EXPECT_EQ(name.rfind("ZOE_DISCOVERY_", 0), 0u);
  // The stamp's digits depend on the clock, so just the length is compared, against a name of the
  // same form.
  EXPECT_EQ(name.size(), std::string("ZOE_DISCOVERY_20250307_140509_RAW_CAN.csv").size());
  const std::vector<std::string> names = namesIn(tmp.path());
  EXPECT_EQ(names.size(), 20u);
  for (const char* n : {"same_RAW_CAN.csv", "same_2_RAW_CAN.csv", "same_3_README.txt"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
  }
  EXPECT_EQ(fileText(tmp.path() / "same_RAW_CAN.csv"), fileText(tmp.path() / "same_3_RAW_CAN.csv"));
}

TEST(DiscoveryBundle, EmptyRecordingAndOddBaseNames) {
  twk::testing::TempDir tmp("bundle_empty");
  auto d = NewRenaultZoeDecoder(defaultRenaultZoeProfile()).value;
  // A name made up entirely of refused characters falls back to DISCOVERY; it is not treated like
  // a blank one, which gets a time stamp.
  const auto [paths, err] = WriteDiscoveryBundle(tmp.path(), "%%", {}, d->DiscoveryReport());
  ASSERT_FALSE(err);
  EXPECT_EQ(paths.front().filename().string(), "DISCOVERY_RAW_CAN.csv");
  EXPECT_EQ(fileText(paths[0]), "PC_Time,Direction,J2534_Timestamp,CAN_ID_HEX,Extended,DLC,Data_HEX,RxStatus_HEX\n");
  // The first line feed is also the last character, so the table holds its heading and no rows.
  EXPECT_EQ(fileText(paths[1]).find('\n'), fileText(paths[1]).size() - 1);
  EXPECT_NE(fileText(paths[3]).find("Liczba zapisanych ramek TX identyfikacji: 0.\r\n"), std::string::npos);
  const std::string json = fileText(paths[2]);
  EXPECT_NE(json.find("\"first_frame\": \"0001-01-01T00:00:00Z\""), std::string::npos);
  EXPECT_NE(json.find("\"stats\": []"), std::string::npos);
}

TEST(DiscoveryBundle, FailuresAreReturnedWithTheCompleteFiles) {
  twk::testing::TempDir tmp("bundle_fail");
  const std::vector<Frame> frames = recording();
  const struct DiscoveryReport report = reportOf(frames);

  ASSERT_FALSE(writeFileAtomic(tmp.path() / "plain", "x"));
  // A plain file stands where the parent folder should be, so creating the folder fails before a
  // file is written and the path list is empty.
  const auto [none, folderErr] = WriteDiscoveryBundle(tmp.path() / "plain" / "sub", "b", frames, report);
  EXPECT_TRUE(folderErr);
  EXPECT_TRUE(none.empty());

  // A folder in the way of the report's temporary file makes its write fail.
  fs::create_directories(tmp.path() / "b_DISCOVERY.json.tmp");
  // Files are written in order and the first failure stops the run: both tables are complete and
  // returned, the report has no final file and the read-me is missing. The stray folder does not
  // count as a name in use, so the base stays b and gets no number.
  const auto [two, writeErr] = WriteDiscoveryBundle(tmp.path(), "b", frames, report);
  EXPECT_TRUE(writeErr);
  EXPECT_EQ(two, (std::vector<fs::path>{tmp.path() / "b_RAW_CAN.csv", tmp.path() / "b_CAN_ID_STATS.csv"}));
  EXPECT_FALSE(fs::exists(tmp.path() / "b_README.txt"));
  EXPECT_FALSE(fs::exists(tmp.path() / "b_DISCOVERY.json"));
}

TEST(DiscoveryBundle, ReportNamesTheVINSourceAndUntrackedFrames) {
  struct DiscoveryReport r;
  r.UntrackedFrames = 12;
  r.VINCandidate = "VF1AG000123456789";
  r.VINCandidateSource = "passive ASCII candidate / CAN 0x5E0";
  const std::string json = DiscoveryReportJSON(r);
  const auto order = {"\"unique_can_ids\": 0,\n  \"untracked_frames\": 12,\n  \"first_frame\"",
                      "\"duration\": 0,\n  \"vin_candidate\": \"VF1AG000123456789\",\n"
                      "  \"vin_candidate_source\": \"passive ASCII candidate / CAN 0x5E0\",\n  \"stats\": []"};
  // Matching neighbouring keys in one piece of text checks their position as well as their values.
  for (const char* part : order) EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
}

TEST(CSVField, QuotingAndFormulaGuard) {
  struct Case {
    const char* text;
    bool fromBus;
    const char* field;
  };
  // Text from the bus that starts with =, +, - or @ gets an apostrophe, so that a spreadsheet
  // reads it as text; -1 from elsewhere stays as it is. The apostrophe goes in before the quotes,
  // so =1,2 becomes '=1,2 inside them. A comma, a quote, a line break or a leading space calls for
  // quotes, and an inner quote is doubled.
  const Case cases[] = {
      {"plain", false, "plain"},      {"a,b", false, "\"a,b\""},    {"say \"hi\"", false, "\"say \"\"hi\"\"\""},
      {" lead", false, "\" lead\""},  {"a\nb", false, "\"a\nb\""},  {"a\rb", false, "\"a\rb\""},
      {"=1+2", true, "'=1+2"},        {"+1", true, "'+1"},          {"-1", true, "'-1"},
      {"@SUM(A1)", true, "'@SUM(A1)"}, {"=1,2", true, "\"'=1,2\""}, {"a=b", true, "a=b"},
      {"-1", false, "-1"},            {"", true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(csvField(c.text, c.fromBus), c.field) << c.text;
}

}  // namespace
}  // namespace twk::multibrand
