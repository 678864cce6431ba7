/*
 * Exercises the path of a signal map from JSON text to stored values: parsing yields definitions,
 * compiling drops the unusable ones, and the resulting list decodes CAN frames into a value store.
 * A parse error rejects the whole text, whereas an unusable entry just disappears at compile time.
 * The file tests add loading from disk, where a broken file must leave the map in force untouched.
 * The status line and the language are process-wide state that outlives a single test.
 */
#include "link/signal_map.h"

#include <gtest/gtest.h>

#include "link/tests/test_values.h"

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "services/language.h"
#include "app/status.h"
#include "common/file_write.h"
#include "link/decoded_values.h"

namespace twk {
namespace {

namespace fs = std::filesystem;

using testing::at;

// The number of bytes passed is also the length of the frame data, so a short list makes a short
// frame. Extended and Direction keep their defaults unless a test sets them.
CANFrame mapFrame(uint32_t id, std::initializer_list<uint8_t> bytes, int ms = 0) {
  CANFrame f;
  f.ID = id;
  f.Data = FrameData(bytes);
  f.Time = at(ms);
  return f;
}

// A parse error is reported with EXPECT because gtest's ASSERT macros need a function returning
// void; the test then goes on with whatever definitions came back.
CompiledSignalList compile(std::string_view json) {
  auto [defs, err] = parseSignalMap(json);
  EXPECT_FALSE(err) << err.text();
  return CompiledSignalList(compileSignalMap(defs));
}

class TempFolder {
 public:
  TempFolder() {
    std::random_device rd;
    // The random suffix makes it unlikely that test programs running at the same time share a
    // folder.
    path_ = fs::temp_directory_path() / ("twk-signal-map-" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    // Uses the overload with an error code, since an exception leaving a destructor would end the
    // test program.
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

TEST(SignalMap, EntryWithFactorZeroAndNoByteOrder) {
  // The odd spellings "Enabled", "ID" and "STARTBIT" are deliberate: keys match in any letter
  // case. A factor of 0 is replaced by 1, otherwise every value would decode to 0.
  CompiledSignalList list = compile(
      R"([{"Enabled":true,"ID":"0X7BB","section":"Zoe","name":"Napięcie","STARTBIT":8,"length":16,"factor":0,"unit":"V"}])");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.signals()[0].FrameID, 0x7BBu);
  EXPECT_EQ(list.signals()[0].Factor, 1.0);
  EXPECT_EQ(list.signals()[0].ByteOrder, "little");
  DecodedValues values;
  // Start bit 8 skips the first byte; the next two, 0x34 and 0x12, are read low byte first and
  // give 0x1234.
  list.decode(mapFrame(0x7BB, {0xFF, 0x34, 0x12, 0xFF}, 5), values);
  // Differs only in its identifier, so it must not overwrite the value or the time stored by the
  // frame before it.
  list.decode(mapFrame(0x7BC, {0xFF, 0x00, 0x00, 0xFF}), values);
  const DecodedValue* v = values.find("Zoe", "Napięcie");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Value, 0x1234);
  EXPECT_EQ(v->Unit, "V");
  EXPECT_EQ(v->Time, at(5));
}

TEST(SignalMap, WhichEntriesAreKept) {
  struct Case {
    const char* entry;
    bool kept;
  } cases[] = {
      {R"({"enabled":true,"id":"0x7BB","length":8})", true},
      {R"({"enabled":true,"id":"7bb","length":8})", true},
      {R"({"enabled":true,"id":"0x 7BB ","length":8})", true},   // trimmed after the prefix
      {R"({"enabled":true,"id":" 0x7BB","length":8})", false},   // the prefix goes before trimming
      {R"({"enabled":true,"id":"0x0x7BB","length":8})", false},
      {R"({"enabled":true,"id":"0xFFFFFFFF","length":8})", true},
      {R"({"enabled":true,"id":"0x100000000","length":8})", false},
      {R"({"enabled":true,"id":"-7BB","length":8})", false},
      {R"({"enabled":true,"id":"","length":8})", false},
      {R"({"enabled":false,"id":"0x7BB","length":8})", false},
      {R"({"id":"0x7BB","length":8})", false},
      {R"({"enabled":true,"id":"0x7BB","length":0})", false},
      {R"({"enabled":true,"id":"0x7BB","length":65})", false},
      {R"({"enabled":true,"id":"0x7BB","length":64,"startBit":-1})", false},
      {R"({"enabled":true,"id":"0x7BB","length":64,"startBit":0,"comment":"unknown keys are ignored"})", true},
  };
  for (const Case& c : cases) {
    auto [defs, err] = parseSignalMap(std::string("[") + c.entry + "]");
    ASSERT_FALSE(err) << c.entry << ": " << err.text();
    // Each entry parses without error, so it is compiling that drops the unusable ones, and it
    // does so without a message.
    EXPECT_EQ(compileSignalMap(defs).size(), c.kept ? 1u : 0u) << c.entry;
  }
}

TEST(SignalMap, InvalidFiles) {
  // One bad entry fails the whole text. The list covers a wrong top-level type, wrong field types,
  // a non-object entry, cut-off or empty input, and text after the closing bracket.
  for (const char* text : {R"({"enabled":true})", R"([{"enabled":"yes"}])", R"([{"length":"8"}])",
                           R"([{"length":8.5}])", R"([{"id":7}])", R"([3])", "[", "", "[{}]x"}) {
    auto [defs, err] = parseSignalMap(text);
    EXPECT_TRUE(err) << text;
    EXPECT_FALSE(err.text().empty()) << text;
  }
  // A null file counts as an empty list, and a null entry or field parses without error. Nothing
  // compiles, since none of these texts enables an entry.
  for (const char* text : {"null", "[]", " [null] ", R"([{"unit":null}])"}) {
    auto [defs, err] = parseSignalMap(text);
    EXPECT_FALSE(err) << text << ": " << err.text();
    EXPECT_TRUE(compileSignalMap(defs).empty()) << text;
  }
}

// Range is checked on the full number before it is narrowed to 32 bits. 4294967304 is 2^32 + 8, so
// plain narrowing would turn it into a believable start bit of 8. Messages count entries from 1,
// and 1e3 is refused because it is written as a floating-point number.
TEST(SignalMap, WholeNumbersAreCheckedBeforeTheyBecomeFields) {
  struct Case {
    const char* text;
    const char* error;  // "" when the file is valid
  } cases[] = {
      {R"([{"startBit":4294967304}])", R"(entry 1: "startBit" 4294967304 is out of range (-2147483648 to 2147483647))"},
      {R"([{"length":-2147483649}])", R"(entry 1: "length" -2147483649 is out of range (-2147483648 to 2147483647))"},
      {R"([{},{"length":18446744073709551615}])",
       R"(entry 2: "length" 18446744073709551615 is out of range (-2147483648 to 2147483647))"},
      {R"([{"startBit":1e3}])", R"(entry 1: "startBit" must be an integer)"},
      {R"([{"startBit":2147483647,"length":-2147483648}])", ""},
  };
  for (const Case& c : cases) {
    auto [defs, err] = parseSignalMap(c.text);
    EXPECT_EQ(err.text(), c.error) << c.text;
  }
  // The largest start bit that fits is kept and never decodes past the frame.
  CompiledSignalList list = compile(R"([{"enabled":true,"id":"1","section":"S","name":"n","startBit":2147483647,"length":64}])");
  ASSERT_EQ(list.size(), 1u);
  DecodedValues values;
  // Start bit plus length, 2147483647 + 64, exceeds a 32-bit int. A fit check that wrapped to a
  // negative sum would accept this field and read outside the eight bytes.
  list.decode(mapFrame(0x1, {1, 2, 3, 4, 5, 6, 7, 8}), values);
  EXPECT_TRUE(values.empty());
}

TEST(SignalMap, AValueBeyondTheFloatRangeIsNotStored) {
  CompiledSignalList list = compile(R"([
    {"enabled":true,"id":"1","section":"S","name":"huge","startBit":0,"length":64,"factor":1e308},
    {"enabled":true,"id":"1","section":"S","name":"fine","startBit":0,"length":8,"factor":1e300}
  ])");
  DecodedValues values;
  // The raw 64-bit value is about 1.8e19, and times 1e308 it overflows to infinity, so nothing is
  // stored. The 8-bit field gives 255 * 1e300, which still fits a double, and is unaffected by its
  // neighbour.
  list.decode(mapFrame(0x1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), values);
  EXPECT_EQ(values.find("S", "huge"), nullptr);
  ASSERT_NE(values.find("S", "fine"), nullptr);
  EXPECT_EQ(values.find("S", "fine")->Value, 255 * 1e300);
}

TEST(SignalMap, BigEndianAndSignedFields) {
  CompiledSignalList list = compile(R"([
    {"enabled":true,"id":"100","section":"T","name":"big12","startBit":12,"length":16,"byteOrder":"Big"},
    {"enabled":true,"id":"100","section":"T","name":"big16","startBit":16,"length":16,"byteOrder":"Big"},
    {"enabled":true,"id":"100","section":"T","name":"signed","startBit":0,"length":12,"signed":true,"factor":0.5,"offset":10},
    {"enabled":true,"id":"100","section":"T","name":"unsigned","startBit":0,"length":12},
    {"enabled":true,"id":"100","section":"T","name":"s64","startBit":0,"length":64,"signed":true},
    {"enabled":true,"id":"100","section":"T","name":"tooLong","startBit":60,"length":8}
  ])");
  DecodedValues values;
  // The big-endian field at bit 16 reads bytes 2 and 3 as 0x1234; the one at bit 12 does not start
  // on a byte boundary and stores nothing. Twelve set bits are 4095 unsigned but -1 signed, hence
  // -1 * 0.5 + 10 = 9.5. The last entry would need bits 60 to 67 of a 64-bit frame.
  list.decode(mapFrame(0x100, {0xFF, 0xFF, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFF}), values);
  EXPECT_EQ(values.find("T", "big12"), nullptr);
  EXPECT_EQ(values.find("T", "big16")->Value, 0x1234);
  EXPECT_EQ(values.find("T", "signed")->Value, -1 * 0.5 + 10);
  EXPECT_EQ(values.find("T", "unsigned")->Value, 4095);
  EXPECT_EQ(values.find("T", "s64")->Value, static_cast<double>(static_cast<int64_t>(0xFFFFFFFF3412FFFFull)));
  EXPECT_EQ(values.find("T", "tooLong"), nullptr);
}

TEST(SignalMap, LaterEntryWinsAndShortFramesKeepTheOldValue) {
  CompiledSignalList list = compile(R"([
    {"enabled":true,"id":"200","section":"S","name":"n","startBit":0,"length":8},
    {"enabled":true,"id":"201","section":"S","name":"other","startBit":0,"length":8},
    {"enabled":true,"id":"200","section":"S","name":"n","startBit":8,"length":8}
  ])");
  DecodedValues values;
  // Both entries for 0x200 write the same section and name in list order, so the 1 from the first
  // byte is replaced by the 2 from the second.
  list.decode(mapFrame(0x200, {1, 2}), values);
  EXPECT_EQ(values.find("S", "n")->Value, 2);
  list.decode(mapFrame(0x200, {9}, 10), values);  // the second entry does not fit: the first one's value stays
  EXPECT_EQ(values.find("S", "n")->Value, 9);
  // An empty frame fits neither entry, so even the time stamp stays that of the last frame that
  // decoded.
  list.decode(mapFrame(0x200, {}, 20), values);
  EXPECT_EQ(values.find("S", "n")->Time, at(10));
}

TEST(SignalMap, DecodesSentAndExtendedFrames) {
  CompiledSignalList list =
      compile(R"([{"enabled":true,"id":"18DAF1DB","section":"S","name":"ext","startBit":0,"length":8}])");
  DecodedValues values;
  CANFrame f = mapFrame(0x18DAF1DB, {42});
  // Only the identifier decides a match: the entry says nothing about extended or sent frames, and
  // neither property may keep the frame from decoding.
  f.Extended = true;
  f.Direction = FrameDirection::TX;
  list.decode(f, values);
  EXPECT_EQ(values.find("S", "ext")->Value, 42);
}

TEST(SignalMap, ListFollowsTheStoreItIsUsedWith) {
  CompiledSignalList list = compile(R"([{"enabled":true,"id":"1","section":"S","name":"n","startBit":0,"length":8}])");
  DecodedValues a, b;
  // Interning another name first makes the two stores differ in content before the list meets
  // them. Decoding into a, then b, then a again shows that nothing remembered from one store is
  // used on the other. An interned name without a value is still not found.
  b.intern("X", "shift");
  list.decode(mapFrame(1, {5}), a);
  list.decode(mapFrame(1, {6}), b);
  list.decode(mapFrame(1, {7}), a);
  EXPECT_EQ(a.find("S", "n")->Value, 7);
  EXPECT_EQ(b.find("S", "n")->Value, 6);
  EXPECT_EQ(b.find("X", "shift"), nullptr);
}

TEST(SignalMapFile, MissingBrokenAndUserFiles) {
  TempFolder dir;
  const fs::path file = dir.path() / "signal_map.json";
  // Starts with one signal so that the missing file can be seen to clear the list.
  CompiledSignalList list = compile(R"([{"enabled":true,"id":"1","length":8}])");
  ASSERT_EQ(list.size(), 1u);

  // Missing: an empty map, no message.
  setStatus("");
  EXPECT_FALSE(loadSignalMapFile(file, list));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(pendingStatusText(), "");

  // The sample: two disabled entries.
  ASSERT_FALSE(writeFileAtomic(file, signalMapSampleText()));
  EXPECT_FALSE(loadSignalMapFile(file, list));
  EXPECT_TRUE(list.empty());

  // A user signal decodes into the decoded values.
  ASSERT_FALSE(writeFileAtomic(file, R"([{"enabled":true,"id":"0x3D8","section":"Moje","name":"Licznik",
      "startBit":0,"length":16,"factor":0.5,"unit":"km"}])"));
  EXPECT_FALSE(loadSignalMapFile(file, list));
  ASSERT_EQ(list.size(), 1u);
  DecodedValues values;
  // 0x10, 0x27 is 0x2710 low byte first, which is 10000; times 0.5 that gives 5000.
  decodeFrameLocked(mapFrame(0x3D8, {0x10, 0x27}), list, values);
  ASSERT_NE(values.find("Moje", "Licznik"), nullptr);
  EXPECT_EQ(values.find("Moje", "Licznik")->Value, 5000);

  // Broken: the map in force stays and the status line explains why.
  ASSERT_FALSE(writeFileAtomic(file, R"([{"enabled":true,"id":"0x3D8",)"));
  const Error err = loadSignalMapFile(file, list);
  EXPECT_TRUE(err);
  EXPECT_EQ(list.size(), 1u);
  const std::string status = pendingStatusText();
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test. The parser's own message must follow somewhere in the same line.
  EXPECT_EQ(status.rfind("Błąd signal_map.json: ", 0), 0u) << status;
  EXPECT_NE(status.find(err.text()), std::string::npos);

  // Well-formed JSON that is not a list counts as broken too, and the previous signal stays.
  ASSERT_FALSE(writeFileAtomic(file, R"({"enabled":true})"));
  EXPECT_TRUE(loadSignalMapFile(file, list));
  EXPECT_EQ(list.size(), 1u);

  // Unlike a broken file, null loads successfully and therefore does empty the map.
  ASSERT_FALSE(writeFileAtomic(file, "null"));
  EXPECT_FALSE(loadSignalMapFile(file, list));
  EXPECT_TRUE(list.empty());
}

TEST(SignalMapFile, SampleTextIsTheBuiltInTemplate) {
  const std::string text(signalMapSampleText());
  EXPECT_EQ(text.front(), '[');
  EXPECT_EQ(text.back(), ']');  // no line feed after the bracket
  // Three line feeds make four lines: the opening bracket, one line for each of the two entries,
  // and the closing bracket.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  EXPECT_EQ(text.substr(0, 4), "[\n  ");
  // The ordered variant keeps keys as written; plain nlohmann::json would sort them and hide a
  // change of order from the comparison below.
  const auto json = nlohmann::ordered_json::parse(text);
  ASSERT_EQ(json.size(), 2u);
  std::vector<std::string> keys;
  for (const auto& [k, v] : json[0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"enabled", "id", "section", "name", "startBit", "length", "factor",
                                            "offset", "unit", "signed", "byteOrder"}));
  EXPECT_EQ(json[0]["name"], "PRZYKŁAD — napięcie pakietu");
  EXPECT_EQ(json[0]["factor"], 0.1);
  EXPECT_EQ(json[1]["section"], "Alerty / DTC");
  EXPECT_EQ(json[1]["startBit"], 3);
  EXPECT_EQ(json[1]["unit"], "bool");
  EXPECT_EQ(json[1]["enabled"], false);
}

TEST(SignalMapStatus, TextByLanguageAndCount) {
  uiLanguage = 1;
  EXPECT_EQ(signalMapStatusText(3), "Signal map: 3 active definitions from signal_map.json.");
  // Language 4 is expected to show the Polish sentence here.
  uiLanguage = 4;
  EXPECT_EQ(signalMapStatusText(3), "Mapa sygnałów: 3 aktywnych definicji z signal_map.json.");
  uiLanguage = 2;
  EXPECT_EQ(signalMapStatusText(0).rfind("Signalzuordnung: 0 aktive Definitionen.", 0), 0u);
  // The language is global, so it is put back to 0 for the tests that run afterwards.
  uiLanguage = 0;
}

}  // namespace
}  // namespace twk
