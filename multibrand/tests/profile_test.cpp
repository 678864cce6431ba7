/*
 * Tests decoder profiles from JSON text to decoded signal values. A profile is parsed and
 * validated, its enabled signals are compiled with their CAN IDs turned into numbers, and a
 * compiled signal then extracts bits from frame data and scales them. Most checks are tables that
 * start from one valid signal or profile and change a single thing, so a failure points at one
 * rule. The error texts are compared literally, which means that rewording one in the validator or
 * the parser breaks a row here. Only the last test touches the disk, inside a temporary folder.
 */
#include "multibrand/profile.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>

#include "common/file_write.h"
#include "testsupport/temp_dir.h"

namespace twk::multibrand {
namespace {

// The starting point for the changes made below. It has to pass validation as it stands, or rows
// meant for another check would report this signal's fault instead.
SignalDefinition validSignal() {
  SignalDefinition s;
  s.Enabled = true;
  s.FrameID = "0x7BB";
  s.Name = "SOC";
  s.Target = "soc";
  s.StartBit = 0;
  s.Length = 16;
  s.Factor = 0.01;
  s.ByteOrder = "big";
  return s;
}

// Puts an untouched signal at position 0 and the changed one at position 1, which is why the
// expected messages say signals[1]. A validator that looked only at the first signal, or reported
// the wrong position, would fail.
DecoderProfile profileWith(std::function<void(SignalDefinition&)> change, bool passive = true) {
  DecoderProfile p = defaultRenaultZoeProfile();
  p.PassiveOnly = passive;
  SignalDefinition s = validSignal();
  change(s);
  p.Signals = std::vector<SignalDefinition>{validSignal(), s};
  return p;
}

TEST(ProfileValidation, EachCheckWithItsText) {
  struct Case {
    const char* what;
    std::function<void(DecoderProfile&)> change;
    const char* message;  // "" for valid
  };
  // Wraps a change to one signal as a change to the whole profile, which it replaces. The captures
  // are copies because the returned function runs later, in the loop, after f and passive are
  // gone.
  auto sig = [](std::function<void(SignalDefinition&)> f, bool passive = true) {
    return [f, passive](DecoderProfile& p) { p = profileWith(f, passive); };
  };
  // Bit ranges end at 512, the bits of a 64-byte frame: 500 + 12 passes and 501 + 12 doesn't. The
  // rows that start at 2147483647 would overflow a 32-bit sum and could slip through as a negative
  // end. Direction and target are compared without case or surrounding blanks, but byte_order must
  // match exactly. The 0x7FF limit applies only when extended is explicitly false; left unset,
  // 0x800 passes.
  const Case cases[] = {
      {"valid", [](DecoderProfile&) {}, ""},
      {"schema", [](DecoderProfile& p) { p.SchemaVersion = 2; }, "unsupported profile schema 2"},
      {"profile id", [](DecoderProfile& p) { p.ProfileID = " \t"; }, "profile_id is required"},
      {"bad id", sig([](SignalDefinition& s) { s.FrameID = "7zz"; }), "signals[1]: invalid CAN ID \"7zz\""},
      {"empty id", sig([](SignalDefinition& s) { s.FrameID = "0x"; }), "signals[1]: empty CAN ID"},
      {"blank id", sig([](SignalDefinition& s) { s.FrameID = "  "; }), "signals[1]: empty CAN ID"},
      {"id over 32 bits", sig([](SignalDefinition& s) { s.FrameID = "100000000"; }),
       "signals[1]: invalid CAN ID \"100000000\""},
      {"29-bit", sig([](SignalDefinition& s) { s.FrameID = "0x20000000"; }), "signals[1]: CAN ID exceeds 29-bit range"},
      {"29-bit top", sig([](SignalDefinition& s) { s.FrameID = "1FFFFFFF"; }), ""},
      {"standard", sig([](SignalDefinition& s) { s.FrameID = "0x800"; s.Extended = false; }),
       "signals[1]: standard CAN ID exceeds 0x7FF"},
      {"standard absent", sig([](SignalDefinition& s) { s.FrameID = "0x800"; }), ""},
      {"standard true", sig([](SignalDefinition& s) { s.FrameID = "0x800"; s.Extended = true; }), ""},
      {"direction", sig([](SignalDefinition& s) { s.Direction = "up"; }), "signals[1]: direction must be RX, TX or empty"},
      {"direction rx", sig([](SignalDefinition& s) { s.Direction = " rx "; }), ""},
      {"passive tx", sig([](SignalDefinition& s) { s.Direction = "tx"; }), "signals[1]: passive profile cannot define TX signals"},
      {"active tx", sig([](SignalDefinition& s) { s.Direction = "TX"; }, false), ""},
      {"min_dlc -1", sig([](SignalDefinition& s) { s.MinDLC = -1; }), "signals[1]: min_dlc must be between 0 and 64"},
      {"min_dlc 65", sig([](SignalDefinition& s) { s.MinDLC = 65; }), "signals[1]: min_dlc must be between 0 and 64"},
      {"min_dlc 64", sig([](SignalDefinition& s) { s.MinDLC = 64; }), ""},
      {"length 0", sig([](SignalDefinition& s) { s.Length = 0; }), "signals[1]: invalid bit range"},
      {"length 65", sig([](SignalDefinition& s) { s.Length = 65; }), "signals[1]: invalid bit range"},
      {"start -1", sig([](SignalDefinition& s) { s.StartBit = -1; }), "signals[1]: invalid bit range"},
      {"start 500 + 12", sig([](SignalDefinition& s) { s.StartBit = 500; s.Length = 12; }), ""},
      {"start 501 + 12", sig([](SignalDefinition& s) { s.StartBit = 501; s.Length = 12; }), "signals[1]: invalid bit range"},
      {"start at int max", sig([](SignalDefinition& s) { s.StartBit = 2147483647; s.Length = 64; }),
       "signals[1]: invalid bit range"},
      {"byte order Big", sig([](SignalDefinition& s) { s.ByteOrder = "Big"; }), "signals[1]: byte_order must be little or big"},
      {"byte order blank", sig([](SignalDefinition& s) { s.ByteOrder = "big "; }), "signals[1]: byte_order must be little or big"},
      {"factor", sig([](SignalDefinition& s) { s.Factor = 0; }), "signals[1]: factor cannot be zero"},
      {"target", sig([](SignalDefinition& s) { s.Target = " "; }), "signals[1]: target is required"},
      {"index", sig([](SignalDefinition& s) { s.Target = " Cell_Voltage"; }), "signals[1]: indexed target requires index > 0"},
      {"index temperature", sig([](SignalDefinition& s) { s.Target = "temperature"; s.Index = 1; }), ""},
      {"mux range", sig([](SignalDefinition& s) { s.Mux = MuxCondition{510, 3, "big", 0}; }), "signals[1]: invalid mux bit range"},
      {"mux overflow", sig([](SignalDefinition& s) { s.Mux = MuxCondition{2147483647, 1, "big", 0}; }),
       "signals[1]: invalid mux bit range"},
      {"mux order", sig([](SignalDefinition& s) { s.Mux = MuxCondition{0, 8, "LITTLE", 0}; }),
       "signals[1]: mux byte_order must be little or big"},
      {"plausibility", sig([](SignalDefinition& s) { s.Plausibility = RangeCheck{2, 1}; }),
       "signals[1]: plausibility min exceeds max"},
      {"plausibility equal", sig([](SignalDefinition& s) { s.Plausibility = RangeCheck{1, 1}; }), ""},
      {"disabled invalid", sig([](SignalDefinition& s) { s.Enabled = false; s.FrameID = "zz"; }), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DecoderProfile p = defaultRenaultZoeProfile();
    c.change(p);
    // A valid profile gives an error whose text is empty, so one comparison covers both outcomes.
    EXPECT_EQ(ValidateProfile(p).text(), c.message);
  }
}

// A late check failing on one signal is reported before an early check failing on the next, so
// validation finishes a signal before moving on. The disabled signal isn't checked, but it still
// takes position 0, which keeps the reported number equal to the position in the file.
TEST(ProfileValidation, ChecksOneSignalBeforeTheNextAndCountsDisabledOnes) {
  DecoderProfile p = defaultRenaultZoeProfile();
  SignalDefinition disabled = validSignal();
  disabled.Enabled = false;
  disabled.FrameID = "nonsense";
  SignalDefinition first = validSignal();
  first.Factor = 0;  // check 11
  SignalDefinition second = validSignal();
  second.FrameID = "";  // check 3
  p.Signals = std::vector<SignalDefinition>{disabled, first, second};
  EXPECT_EQ(ValidateProfile(p).text(), "signals[1]: factor cannot be zero");

  // The ID is trimmed and its 0X prefix accepted in either case, just as in validation, so
  // whatever passes there also compiles.
  const auto [compiled, err] = compileProfile(profileWith([](SignalDefinition& s) { s.FrameID = " 0X18daf1db "; }));
  ASSERT_FALSE(err) << err.text();
  ASSERT_EQ(compiled.size(), 2u);
  EXPECT_EQ(compiled[1].id, 0x18DAF1DBu);

  p.Signals = std::vector<SignalDefinition>{disabled, validSignal()};
  const auto [onlyEnabled, err2] = compileProfile(p);
  ASSERT_FALSE(err2);
  // Disabled signals are left out, so positions in the compiled list can differ from those in the
  // profile: entry 0 here was signal 1.
  ASSERT_EQ(onlyEnabled.size(), 1u);
  EXPECT_EQ(onlyEnabled[0].id, 0x7BBu);
}

TEST(CANID, Forms) {
  for (const char* text : {"7BB", "0x7bb", " 0X7BB\t"}) {
    const auto [id, err] = parseCANID(text);
    EXPECT_FALSE(err) << text;
    EXPECT_EQ(id, 0x7BBu) << text;
  }
  EXPECT_EQ(parseCANID("0x").error.text(), "empty CAN ID");
  EXPECT_EQ(parseCANID("   ").error.text(), "empty CAN ID");
  EXPECT_EQ(parseCANID("7zz").error.text(), "invalid CAN ID \"7zz\"");
  // A minus sign is refused instead of wrapping round to a large unsigned ID.
  EXPECT_EQ(parseCANID("-1").error.text(), "invalid CAN ID \"-1\"");
  // The parser accepts the full 32 bits; the 29-bit and 11-bit limits belong to ValidateProfile,
  // so a caller that uses the parser alone has to check the range itself.
  EXPECT_EQ(parseCANID("FFFFFFFF").value, 0xFFFFFFFFu);
}

// For "big", bit 0 is the most significant bit of the first byte and the field reads onward from
// there. For "little", bit 0 is the least significant bit of the first byte and later bits weigh
// more. From 12 34, start 4 and length 12 gives 0x234 in big order; start 4 and length 8 in little
// order takes 0x3412 shifted right by four, whose low byte is 0x41.
TEST(ExtractSignal, BitNumberingAtTheEdgesOfAFrame) {
  struct Case {
    std::vector<uint8_t> data;
    int64_t start, length;
    const char* order;
    std::optional<uint64_t> field;
  };
  const std::vector<uint8_t> d{0x12, 0x34};
  const std::vector<uint8_t> eight{0x81, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xF8};
  // A field must lie wholly inside the data: start 8 with length 9 needs 17 bits of 16 and gives
  // nothing rather than a shortened value. Lengths outside 1 to 64 and negative starts give
  // nothing too, while the full 64 bits must work without a shift by the whole word width.
  const Case cases[] = {
      {d, 4, 12, "big", 0x234},
      {d, 4, 8, "little", 0x41},
      {d, 0, 16, "big", 0x1234},
      {d, 0, 16, "little", 0x3412},
      {d, 8, 9, "little", std::nullopt},
      {d, 8, 9, "big", std::nullopt},
      {d, 15, 1, "big", 0},
      {d, 15, 1, "little", 0},
      {d, 0, 1, "big", 0},
      {d, 4, 1, "little", 1},
      {d, 0, 16, "Big", 0x3412},  // anything but "big" reads least significant first
      {eight, 0, 64, "big", 0x81020304050607F8ull},
      {eight, 0, 64, "little", 0xF807060504030281ull},
      {eight, 56, 8, "little", 0xF8},
      {eight, 63, 1, "big", 0},
      {eight, 63, 1, "little", 1},
      {eight, 0, 65, "big", std::nullopt},
      {eight, 0, 0, "big", std::nullopt},
      {eight, -1, 8, "big", std::nullopt},
      {{}, 0, 1, "big", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << "+" << c.length << " " << c.order);
    // Comparing optionals keeps a field that reads as 0 apart from a field that couldn't be read.
    EXPECT_EQ(ExtractSignal(c.data, c.start, c.length, c.order), c.field);
  }
}

// Builds the compiled form directly, without ValidateProfile or compileProfile. The factor of 1
// makes the expected values equal to the raw field unless a row sets its own scale.
compiledSignal compiled(std::function<void(SignalDefinition&)> change) {
  SignalDefinition s = validSignal();
  s.Factor = 1;
  change(s);
  return compiledSignal{s, 0x7BB};
}

// A value passes through several steps and any of them can end in no value: the minimum length,
// the mux match, the bit field, the sign, the scale and the plausibility range. Scaling is raw *
// factor + offset, so 01 00 is 256 and gives 256 * 0.5 - 100 = 28.
TEST(DecodeSignalValue, SignedUnsignedScaleMuxAndPlausibility) {
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    std::function<void(SignalDefinition&)> change;
    std::optional<double> value;
  };
  auto byte0 = [](bool isSigned) {
    return [isSigned](SignalDefinition& s) {
      s.Length = 8;
      s.Signed = isSigned;
    };
  };
  // The signed 12-bit row starts at bit 60 and runs into the ninth byte, so loading only eight
  // bytes would lose its top eight bits. A mux field outside the data counts as no match even
  // though the row expects 0. Plausibility bounds are inclusive. With a factor of 1e300 the
  // product is infinite, which is dropped rather than passed on.
  const Case cases[] = {
      {"signed 0xFF", {0xFF}, byte0(true), -1},
      {"signed 0x80", {0x80}, byte0(true), -128},
      {"signed 0x7F", {0x7F}, byte0(true), 127},
      {"unsigned 0xFF", {0xFF}, byte0(false), 255},
      {"signed 64 bits", std::vector<uint8_t>(8, 0xFF), [](SignalDefinition& s) { s.Length = 64; s.Signed = true; }, -1},
      {"unsigned 64 bits", std::vector<uint8_t>(8, 0xFF), [](SignalDefinition& s) { s.Length = 64; },
       18446744073709551615.0},
      {"signed 12 little at the end",
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xFF},
       [](SignalDefinition& s) { s.StartBit = 60; s.Length = 12; s.Signed = true; s.ByteOrder = "little"; }, -1},
      {"factor and offset", {0x01, 0x00}, [](SignalDefinition& s) { s.Factor = 0.5; s.Offset = -100; }, 28},
      {"negative zero", {0x00}, [](SignalDefinition& s) { s.Length = 8; s.Factor = -1; }, 0},
      {"min dlc", {0x01, 0x00}, [](SignalDefinition& s) { s.MinDLC = 3; }, std::nullopt},
      {"mux matches", {0x02, 0x10}, [](SignalDefinition& s) { s.Mux = MuxCondition{0, 8, "big", 2}; s.StartBit = 8; s.Length = 8; }, 16},
      {"mux differs", {0x03, 0x10}, [](SignalDefinition& s) { s.Mux = MuxCondition{0, 8, "big", 2}; s.StartBit = 8; s.Length = 8; },
       std::nullopt},
      {"mux outside the data", {0x02, 0x10}, [](SignalDefinition& s) { s.Mux = MuxCondition{16, 8, "big", 0}; s.StartBit = 8; s.Length = 8; },
       std::nullopt},
      {"plausible equal bounds", {0x05}, [](SignalDefinition& s) { s.Length = 8; s.Plausibility = RangeCheck{5, 5}; }, 5},
      {"implausible", {0x06}, [](SignalDefinition& s) { s.Length = 8; s.Plausibility = RangeCheck{5, 5}; }, std::nullopt},
      {"infinite", std::vector<uint8_t>(8, 0xFF), [](SignalDefinition& s) { s.Length = 64; s.Factor = 1e300; }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto v = decodeSignalValue(compiled(c.change), c.data);
    // This has to be an ASSERT: the dereference of c.value below relies on both sides holding a
    // value.
    ASSERT_EQ(v.has_value(), c.value.has_value());
    if (v) {
      EXPECT_DOUBLE_EQ(*v, *c.value);
      // EXPECT_DOUBLE_EQ treats -0 and 0 as equal, so the sign needs its own check; 0 * -1 would
      // otherwise pass as minus zero.
      EXPECT_FALSE(std::signbit(*v) && *v == 0);
    }
  }
}

TEST(ProfileFile, ReadsKeysWithoutCaseAndIgnoresUnknownOnes) {
  // Parsing also validates, so the enabled signal carries every setting validation asks for. Keys
  // match in any case, and an unknown key is skipped along with whatever is nested in it.
  const auto [p, err] = ParseProfile(R"({"SCHEMA_VERSION": 1, "Profile_ID": "x", "brand": "RENAULT", "unknown": [1, {}],
    "passive_only": true, "signals": [{"Enabled": true, "frame_id": "7bb", "extended": null, "target": "soc",
    "length": 8, "factor": 1, "byte_order": "little", "mux": {"start_bit": 8, "length": 4, "byte_order": "big",
    "value": 18446744073709551615}, "plausibility": {"min": -1.5, "max": 2}}]})");
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(p.SchemaVersion, 1);
  EXPECT_EQ(p.ProfileID, "x");
  ASSERT_TRUE(p.Signals);
  ASSERT_EQ(p.Signals->size(), 1u);
  const SignalDefinition& s = p.Signals->front();
  EXPECT_TRUE(s.Enabled);
  // A null counts as not set, which matters because an explicit false would switch on the 11-bit
  // limit.
  EXPECT_FALSE(s.Extended.has_value());
  ASSERT_TRUE(s.Mux);
  // The largest 64-bit value has to survive exactly; going through a double would round it up to 2
  // to the power of 64.
  EXPECT_EQ(s.Mux->Value, 18446744073709551615ull);
  ASSERT_TRUE(s.Plausibility);
  EXPECT_EQ(s.Plausibility->Min, -1.5);

  const auto nullSignals = ParseProfile(R"({"schema_version": 1, "profile_id": "x", "signals": null})");
  ASSERT_FALSE(nullSignals.error);
  // A null list stays distinct from an empty one, and ProfileJSON writes the two differently.
  EXPECT_FALSE(nullSignals.value.Signals.has_value());
}

TEST(ProfileFile, BrokenOversizedDeepAndOverflowingFiles) {
  struct Case {
    const char* what;
    std::string text;
    const char* start;  // the error begins with this
  };
  // The depth limit holds under an ignored key as well, so unknown content can't be used to nest
  // without bound.
  std::string deep = R"({"schema_version": 1, "profile_id": "x", "unknown": )" + std::string(100, '[') +
                     std::string(100, ']') + "}";
  // The description alone reaches the size limit, so the JSON around it pushes the text over.
  std::string huge = R"({"schema_version": 1, "profile_id": "x", "description": ")" +
                     std::string(MaxProfileFileBytes, 'a') + "\"}";
  std::string many = R"({"schema_version": 1, "profile_id": "x", "signals": [)";
  // The loop runs to and including the limit, which makes 4097 signals, one too many.
  for (std::size_t i = 0; i <= MaxProfileSignals; ++i) many += i ? ",{}" : "{}";
  many += "]}";
  // 4294967297 is 2 to the power of 32 plus 1; cut to 32 bits it would become 1 and pass as a
  // supported schema. An integer field refuses 1.0 although its value is whole. The last row has
  // well-formed JSON with numbers that fit, so it is validation and not parsing that stops it, and
  // its message lacks the "profile JSON: " prefix.
  const Case cases[] = {
      {"syntax", "{\"schema_version\": 1,", "profile JSON: "},
      {"not an object", "[1]", "profile JSON: expected an object"},
      {"fraction for an integer", R"({"schema_version": 1.0, "profile_id": "x"})", "profile JSON: schema_version: expected an integer"},
      {"text for a number", R"({"schema_version": 1, "profile_id": "x", "signals": [{"factor": "1"}]})",
       "profile JSON: signals[0].factor: expected a number"},
      {"integer beyond 32 bits", R"({"schema_version": 4294967297, "profile_id": "x"})",
       "profile JSON: schema_version: expected a 32-bit integer"},
      {"negative mux value", R"({"schema_version": 1, "profile_id": "x", "signals": [{"mux": {"value": -1}}]})",
       "profile JSON: signals[0].mux.value: expected an unsigned integer"},
      {"start bit beyond 32 bits", R"({"schema_version": 1, "profile_id": "x", "signals": [{"start_bit": 9999999999}]})",
       "profile JSON: signals[0].start_bit: expected a 32-bit integer"},
      {"deep", deep, "profile JSON: nested deeper than 16 levels"},
      {"oversized", huge, "profile JSON: larger than 1048576 bytes"},
      {"too many signals", many, "profile JSON: signals: more than 4096 signals"},
      {"fails validation", R"({"schema_version": 3})", "unsupported profile schema 3"},
      {"overflowing range", R"({"schema_version": 1, "profile_id": "x", "signals": [{"enabled": true, "frame_id": "1",
         "target": "soc", "start_bit": 2147483647, "length": 64, "factor": 1, "byte_order": "big"}]})",
       "signals[0]: invalid bit range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto [p, err] = ParseProfile(c.text);
    ASSERT_TRUE(err);
    // rfind with position 0 tests for a prefix; the rest of a syntax message is left open.
    EXPECT_EQ(err.text().rfind(c.start, 0), 0u) << err.text();
    // A failed parse hands back an empty profile, not the part read so far: several rows had
    // already supplied the ID "x".
    EXPECT_EQ(p.ProfileID, "");
  }
}

TEST(ProfileFile, WritesFieldOrderEscapesAndNoFinalLineBreak) {
  DecoderProfile p = profileWith([](SignalDefinition& s) {
    s.Name = "<a & b>";
    s.Extended = false;
    // Minus zero is to be written as a plain 0, which the check on the dumped offset confirms.
    s.Offset = -0.0;
    s.Mux = MuxCondition{0, 4, "big", 3};
  });
  // An empty description is left out of the output, as the key list below shows.
  p.Description = "";
  const std::string text = ProfileJSON(p);
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.find("\\u003ca \\u0026 b\\u003e"), std::string::npos);
  EXPECT_NE(text.find("\n  \"signals\": [\n    {\n      \"enabled\": true,"), std::string::npos) << text;
  // ordered_json keeps the keys as written; the default nlohmann type sorts them and would hide a
  // wrong order.
  const auto j = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"schema_version", "profile_id", "brand", "model", "platform", "passive_only",
                                            "signals"}));
  keys.clear();
  for (auto it = j["signals"][1].begin(); it != j["signals"][1].end(); ++it) keys.push_back(it.key());
  // Settings left at their defaults, such as unit, direction and plausibility, are omitted.
  // extended appears although it is false, because it was set, and offset is written even when
  // zero.
  EXPECT_EQ(keys, (std::vector<std::string>{"enabled", "frame_id", "extended", "name", "target", "start_bit", "length",
                                            "factor", "offset", "byte_order", "mux"}));
  EXPECT_EQ(j["signals"][1]["offset"].dump(), "0");

  DecoderProfile noList = defaultRenaultZoeProfile();
  noList.Signals.reset();
  EXPECT_NE(ProfileJSON(noList).find("\"signals\": null"), std::string::npos);
  EXPECT_NE(ProfileJSON(defaultRenaultZoeProfile()).find("\"signals\": []"), std::string::npos);
}

TEST(ProfileFile, LoadAndSave) {
  twk::testing::TempDir tmp("profile");
  const auto path = tmp.path() / "renault_zoe_profile.json";
  DecoderProfile invalidDefault;
  invalidDefault.ProfileID = "caller's";
  // A missing file is no error: the caller's own default comes back.
  auto [missing, missingErr] = LoadProfile(path, invalidDefault);
  EXPECT_FALSE(missingErr);
  EXPECT_EQ(missing.ProfileID, "caller's");

  const DecoderProfile p = profileWith([](SignalDefinition& s) { s.Mux = MuxCondition{0, 4, "big", 3}; s.Unit = "°C"; });
  ASSERT_FALSE(SaveProfile(path, p));
  const auto [loaded, err] = LoadProfile(path, invalidDefault);
  ASSERT_FALSE(err) << err.text();
  // Comparing the written forms covers the fields that get saved, including the mux and the
  // non-ASCII unit.
  EXPECT_EQ(ProfileJSON(loaded), ProfileJSON(p));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 1);  // no temporary left

  DecoderProfile invalid = p;
  invalid.SchemaVersion = 0;
  // Saving validates before it writes, so a refused profile leaves the earlier file in place.
  EXPECT_EQ(SaveProfile(path, invalid).text(), "unsupported profile schema 0");
  EXPECT_EQ(readWholeFile(path).value, ProfileJSON(p));  // untouched

  // Writes the text directly, since SaveProfile can only produce well-formed JSON.
  ASSERT_FALSE(writeFileAtomic(path, "{broken"));
  const auto [broken, brokenErr] = LoadProfile(path, invalidDefault);
  EXPECT_EQ(brokenErr.text().rfind("profile JSON: ", 0), 0u);
  // A file that exists but can't be parsed doesn't fall back to the caller's default, so the
  // caller has to look at the error before using the profile.
  EXPECT_EQ(broken.ProfileID, "");

  const auto [folder, folderErr] = LoadProfile(tmp.path(), invalidDefault);
  // A path that exists but can't be read as a file is an error, unlike a missing one.
  EXPECT_TRUE(folderErr);
}

}  // namespace
}  // namespace twk::multibrand
