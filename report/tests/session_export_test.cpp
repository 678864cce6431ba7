/*
 * Checks the session export in two stages: sessionExportHTML turns a plain input into a page, and
 * writeSessionExport puts that page in a folder and reports through a set of callbacks. The page
 * tests start from baseInput, change a field or two, and look at the resulting rows or fragments
 * of HTML. The writing tests record the callbacks in Told, so success and failure can be told
 * apart by what was announced. Expected times go through the program's own local time helpers,
 * which keeps the tests independent of the time zone.
 */
#include "report/session_export.h"

#include <gtest/gtest.h>

#include "testsupport/text_checks.h"

#include <fmt/format.h>

#include "common/file_write.h"
#include "common/path_text.h"
#include "common/time_format.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

// A fixed instant with a part below the second, so the milliseconds in the tables are not simply
// zero.
const TimePoint kAt = TimePoint(std::chrono::seconds(1'765'000'000)) + std::chrono::milliseconds(42);

using testing::has;

// The cells of each data row of the card whose heading is given (the header row left out).
std::vector<std::vector<std::string>> rowsOf(const std::string& html, const std::string& heading) {
  const std::size_t start = html.find("<h2>" + heading + "</h2>");
  EXPECT_NE(start, std::string::npos) << heading;
  const std::size_t end = html.find("</table>", start);
  std::vector<std::vector<std::string>> rows;
  // A search that finds nothing returns npos, the largest value, so the comparison with end stops
  // the loop both at the end of the table and at the end of the page. A table without data rows
  // gives an empty result.
  for (std::size_t tr = html.find("<tr><td>", start); tr < end; tr = html.find("<tr><td>", tr + 1)) {
    std::vector<std::string> cells;
    const std::size_t rowEnd = html.find("</tr>", tr);
    for (std::size_t td = html.find("<td>", tr); td < rowEnd; td = html.find("<td>", td + 1)) {
      const std::size_t close = html.find("</td>", td);
      // 4 is the length of "<td>". The cell is returned as it stands in the page, still escaped,
      // so callers compare with the escaped form.
      cells.push_back(html.substr(td + 4, close - td - 4));
    }
    rows.push_back(cells);
  }
  return rows;
}

CANFrame frame(uint32_t id, std::initializer_list<uint8_t> bytes, FrameDirection d = FrameDirection::RX) {
  CANFrame f;
  f.ID = id;
  f.Data = FrameData(bytes);
  f.Time = kAt;
  f.Direction = d;
  return f;
}

// Platform, VIN, connection, values and frames stay unset, which makes this the smallest page.
// Each test adds what it is about.
SessionExportInput baseInput() {
  SessionExportInput in;
  in.time = kAt;
  in.profile = 1;
  in.profileName = "Tesla Model 3/Y";
  in.vehicleName = "Tesla Model 3";
  in.statusLine = "Stan: POŁĄCZONO Z AUTEM — aktywny odbiór CAN";
  return in;
}

TEST(SessionExport, FrameTableHoldsTheNewestThousandOldestFirst) {
  // The counts cover an empty session, a short one, one exactly at the limit and one beyond it.
  for (std::size_t stored : {0u, 10u, 1000u, 1500u}) {
    SCOPED_TRACE(stored);
    SessionExportInput in = baseInput();
    // IDs count up from 1, so the ID in a row tells which stored frame it came from.
    for (std::size_t i = 1; i <= stored; ++i) in.frames.push_back(frame(static_cast<uint32_t>(i), {}));
    const std::string html = sessionExportHTML(in);
    const auto rows = rowsOf(html, "Ostatnie ramki CAN");
    const std::size_t shown = std::min<std::size_t>(stored, 1000);
    ASSERT_EQ(rows.size(), shown);
    if (shown != 0) {
      // With 1500 stored, the first row is 1500 - 1000 + 1 = 501, shown as 1F5, and the last is
      // 1500, shown as 5DC. The guard around this keeps front() and back() off an empty vector.
      EXPECT_EQ(rows.front()[2], fmt::format("{:X}", stored - shown + 1));
      EXPECT_EQ(rows.back()[2], fmt::format("{:X}", stored));
    }
    // This line counts the frames held, not the rows shown: 1500 here means 1500 although the
    // table stops at 1000.
    EXPECT_TRUE(has(html, fmt::format("<b>Liczba ramek w pamięci sesji:</b> {}</div>", stored)));
  }
}

TEST(SessionExport, FrameCells) {
  struct Case {
    CANFrame f;
    std::vector<std::string> cells;  // after the time
  };
  // IDs are upper-case hex without leading zeros, so ID 0 is a single "0". Data bytes always have
  // two digits, and a frame without data keeps its empty cell so the columns stay in line.
  const Case cases[] = {
      {frame(0x18DAF1DB, {0x62, 0xF1, 0x90}), {"RX", "18DAF1DB", "3", "62 F1 90"}},
      {frame(0x7BB, {}), {"RX", "7BB", "0", ""}},
      {frame(0x79B, {0x02, 0x21, 0x01, 0, 0, 0, 0, 0xFF}, FrameDirection::TX),
       {"TX", "79B", "8", "02 21 01 00 00 00 00 FF"}},
      {frame(0, {0x0A}), {"RX", "0", "1", "0A"}},
  };
  SessionExportInput in = baseInput();
  for (const Case& c : cases) in.frames.push_back(c.f);
  const auto rows = rowsOf(sessionExportHTML(in), "Ostatnie ramki CAN");
  // The sizes are asserted, not just expected, because the loop indexes cases by row and steps
  // past the first cell.
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 5u);
    EXPECT_EQ(rows[i][0], formatTimeOfDayMillis(kAt));
    EXPECT_EQ(std::vector<std::string>(rows[i].begin() + 1, rows[i].end()), cases[i].cells) << i;
  }
}

TEST(SessionExport, ValuesSortedByTheJoinedTextAndEscaped) {
  SessionExportInput in = baseInput();
  const auto value = [](std::string section, std::string name, double v, std::string unit) {
    return DecodedValue{std::move(section), std::move(name), v, std::move(unit), kAt};
  };
  // The values are given out of order, so the page has to sort them. Sorting by section first
  // would put "Bateria" ahead of "Bateria HV", the reverse of what is wanted below. The number
  // format is covered as well: 96 appears without decimals, while -0.0005 is rounded to three
  // places as -0.001.
  in.values = {
      value("Bateria", "Zeta", 1.5, "V"),
      value("Bateria HV", "Alfa", 2, "A"),
      value("Alerty / DTC", "<script>alert('x')</script>", 1, "flag"),
      value("Bateria HV", "Liczba grup napięciowych", 96, ""),
      value("Sygnał \"A&B\"", "x", -0.0005, "°C"),
  };
  const auto rows = rowsOf(sessionExportHTML(in), "Dane rzeczywiste");
  const std::vector<std::vector<std::string>> want = {
      {"Alerty / DTC", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;", "1.000", "flag"},
      {"Bateria HV", "Alfa", "2.000", "A"},
      {"Bateria HV", "Liczba grup napięciowych", "96", ""},
      {"Bateria", "Zeta", "1.500", "V"},  // "Bateria HVAlfa" < "BateriaZeta": a blank sorts before a letter
      {"Sygnał &#34;A&amp;B&#34;", "x", "-0.001", "°C"},
  };
  ASSERT_EQ(rows.size(), want.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 5u);
    EXPECT_EQ(std::vector<std::string>(rows[i].begin(), rows[i].begin() + 4), want[i]) << i;
    EXPECT_EQ(rows[i][4], formatTimeOfDayMillis(kAt));
  }
  // With no values the card and its heading are still there, since rowsOf checks for the heading,
  // but it has no data rows.
  EXPECT_TRUE(rowsOf(sessionExportHTML(baseInput()), "Dane rzeczywiste").empty());
}

TEST(SessionExport, IdentityCardLines) {
  struct Case {
    const char* what;
    std::string platform, vin;
    std::optional<SessionExportConnection> connection;
    std::vector<std::string> present, absent;
  };
  // An empty platform or VIN, or a missing connection, removes the whole line with its label
  // instead of leaving a label without a value. Text from the car or the driver is escaped: quotes
  // become numeric entities, and <, > and & named ones.
  const Case cases[] = {
      {"nothing optional", "", "", std::nullopt, {}, {"<b>Platforma:", "<b>VIN:", "<b>Interfejs:", "<b>DLL:"}},
      {"everything",
       "3Y",
       "5YJ3E7EB2KF123456",
       SessionExportConnection{"Pass<Thru> & Co", "C:\\Program Files\\o'dll.dll"},
       {"<b>Platforma:</b> 3Y<br>", "<b>VIN:</b> 5YJ3E7EB2KF123456<br>",
        "<b>Interfejs:</b> Pass&lt;Thru&gt; &amp; Co<br>", "<b>DLL:</b> C:\\Program Files\\o&#39;dll.dll<br>"},
       {}},
      {"a VIN from the car is escaped", "", "<b>VIN\"", std::nullopt, {"<b>VIN:</b> &lt;b&gt;VIN&#34;<br>"},
       {"<b>Platforma:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionExportInput in = baseInput();
    in.platform = c.platform;
    in.vin = c.vin;
    in.connection = c.connection;
    const std::string html = sessionExportHTML(in);
    for (const auto& p : c.present) EXPECT_TRUE(has(html, p)) << p;
    for (const auto& a : c.absent) EXPECT_FALSE(has(html, a)) << a;
    const CivilTime t = localCivilTime(kAt);
    EXPECT_TRUE(has(html, fmt::format("<div class='card'><b>Data:</b> {:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}<br>"
                                      "<b>Profil:</b> Tesla Model 3/Y<br><b>Pojazd:</b> Tesla Model 3<br>",
                                      t.year, t.month, t.day, t.hour, t.minute, t.second)));
    EXPECT_TRUE(has(html, "<b>Status:</b> Stan: POŁĄCZONO Z AUTEM — aktywny odbiór CAN<br>"));
  }
  const std::string html = sessionExportHTML(baseInput());
  // rfind with position 0 can match only at the very start, so this is a "begins with" test.
  EXPECT_EQ(html.rfind("<!doctype html><html><head><meta charset='utf-8'><title>Tarnwick Diagnostics</title>", 0), 0u);
  EXPECT_TRUE(has(html, "<h1>Tarnwick Diagnostics v0.7.1 MULTI-BRAND — raport diagnostyczny</h1>"));
  EXPECT_TRUE(html.ends_with("</table></div></body></html>"));
}

TEST(SessionExport, NoteByProfile) {
  const char* const tesla = "<b>Tesla:</b>";
  const char* const renault = "<b>Renault Zoe — odczyt OBD:</b>";
  const char* const readOnly = "<b>Tryb tylko do odczytu:</b>";
  // Profiles 1 and 2 share the Tesla note and 3 has its own. The rest, 0 included, get the
  // read-only note.
  const std::pair<int, const char*> cases[] = {
      {0, readOnly}, {1, tesla}, {2, tesla}, {3, renault}, {4, readOnly},
      {5, readOnly}, {6, readOnly}, {7, readOnly}, {8, readOnly},
  };
  for (const auto& [profile, note] : cases) {
    SessionExportInput in = baseInput();
    in.profile = profile;
    const std::string html = sessionExportHTML(in);
    for (const char* n : {tesla, renault, readOnly}) {
      // n == note compares pointers, which works because both sides come from the same three
      // constants. Each profile is thus checked for its own note and for the absence of the other
      // two.
      EXPECT_EQ(has(html, n), n == note) << profile << " " << n;
    }
    EXPECT_TRUE(has(html, std::string("<div class='card note'>") + note)) << profile;
  }
}

TEST(SessionExport, FileNames) {
  const CivilTime t = localCivilTime(kAt);
  const std::string stamp =
      fmt::format("{:04d}{:02d}{:02d}_{:02d}{:02d}{:02d}", t.year, t.month, t.day, t.hour, t.minute, t.second);
  // Only ASCII letters, digits and underscores of the vehicle name survive in these cases.
  // "../..\ĄŻ<>" loses everything and ends like an empty name, with UNKNOWN_VIN in its place, so a
  // path separator in a name does not reach the file name.
  const std::pair<std::string, std::string> cases[] = {
      {"Tesla Model 3", "Raport_TeslaModel3_"},
      {"NISSAN_LEAF", "Raport_NISSAN_LEAF_"},
      {"../..\\ĄŻ<>", "Raport_UNKNOWN_VIN_"},
      {"", "Raport_UNKNOWN_VIN_"},
  };
  for (const auto& [name, prefix] : cases) EXPECT_EQ(sessionExportFileName(name, kAt), prefix + stamp + ".html") << name;
}

struct Told {
  std::vector<std::string> status, opened, boxes;
  int refreshed = 0;
  // The callbacks hold a pointer to this object, so it must stay where it is for as long as the
  // shell is in use.
  SessionExportShell shell() {
    return {[this](std::string_view s) { status.emplace_back(s); },
            [this](std::string_view caption, std::string_view text, uint32_t kind) {
              boxes.push_back(fmt::format("{}|{}|{}", caption, kind, text));
            },
            [this](std::string_view p) { opened.emplace_back(p); }, [this] { ++refreshed; }};
  }
};

TEST(SessionExport, WritesTellsAndOpens) {
  testing::TempDir dir("sessionexport");
  const fs::path folder = dir.path() / "Sessions ąę";  // made when missing
  SessionExportInput in = baseInput();
  in.frames.push_back(frame(0x132, {1, 2}));
  Told told;
  const auto written = writeSessionExport(folder, in, told.shell());
  ASSERT_TRUE(written);
  EXPECT_EQ(written->parent_path(), folder);
  EXPECT_EQ(utf8FromPath(written->filename()), sessionExportFileName(in.vehicleName, kAt));
  EXPECT_EQ(readWholeFile(*written).value, sessionExportHTML(in));
  // The status line and the open call both get the normalised path as UTF-8, so the expected text
  // is built the same way.
  const std::string shown = utf8FromPath(written->lexically_normal());
  EXPECT_EQ(told.status, std::vector<std::string>{"Zapisano raport HTML: " + shown});
  EXPECT_EQ(told.opened, std::vector<std::string>{shown});
  EXPECT_EQ(told.refreshed, 1);
  EXPECT_TRUE(told.boxes.empty());

  // The same vehicle within the same second: the later export replaces the earlier.
  in.frames.push_back(frame(0x133, {3}));
  ASSERT_TRUE(writeSessionExport(folder, in, told.shell()));
  EXPECT_EQ(readWholeFile(*written).value, sessionExportHTML(in));
  // File names go down to the second, so both exports have the same one. A single entry also shows
  // that the write left no temporary file beside the page.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(SessionExport, AFailedWriteShowsItsErrorAndChangesNothing) {
  testing::TempDir dir("sessionexport");
  const fs::path notAFolder = dir.path() / "Sessions";
  // A plain file at the folder's path makes creating the folder fail. The returned error is false
  // when the write went well, hence ASSERT_FALSE.
  ASSERT_FALSE(writeFileAtomic(notAFolder, "a file where the folder should be"));
  Told told;
  EXPECT_FALSE(writeSessionExport(notAFolder, baseInput(), told.shell()));
  ASSERT_EQ(told.boxes.size(), 1u);
  EXPECT_EQ(told.boxes[0].rfind("Raport HTML|16|", 0), 0u) << told.boxes[0];
  EXPECT_GT(told.boxes[0].size(), std::string("Raport HTML|16|").size());  // the error's own text
  // A failure speaks through the message box alone: no status, nothing opened, no refresh, and the
  // file in the way keeps its content.
  EXPECT_TRUE(told.status.empty());
  EXPECT_TRUE(told.opened.empty());
  EXPECT_EQ(told.refreshed, 0);
  EXPECT_EQ(readWholeFile(notAFolder).value, "a file where the folder should be");
}

}  // namespace
}  // namespace twk
