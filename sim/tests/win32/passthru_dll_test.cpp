// The simulated driver library under Windows: loaded by full path, reached
// through its exported names, told its scenario and faults by tests, and
// registered in the prefix the way an installed driver is.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "link/j2534_api.h"
#include "sim/driver_faults.h"
#include "sim/passthru_exports.h"
#include "testsupport/environment.h"
#include "testsupport/win32/sim_driver.h"

namespace twk::sim {
namespace {

namespace jc = twk::j2534;
using twk::testing::DriverCopy;
using twk::testing::DriverLibrary;
using twk::testing::simDriverPath;
using json = nlohmann::json;

// Kept apart from kPassThruFunctions, so the variants test, which walks that list alone, does not
// look at these.
constexpr const char* kControlFunctions[] = {"TwkSimLoadScenario", "TwkSimInjectFaults", "TwkSimReadLog",
                                             "TwkSimClearLog", "TwkSimAdvance"};

// The calls of the program, bound by name from one library.
struct Driver {
  // Keeps a reference to the library for log(), and function pointers into it, so the
  // DriverLibrary must outlive the Driver.
  explicit Driver(const DriverLibrary& lib)
      : open(lib.get<jc::PassThruOpenFn>("PassThruOpen")),
        close(lib.get<jc::PassThruCloseFn>("PassThruClose")),
        connect(lib.get<jc::PassThruConnectFn>("PassThruConnect")),
        read(lib.get<jc::PassThruReadMsgsFn>("PassThruReadMsgs")),
        write(lib.get<jc::PassThruWriteMsgsFn>("PassThruWriteMsgs")),
        startFilter(lib.get<jc::PassThruStartMsgFilterFn>("PassThruStartMsgFilter")),
        readVersion(lib.get<jc::PassThruReadVersionFn>("PassThruReadVersion")),
        lastError(lib.get<jc::PassThruGetLastErrorFn>("PassThruGetLastError")),
        periodic(lib.get<jc::PassThruStartPeriodicMsgFn>("PassThruStartPeriodicMsg")),
        loadScenario(lib.get<TwkSimLoadScenarioFn>("TwkSimLoadScenario")),
        injectFaults(lib.get<TwkSimInjectFaultsFn>("TwkSimInjectFaults")),
        library(lib) {}

  // Opens, reads and closes in one go. A failed open comes back as text, so the comparison in the
  // test shows it; fw starts zeroed, so it is an empty string if nothing gets written. The other
  // two buffers are there because the call fills three, each of 80 characters by the J2534
  // convention.
  std::string firmware() {
    uint32_t device = 0;
    char fw[80] = {}, dll[80], api[80];
    if (open(nullptr, &device) != 0) return "open failed";
    readVersion(device, fw, dll, api);
    close(device);
    return fw;
  }
  // The parse throws on text that is not JSON, which fails the calling test.
  json log() {
    return json::parse(library.log());
  }

  jc::PassThruOpenFn open;
  jc::PassThruCloseFn close;
  jc::PassThruConnectFn connect;
  jc::PassThruReadMsgsFn read;
  jc::PassThruWriteMsgsFn write;
  jc::PassThruStartMsgFilterFn startFilter;
  jc::PassThruReadVersionFn readVersion;
  jc::PassThruGetLastErrorFn lastError;
  jc::PassThruStartPeriodicMsgFn periodic;
  TwkSimLoadScenarioFn loadScenario;
  TwkSimInjectFaultsFn injectFaults;
  const DriverLibrary& library;
};

// Lays out a raw CAN message the J2534 way: the identifier in the first four bytes, highest byte
// first, then the payload. For 0x18DADBF1 with eight data bytes, Data starts 18 DA DB F1 and
// DataSize is 12, as it counts the identifier too. Without data it is the bare identifier with
// size 4, the form the filter uses.
jc::PassThruMsg message(uint32_t id, std::initializer_list<uint8_t> data, uint32_t txFlags = 0) {
  jc::PassThruMsg m{};
  m.ProtocolID = jc::kProtocolCAN;
  m.TxFlags = txFlags;
  m.Data[0] = static_cast<uint8_t>(id >> 24);
  m.Data[1] = static_cast<uint8_t>(id >> 16);
  m.Data[2] = static_cast<uint8_t>(id >> 8);
  m.Data[3] = static_cast<uint8_t>(id);
  std::copy(data.begin(), data.end(), m.Data + 4);
  m.DataSize = static_cast<uint32_t>(4 + data.size());
  return m;
}

TEST(SimDriverLibrary, ExportsEveryFunctionByItsPlainName) {
  DriverLibrary lib(simDriverPath());
  ASSERT_TRUE(lib.loaded()) << lib.loadError();
  for (const char* name : kPassThruFunctions) EXPECT_NE(lib.find(name), nullptr) << name;
  for (const char* name : kControlFunctions) EXPECT_NE(lib.find(name), nullptr) << name;
}

// Each variant must fail the lookup of its one function and pass all the others. Comparing the two
// conditions checks both at once: it fails if the named function is found and also if another is
// absent.
TEST(SimDriverLibrary, VariantsLackExactlyTheirFunction) {
  const std::pair<const wchar_t*, const char*> variants[] = {
      {L"twk_passthru_sim_no_filter.dll", "PassThruStartMsgFilter"},
      {L"twk_passthru_sim_no_write.dll", "PassThruWriteMsgs"},
  };
  for (const auto& [file, missing] : variants) {
    DriverLibrary lib(simDriverPath(file));
    ASSERT_TRUE(lib.loaded()) << lib.loadError();
    for (const char* name : kPassThruFunctions)
      EXPECT_EQ(lib.find(name) == nullptr, std::string(name) == missing) << name;
  }
}

// Follows one request through the whole library: load the scenario, open, connect, set a filter,
// write, read, then compare the log. The scenario goes in before the open, and its virtual clock
// keeps the 500 ms read timeout from being a matter of real waiting.
TEST(SimDriverLibrary, ARequestAndItsReplyThroughTheExports) {
  DriverLibrary lib(simDriverPath());
  ASSERT_TRUE(lib.loaded());
  Driver d(lib);
  char error[256] = {};
  ASSERT_EQ(d.loadScenario(R"({"clock": "virtual", "buses": [{"pins": "6/14", "nodes": [
      {"type": "diagnostic", "request_id": "0x18DADBF1", "response_id": "0x18DAF1DB",
       "services": [{"request": "22 F1 90", "reply": "62 F1 90 35 59 4A"}]}]}]})",
                           error, sizeof error),
            0)
      << error;
  uint32_t device = 0, channel = 0, filter = 0;
  ASSERT_EQ(d.open("MongoosePro JLR", &device), 0);
  ASSERT_EQ(d.connect(device, jc::kProtocolCAN, 0, 500000, &channel), 0);
  // An all-zero mask compares no identifier bit, so the pass filter lets every 29-bit identifier
  // through. A J2534 channel hands over no received frames until a pass filter is set.
  jc::PassThruMsg mask = message(0, {}, jc::kCAN29BitID), pattern = mask;
  ASSERT_EQ(d.startFilter(channel, jc::kPassFilter, &mask, &pattern, nullptr, &filter), 0);
  jc::PassThruMsg request = message(0x18DADBF1, {0x03, 0x22, 0xF1, 0x90, 0, 0, 0, 0}, jc::kCAN29BitID);
  uint32_t n = 1;
  ASSERT_EQ(d.write(channel, &request, &n, 100), 0);
  jc::PassThruMsg reply{};
  // The count goes in as the number of messages wanted and comes back as the number read, so it is
  // set again before the call.
  n = 1;
  ASSERT_EQ(d.read(channel, &reply, &n, 500), 0);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(reply.RxStatus, jc::kCAN29BitID);
  // Four identifier bytes and a full eight-byte frame: the length byte 06, the six reply bytes
  // starting with 62, and one byte of padding. Data[3] is the last byte of the response identifier
  // 0x18DAF1DB.
  EXPECT_EQ(reply.DataSize, 12u);
  EXPECT_EQ(reply.Data[3], 0xDB);
  EXPECT_EQ(reply.Data[4], 0x06);
  EXPECT_EQ(reply.Data[5], 0x62);
  const json log = d.log();
  EXPECT_EQ(log["sent"][0]["id"], 0x18DADBF1u);
  EXPECT_EQ(log["sent"][0]["tx_flags"], jc::kCAN29BitID);
  // The request is logged without its length byte 03 and its padding, whereas "sent" holds the
  // frame as written.
  EXPECT_EQ(log["requests"][0]["request"], "22 F1 90");
  // filter only serves as a place for the message id here; its earlier value is no longer needed.
  EXPECT_EQ(d.periodic(channel, &request, &filter, 100), jc::kErrNotSupported);
  d.close(device);
}

// An injected fault is used up by one call: the first open fails with status 8, the second
// succeeds. The blanks around the description show that the text is passed on untrimmed. Both
// control calls also accept a null error buffer of size 0.
TEST(SimDriverLibrary, InjectedFailureAndItsText) {
  DriverLibrary lib(simDriverPath());
  ASSERT_TRUE(lib.loaded());
  Driver d(lib);
  ASSERT_EQ(d.loadScenario("{}", nullptr, 0), 0);
  ASSERT_EQ(d.injectFaults(R"({"calls": [{"function": "PassThruOpen", "status": 8, "description": " unplugged "}]})",
                           nullptr, 0),
            0);
  uint32_t device = 0;
  EXPECT_EQ(d.open(nullptr, &device), jc::kErrDeviceNotConnected);
  char text[256] = {};
  ASSERT_EQ(d.lastError(text), 0);
  EXPECT_STREQ(text, " unplugged ");
  EXPECT_EQ(d.open(nullptr, &device), 0);
  // A real-time read of the silent bus ends in its timeout.
  uint32_t channel = 0;
  // The empty scenario defines no bus, yet the channel opens and is merely silent.
  ASSERT_EQ(d.connect(device, jc::kProtocolCAN, 0, 500000, &channel), 0);
  jc::PassThruMsg m{};
  uint32_t n = 1;
  EXPECT_EQ(d.read(channel, &m, &n, 20), jc::kErrTimeout);
  d.close(device);
}

// No control function is called here: the library has to find the scenario by itself, in the file
// that DriverCopy places next to it.
TEST(SimDriverLibrary, ScenarioFileBesideTheLibrary) {
  DriverCopy copy(simDriverPath(), L"beside.dll", R"({"device": {"firmware_version": "beside me"}})");
  ASSERT_TRUE(copy.ok());
  DriverLibrary lib(copy.path());
  ASSERT_TRUE(lib.loaded()) << lib.loadError();
  EXPECT_EQ(Driver(lib).firmware(), "beside me");
}

// Two copies, each with its own scenario, but only beside.dll is loaded. The answer "named" can
// therefore only come through the environment variable.
TEST(SimDriverLibrary, ScenarioNamedByTheEnvironmentWinsOverTheFileBeside) {
  DriverCopy named(simDriverPath(), L"named.dll", R"({"device": {"firmware_version": "named"}})");
  DriverCopy copy(simDriverPath(), L"beside.dll", R"({"device": {"firmware_version": "beside me"}})");
  ASSERT_TRUE(named.ok() && copy.ok());
  std::string scenario(named.path().begin(), named.path().end());  // the temporary path is ASCII
  // Swaps the last four characters, so the path ending in named.dll becomes the one ending in
  // named.json.
  scenario.replace(scenario.size() - 4, 4, ".json");
  twk::testing::ScopedEnvironmentVariable variable(kScenarioVariable, scenario);
  // Loaded after the variable is set, so the library can see it from the start. Being declared
  // last, it is also destroyed before the variable and the copies.
  DriverLibrary lib(copy.path());
  ASSERT_TRUE(lib.loaded());
  EXPECT_EQ(Driver(lib).firmware(), "named");
}

// A bad scenario does not stop the library from loading; the failure appears at the open, with its
// reason in the last error text.
TEST(SimDriverLibrary, ABrokenScenarioMakesPassThruOpenSayWhy) {
  DriverCopy copy(simDriverPath(), L"broken.dll", R"({"buses": [{"pins": "9/10"}]})");
  ASSERT_TRUE(copy.ok());
  DriverLibrary lib(copy.path());
  ASSERT_TRUE(lib.loaded());
  Driver d(lib);
  uint32_t device = 0;
  EXPECT_EQ(d.open(nullptr, &device), jc::kErrFailed);
  char text[256] = {};
  d.lastError(text);
  // rfind from position 0 tests for a prefix, so the wording after "pins is" may change.
  EXPECT_EQ(std::string(text).rfind("scenario: buses[0]: pins is", 0), 0u) << text;
}

TEST(PassThruRegistration, WritesBothViewsSeparately) {
  const std::wstring root = L"SOFTWARE\\PassThruSupport.04.04";
  // The keys have different names, so a read in the wrong view cannot succeed by finding the other
  // registration.
  const std::wstring key64 = L"TWK Sim registration test 64", key32 = L"TWK Sim registration test 32";
  {
    // Both registrations live only inside this block, so the check after it can tell that leaving
    // the scope removes the key.
    twk::testing::ScopedPassThruRegistration r64(
        key64, {{L"Name", L"TWK Sim"}, {L"Vendor", L"Tarnwick"}, {L"FunctionLibrary", simDriverPath()}});
    twk::testing::ScopedPassThruRegistration r32(key32, {{L"Name", L"TWK Sim x86"}, {L"FunctionLibrary", L"C:\\x.dll"}},
                                                 twk::testing::RegistryView::Bits32);
    ASSERT_EQ(r64.status(), ERROR_SUCCESS);
    ASSERT_EQ(r32.status(), ERROR_SUCCESS);
    std::wstring value;
    ASSERT_TRUE(twk::testing::readRegistryString(root + L"\\" + key64, L"FunctionLibrary",
                                                 twk::testing::RegistryView::Bits64, value));
    EXPECT_EQ(value, simDriverPath());
    ASSERT_TRUE(twk::testing::readRegistryString(root + L"\\" + key32, L"Name", twk::testing::RegistryView::Bits32,
                                                 value));
    EXPECT_EQ(value, L"TWK Sim x86");
    // The crossed reads are the point of the test: each key must be absent from the view it was
    // not written to.
    EXPECT_FALSE(twk::testing::readRegistryString(root + L"\\" + key32, L"Name", twk::testing::RegistryView::Bits64,
                                                  value))
        << "the 32-bit registration shows in the 64-bit view";
    EXPECT_FALSE(twk::testing::readRegistryString(root + L"\\" + key64, L"Name", twk::testing::RegistryView::Bits32,
                                                  value));
  }
  std::wstring value;
  EXPECT_FALSE(twk::testing::readRegistryString(root + L"\\" + key64, L"Name", twk::testing::RegistryView::Bits64,
                                                value))
      << "removed at the end";
}

}  // namespace
}  // namespace twk::sim
