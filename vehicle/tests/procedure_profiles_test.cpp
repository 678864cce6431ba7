// The procedure profile file and the readers of its values.
#include <gtest/gtest.h>

#include <filesystem>

#include "services/folders.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "testsupport/temp_dir.h"
#include "vehicle/procedure_profiles.h"

namespace twk {
namespace {

// Items may carry 0x or 0X and are split at blanks, commas, semicolons, colons and dashes, so "-1"
// reads as the byte 0x01. An item must fit one byte: "f190" and "100" are refused whole rather
// than cut into pairs. The error quotes the item without its 0x, which is why "0xzz" is reported
// as "zz".
TEST(ProcedureProfiles, HexDataReadsEveryAllowedFormAndNamesTheFaultyItem) {
  struct Case {
    const char* text;
    // The largest byte count accepted, repeated in the length error as 1..max. Zero lifts the
    // upper bound, so the nine bytes refused with 8 pass with 0.
    int max;
    std::vector<uint8_t> bytes;
    const char* error;
  };
  const Case cases[] = {
      {"0x22,f1-90", 8, {0x22, 0xF1, 0x90}, ""},
      {" 31;01 : ff 0X00 ", 8, {0x31, 0x01, 0xFF, 0x00}, ""},
      {"a", 8, {0x0A}, ""},
      {"22 f190", 8, {}, "nieprawidłowy bajt \"f190\""},
      {"22 0xzz", 8, {}, "nieprawidłowy bajt \"zz\""},
      {"22 -1", 8, {0x22, 0x01}, ""},  // "-" separates
      {"1 2 3 4 5 6 7 8 9", 8, {}, "payload musi zawierać 1..8 bajtów"},
      {"", 8, {}, "payload musi zawierać 1..8 bajtów"},
      {" , ; ", 4096, {}, "payload musi zawierać 1..4096 bajtów"},
      {"1 2 3 4 5 6 7 8 9", 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}, ""},
      {"100", 8, {}, "nieprawidłowy bajt \"100\""},
      {"+1", 8, {}, "nieprawidłowy bajt \"+1\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto [bytes, err] = parseProcedureHexData(c.text, c.max);
    EXPECT_EQ(err.text(), c.error);
    // Bytes are compared on success alone; the empty lists in the failing rows promise nothing
    // about what comes back beside an error.
    if (!err) EXPECT_EQ(bytes, c.bytes);
  }
}

// A CAN identifier may have up to 29 bits, so 0x1FFFFFFF passes and 0x20000000 is refused. Blanks
// around the number are trimmed, but one inside it, as in "0x 12", is an error.
TEST(ProcedureProfiles, IdentifiersAndAddressesKeepTheirWidth) {
  EXPECT_EQ(parseProcedureCANID("18DAF1DB").value, 0x18DAF1DBu);
  EXPECT_EQ(parseProcedureCANID(" 0x7e0 ").value, 0x7E0u);
  EXPECT_EQ(parseProcedureCANID("0x1FFFFFFF").value, 0x1FFFFFFFu);
  for (const char* bad : {"0x20000000", "", "0x", "7g0", "-1", "0x 12"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(parseProcedureCANID(bad).error);
  }
  EXPECT_EQ(parseProcedureLogicalAddress("0x0E80", 1).value, 0x0E80);
  EXPECT_EQ(parseProcedureLogicalAddress("e80", 1).value, 0x0E80);
  // Blank text yields the second argument as the default. Text that holds a number wins over it:
  // "e80" with the default 1 gives 0x0E80.
  EXPECT_EQ(parseProcedureLogicalAddress("  ", 0x0E00).value, 0x0E00);
  // 0x1FFFF needs 17 bits and a logical address has 16, so it is refused instead of being cut to
  // 0xFFFF. The message shows the text in lower case and without 0x.
  EXPECT_EQ(parseProcedureLogicalAddress("0x1FFFF", 1).error.text(), "nieprawidłowy adres logiczny \"1ffff\"");
  EXPECT_EQ(parseProcedureLogicalAddress("0xq", 1).error.text(), "nieprawidłowy adres logiczny \"q\"");
}

// An empty prefix accepts the reply, which lets a step leave its expectation open. A reply shorter
// than the prefix gives false: the two bytes 71 01 cannot satisfy 71 01 02.
TEST(ProcedureProfiles, ReplyPrefixes) {
  const std::vector<uint8_t> reply = {0x71, 0x01, 0xFF, 0x00};
  EXPECT_TRUE(responseHasPrefix(reply, "").value);
  EXPECT_TRUE(responseHasPrefix(reply, " 71 01 ").value);
  EXPECT_FALSE(responseHasPrefix(reply, "71 02").value);
  EXPECT_FALSE(responseHasPrefix({reply.data(), 2}, "71 01 02").value);
  EXPECT_EQ(responseHasPrefix(reply, "zz").error.text(), "nieprawidłowy bajt \"zz\"");
}

// An unknown name is passed on in upper case and not replaced by the default, so the caller can
// still refuse it by name.
TEST(ProcedureProfiles, TransportIsTrimmedUpperCaseAndDefaultsToCAN) {
  NativeProcedureProfile p;
  EXPECT_EQ(procedureTransport(p), "CAN_J2534");
  p.transport = "  can_j2534 ";
  EXPECT_EQ(procedureTransport(p), "CAN_J2534");
  p.transport = "doip_uds";
  EXPECT_EQ(procedureTransport(p), "DOIP_UDS");
  p.transport = "serial";
  EXPECT_EQ(procedureTransport(p), "SERIAL");
}

// Key names match in any case, the unknown "extra" is skipped, and null steps become an empty
// list.
TEST(ProcedureProfiles, DecodingMatchesKeysInAnyCaseAndRefusesWrongTypes) {
  auto [file, err] = decodeNativeProcedureFile(R"({"Version":7,"PROFILES":[{"Key":"clear_dtc","verified":true,
    "extra":{"x":1},"steps":[{"CAN_ID":"7e0","data":"02 10 03","Repeat":3,"interval_ms":100}]},
    {"key":"purge_3y","steps":null}]})");
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(file.version, 7);
  ASSERT_EQ(file.profiles.size(), 2u);
  EXPECT_EQ(file.profiles[0].key, "clear_dtc");
  EXPECT_TRUE(file.profiles[0].verified);
  ASSERT_EQ(file.profiles[0].steps.size(), 1u);
  EXPECT_EQ(file.profiles[0].steps[0].canID, "7e0");
  EXPECT_EQ(file.profiles[0].steps[0].repeat, 3);
  EXPECT_EQ(file.profiles[0].steps[0].intervalMs, 100);
  EXPECT_TRUE(file.profiles[1].steps.empty());

  // Values are not converted to fit: "yes" is no boolean, 1.5 no repeat count, and 99999999999
  // lies beyond a 32-bit integer. An object in place of the profile list, a top-level array and
  // cut-off or empty text fail too.
  for (const char* bad : {R"({"profiles":[{"key":"a","verified":"yes"}]})", R"({"profiles":[{"steps":[{"repeat":1.5}]}]})",
                          R"({"profiles":{"key":"a"}})", R"({"profiles":[{"key":5}]})", R"([1,2])", "{", "",
                          R"({"profiles":[{"steps":[{"repeat":99999999999}]}]})"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(decodeNativeProcedureFile(bad).error);
  }
}

TEST(ProcedureProfiles, ValidationNamesTheFirstBadStepForItsTransport) {
  struct Case {
    const char* transport;
    NativeProcedureStep step;
    const char* tester;
    const char* error;  // a part of the text; "" for none
  };
  const Case cases[] = {
      {"", {"7e0", "02 10 03"}, "", ""},
      {"CAN_J2534", {"", "02"}, "", "krok 2: identyfikator CAN"},
      {"CAN_J2534", {"0x20000000", "02"}, "", "krok 2: identyfikator CAN"},
      {"CAN_J2534", {"7e0", "1 2 3 4 5 6 7 8 9"}, "", "krok 2: payload musi zawierać 1..8 bajtów"},
      {"DOIP_UDS", {"", "31 01 ff 00", "71 01"}, "", ""},
      {"DOIP_UDS", {"", "31 01", "zz"}, "", "krok 2: nieprawidłowy bajt \"zz\""},
      {"DOIP_UDS", {"", ""}, "", "krok 2: payload musi zawierać 1..4096 bajtów"},
      {"DOIP_UDS", {"", "10 03"}, "0x1FFFF", "tester address: nieprawidłowy adres logiczny"},
      {"LEGACY_SECETH", {"", ""}, "", ""},  // never transmits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.transport) + " " + c.error);
    NativeProcedureProfile p;
    p.transport = c.transport;
    p.testerLogicalAddress = c.tester;
    // The first step is a good one, so a reported "krok 2" shows both that checking went past it
    // and that steps are counted from one.
    p.steps = {{"7e0", "01", "00"}, c.step};
    if (std::string(c.transport) == "DOIP_UDS") p.steps[0].expectedResponsePrefix = "";
    const Error err = validateNativeProcedureProfile(p);
    if (std::string(c.error).empty()) {
      EXPECT_FALSE(err) << err.text();
    } else {
      EXPECT_NE(err.text().find(c.error), std::string::npos) << err.text();
    }
  }
}

// Summaries show the values as read, not as typed: the data "1" becomes 01, and repeat counts of
// -2 and 0 both become 1.
TEST(ProcedureProfiles, StepSummariesShortenLongRequestsAndDigestFollowsEveryValue) {
  NativeProcedureProfile can;
  can.steps = {{"18daf1db", "02 10 03", "", 3, 100}, {"7e0", "1", "", -2, 0}};
  EXPECT_EQ(procedureStepSummaries(can), (std::vector<std::string>{
                                              "1. CAN 0x18DAF1DB  02 10 03 | repeat=3 | interval=100 ms",
                                              "2. CAN 0x7E0  01 | repeat=1 | interval=0 ms"}));
  NativeProcedureProfile uds;
  uds.transport = "DOIP_UDS";
  uds.steps = {{"", "31 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d", "", 0, 0}};
  // The 14-byte request is cut after 12 bytes, and its full length follows in brackets so that the
  // cut is visible.
  EXPECT_EQ(procedureStepSummaries(uds).at(0),
            "1. UDS 31 01 02 03 04 05 06 07 08 09 0A 0B … (14 B) | repeat=1 | interval=0 ms");

  const std::string d = nativeProcedureProfileDigest(can);
  EXPECT_EQ(d.size(), 64u);
  // A copy with one changed byte must give another digest, while the untouched profile must give
  // the same one again.
  NativeProcedureProfile other = can;
  other.steps[1].data = "2";
  EXPECT_NE(nativeProcedureProfileDigest(other), d);
  EXPECT_EQ(nativeProcedureProfileDigest(can), d);
}

// Points appDir at a temporary folder, so the profile file is created and edited there, and puts
// the old folder back afterwards.
class ProcedureProfileFile : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = appDir;
    appDir = dir_.text();
  }
  void TearDown() override { appDir = saved_; }
  std::filesystem::path file() const { return dir_.path() / "procedure_profiles.json"; }
  testing::TempDir dir_{"procprofiles"};
  std::string saved_;
};

TEST_F(ProcedureProfileFile, TheTemplateIsWrittenWhenMissingAndMakesNothingReady) {
  auto [p, err] = loadNativeProcedureProfile("purge_3y");
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(p.transport, "DOIP_UDS");
  EXPECT_EQ(p.action, "TEST_VCFRONT_X_THERMAL-COOLANT-AIR-PURGE");
  EXPECT_FALSE(p.verified);
  const std::string text = readWholeFile(file()).value;
  // rfind with position 0 compares the start of the text, which pins the indentation and the key
  // order of the template.
  EXPECT_EQ(text.rfind("{\n  \"version\": 2,\n  \"profiles\": [\n    {\n      \"key\": \"clear_dtc\",", 0), 0u)
      << text;
  EXPECT_NE(text.find("\"steps\": null"), std::string::npos);
  EXPECT_EQ(text.find("tester_logical_address"), std::string::npos);
  EXPECT_NE(text.back(), '\n');
  for (const char* key : {"clear_dtc", "purge_3y", "purge_sx"}) EXPECT_FALSE(nativeProcedureProfileReady(key));
  // Profile keys are compared with their case, unlike the key names of the JSON itself.
  EXPECT_EQ(loadNativeProcedureProfile("Clear_DTC").error.text(), "brak profilu Clear_DTC");
}

// The file changes twice with no reload call in between, so a lookup has to read it anew and must
// not keep an earlier result.
TEST_F(ProcedureProfileFile, AnEditedFileIsReadAtTheNextLookupAndABrokenOneIsAnError) {
  ASSERT_FALSE(writeFileAtomic(file(), R"({"profiles":[{"key":"clear_dtc","verified":true,
      "steps":[{"can_id":"7e0","data":"02 10 03"}]},{"key":"clear_dtc","verified":false}]})"));
  EXPECT_TRUE(nativeProcedureProfileReady("clear_dtc"));  // the first profile with the key wins
  EXPECT_FALSE(nativeProcedureProfileReady("purge_3y"));
  // The number 1 is not accepted as true, so the whole file fails to decode and the profile that
  // was ready a moment ago is not.
  ASSERT_FALSE(writeFileAtomic(file(), R"({"profiles":[{"key":"clear_dtc","verified":1}]})"));
  EXPECT_TRUE(loadNativeProcedureProfile("clear_dtc").error);
  EXPECT_FALSE(nativeProcedureProfileReady("clear_dtc"));
  // The broken file is kept as it is: the template is only for a missing file.
  EXPECT_NE(readWholeFile(file()).value.find("\"verified\":1"), std::string::npos);
}

}  // namespace
}  // namespace twk
