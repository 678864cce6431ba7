// The simulated driver as the library exports it: the process's driver, its
// scenario sources, the control functions and the library variants.
#include "sim/passthru_exports.h"

#include <gtest/gtest.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"

namespace twk::sim {
namespace {

namespace jc = twk::j2534;
using json = nlohmann::json;

// Calls the exported C functions as a host program would, all against one driver that the whole
// process shares. Because that driver outlives a test, each test loads a scenario or resets the
// driver before it opens a device. From there the path is open, connect, write or read, and the
// outcome comes back as a status, a version text or the JSON log. The firmware text in a scenario
// serves as a marker that tells which scenario is in force.
constexpr const char* kVirtual = R"({"clock": "virtual", "device": {"firmware_version": "from text"}})";

// Goes through a whole open, read and close, so the device is free again for the next open. A
// refused open comes back as a text of its own, which makes the caller's comparison fail with a
// readable value.
std::string firmware() {
  uint32_t device = 0;
  char fw[80] = {}, dll[80], api[80];
  if (simPassThruOpen(nullptr, &device) != 0) return "open failed";
  simPassThruReadVersion(device, fw, dll, api);
  simPassThruClose(device);
  return fw;
}

// Works in two calls: the first passes no buffer and only learns the length, the second fills a
// buffer with one extra byte for the terminator. Both must report the same length, so nothing may
// be logged in between. The extra byte is cut off again before the text is parsed.
std::string readLog() {
  const uint32_t size = twkSimReadLog(nullptr, 0);
  std::string text(size + 1, '\0');
  EXPECT_EQ(twkSimReadLog(text.data(), size + 1), size);
  text.resize(size);
  return text;
}

// Keeps a scenario on disk for the life of the object. The name comes from the seed and the
// running test, so two objects in one test share a path and the later text replaces the earlier.
// Load the first before creating the second.
struct ScenarioFile {
  explicit ScenarioFile(const std::string& text) {
    path = std::filesystem::temp_directory_path() /
           ("twk_sim_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
    // The unnamed stream closes at the end of this statement, so the text is in the file before a
    // load can look for it.
    std::ofstream(path) << text;
  }
  ~ScenarioFile() {
    // With an error code, remove does not throw in a destructor when the file is already gone, as
    // happens when two objects shared the path.
    std::error_code ec;
    std::filesystem::remove(path, ec);
  }
  std::filesystem::path path;
};

TEST(ProcessSimDriver, ScenarioFromTextFromAFileAndFromTheVariable) {
  ASSERT_EQ(twkSimLoadScenario(kVirtual, nullptr, 0), 0);
  EXPECT_EQ(firmware(), "from text");

  ScenarioFile file(R"({"device": {"firmware_version": "from file"}})");
  char error[256] = {};
  ASSERT_EQ(twkSimLoadScenario(file.path.string().c_str(), error, sizeof error), 0) << error;
  EXPECT_EQ(firmware(), "from file");

  ScenarioFile named(R"({"device": {"firmware_version": "from the variable"}})");
  {
    // The variable is needed only while the scenario loads. The block ends before the null load
    // below, which expects to find no source.
    twk::testing::ScopedEnvironmentVariable variable(kScenarioVariable, named.path.string());
    ASSERT_EQ(twkSimLoadScenario("", nullptr, 0), 0);
  }
  EXPECT_EQ(firmware(), "from the variable");

  ASSERT_EQ(twkSimLoadScenario(nullptr, nullptr, 0), 0);
  EXPECT_EQ(firmware(), "TWK-SIM 1.0") << "no source at all: the built-in empty scenario";
}

TEST(ProcessSimDriver, ABrokenScenarioIsRefusedAndTheOldDriverStays) {
  ASSERT_EQ(twkSimLoadScenario(kVirtual, nullptr, 0), 0);
  char error[64];
  EXPECT_EQ(twkSimLoadScenario(R"({"clock": 1})", error, sizeof error), 1);
  // The text gives the key's place, what was expected there and the value found.
  EXPECT_STREQ(error, "scenario: clock: not a text: 1");
  EXPECT_EQ(firmware(), "from text");
}

TEST(ProcessSimDriver, ABrokenDefaultScenarioFailsTheOpenAndSaysWhy) {
  ScenarioFile broken(R"({"buses": 5})");
  twk::testing::ScopedEnvironmentVariable variable(kScenarioVariable, broken.path.string());
  // Drops the driver so that the open below has to make one from the variable's file. Without
  // this, the driver left by an earlier test would answer.
  resetProcessSimDriver();  // as on the library's first call
  uint32_t device = 0;
  EXPECT_EQ(simPassThruOpen(nullptr, &device), jc::kErrFailed);
  char text[80] = {};
  // The open returns just a general failure status, so the reason has to be fetched here.
  ASSERT_EQ(simPassThruGetLastError(text), 0);
  EXPECT_NE(std::string(text).find("scenario: buses: not an object or a list"), std::string::npos) << text;
  EXPECT_EQ(twkSimLoadScenario("", nullptr, 0), 1) << "asked for again, it is refused";
}

TEST(ProcessSimDriver, InjectedFaultsAndTheLog) {
  ASSERT_EQ(twkSimLoadScenario(kVirtual, nullptr, 0), 0);
  char error[128] = {};
  // The fault names neither skip nor times, so it hits the next connect once: the first returns
  // 25, the second goes through.
  ASSERT_EQ(twkSimInjectFaults(R"({"calls": [{"function": "PassThruConnect", "status": 25}]})", error, sizeof error),
            0)
      << error;
  uint32_t device = 0, channel = 0;
  ASSERT_EQ(simPassThruOpen("JLR VCI", &device), 0);
  EXPECT_EQ(simPassThruConnect(device, jc::kProtocolCAN, 0, 500000, &channel), jc::kErrInvalidBaudrate);
  ASSERT_EQ(simPassThruConnect(device, jc::kProtocolCAN, 0, 500000, &channel), 0);
  jc::PassThruMsg m{};
  m.ProtocolID = jc::kProtocolCAN;
  // Six bytes are four of identifier, highest first, and two of payload: 00 00 07 E0 gives 0x7E0,
  // and the payload is 3E and the zero left by the initialisation.
  m.DataSize = 6;
  m.Data[2] = 0x07;
  m.Data[3] = 0xE0;
  m.Data[4] = 0x3E;
  uint32_t n = 1;
  ASSERT_EQ(simPassThruWriteMsgs(channel, &m, &n, 100), 0);
  const json log = json::parse(readLog());
  ASSERT_EQ(log["sent"].size(), 1u);
  EXPECT_EQ(log["sent"][0]["id"], 0x7E0u);
  EXPECT_EQ(log["sent"][0]["data"], "3E 00");
  // The open is entry 0, so neither loading a scenario nor injecting a fault counts as a call.
  EXPECT_EQ(log["calls"][0]["args"]["name"], "JLR VCI");
  EXPECT_EQ(twkSimInjectFaults(R"({"calls": [{"function": "Open"}]})", error, sizeof error), 1);
  EXPECT_NE(std::string(error).find("calls[0]: function names a J2534 function"), std::string::npos) << error;
  twkSimClearLog();
  EXPECT_TRUE(json::parse(readLog())["sent"].empty());
  EXPECT_EQ(twkSimAdvance(100), 0);
  simPassThruClose(device);
}

// Another process reads the log from the file the variable names.
TEST(ProcessSimDriver, TheLogFileFollowsTheWritesAndTheClose) {
  twk::testing::TempDir dir("sim_log_file");
  const std::filesystem::path file = dir.path() / "log.json";
  twk::testing::ScopedEnvironmentVariable variable(kLogFileVariable, file.string());
  ASSERT_EQ(twkSimLoadScenario(kVirtual, nullptr, 0), 0);
  // Reads the file from disk as an outside process would. Parsing without exceptions marks a
  // missing or half-written file as discarded, and -1 keeps that apart from a true count of 0.
  const auto sentInFile = [&]() -> int {
    std::ifstream in(file, std::ios::binary);
    const json log = json::parse(in, nullptr, false);
    return log.is_discarded() ? -1 : static_cast<int>(log["sent"].size());
  };
  uint32_t device = 0, channel = 0;
  ASSERT_EQ(simPassThruOpen(nullptr, &device), 0);
  ASSERT_EQ(simPassThruConnect(device, jc::kProtocolCAN, 0, 500000, &channel), 0);
  jc::PassThruMsg m{};
  m.ProtocolID = jc::kProtocolCAN;
  m.DataSize = 5;
  m.Data[2] = 0x03;
  m.Data[3] = 0x33;
  uint32_t n = 1;
  ASSERT_EQ(simPassThruWriteMsgs(channel, &m, &n, 100), 0);
  EXPECT_EQ(sentInFile(), 1) << "the first call writes the file at once";
  // The count is both input and output: the call stores how many messages it took, so it is set
  // again before the next use.
  n = 1;
  ASSERT_EQ(simPassThruWriteMsgs(channel, &m, &n, 100), 0);
  EXPECT_EQ(simPassThruDisconnect(channel), 0);
  EXPECT_EQ(sentInFile(), 2) << "the disconnect writes what came since";
  EXPECT_EQ(simPassThruClose(device), 0);
  EXPECT_EQ(sentInFile(), 2);
}

TEST(ProcessSimDriver, LogLargerThanTheBufferIsNotCopied) {
  ASSERT_EQ(twkSimLoadScenario(kVirtual, nullptr, 0), 0);
  // The filler shows whether even part of the log was copied. The returned length is the full one,
  // so a caller sees by comparison that its buffer was too small.
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_GT(twkSimReadLog(small, sizeof small), 4u);
  EXPECT_EQ(small[0], 'x');
}

TEST(ProcessSimDriver, ReplacingTheScenarioEndsAReadWaitingInTheOldOne) {
  // Without a virtual clock the driver runs in real time, so the read below really blocks.
  ASSERT_EQ(twkSimLoadScenario("{}", nullptr, 0), 0);
  uint32_t device = 0, channel = 0;
  ASSERT_EQ(simPassThruOpen(nullptr, &device), 0);
  ASSERT_EQ(simPassThruConnect(device, jc::kProtocolCAN, 0, 500000, &channel), 0);
  int32_t status = -1;
  // Fetched before the replacement, so the wait below asks the driver in which the reader blocks.
  // The shared pointer also keeps that driver alive until the test ends.
  const std::shared_ptr<SimPassThru> old = processSimDriver();
  std::thread reader([&] {
    jc::PassThruMsg m{};
    uint32_t n = 1;
    status = simPassThruReadMsgs(channel, &m, &n, 60000);
  });
  // Without this wait the new scenario could be in place before the read began, and no waiting
  // read would be ended.
  EXPECT_TRUE(old->waitUntilAReadWaits(std::chrono::seconds(10)));
  EXPECT_EQ(twkSimLoadScenario("{}", nullptr, 0), 0);
  reader.join();  // long before its minute is up
  // The reader thread writes status, so it may be looked at only after the join.
  EXPECT_EQ(status, jc::kErrDeviceNotConnected);
}

TEST(ProcessSimDriver, VariantsLackTheirFunction) {
  EXPECT_NE(simPassThruEntryPoint("PassThruWriteMsgs"), nullptr);
  // A variant lacks just the function in its name, and the lookup answers null as it does for an
  // unknown name.
  EXPECT_EQ(simPassThruEntryPoint("PassThruWriteMsgs", SimDriverVariant::WithoutWriteMsgs), nullptr);
  EXPECT_NE(simPassThruEntryPoint("PassThruStartMsgFilter", SimDriverVariant::WithoutWriteMsgs), nullptr);
  EXPECT_EQ(simPassThruEntryPoint("PassThruStartMsgFilter", SimDriverVariant::WithoutStartMsgFilter), nullptr);
  EXPECT_EQ(simPassThruEntryPoint("PassThruRead"), nullptr);
  for (const char* name : kPassThruFunctions) EXPECT_NE(simPassThruEntryPoint(name), nullptr) << name;
  // The lookup's result has to be cast to the function's exact type before it can be called.
  auto open = reinterpret_cast<jc::PassThruOpenFn>(simPassThruEntryPoint("PassThruOpen"));
  ASSERT_EQ(twkSimLoadScenario(kVirtual, nullptr, 0), 0);
  uint32_t device = 0;
  EXPECT_EQ(open(nullptr, &device), 0);
  simPassThruClose(device);
}

}  // namespace
}  // namespace twk::sim
