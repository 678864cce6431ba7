// The whole report run in process: a simulated Model 3/Y behind a stand-in
// transport, the stand-in browser, and the upload to a loopback report service.
#ifndef _WIN32
#include "online/online_report_run.h"

#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "services/folders.h"
#include "common/file_write.h"
#include "link/no_frame.h"
#include "online/log_redaction.h"
#include "online/online_messages.h"
#include "online/report_upload.h"
#include "online/technical_log.h"
#include "online/tests/log_secrets_scope.h"
#include "online/tests/upload_test_server.h"
#include "report/bol_references.h"
#include "report/report_live_capture.h"
#include "sim/tesla/model3y_vehicle.h"
#include "testsupport/environment.h"
#include "testsupport/report_fixtures.h"
#include "testsupport/temp_dir.h"
#include "vehicle/tests/runtime_fixture.h"

namespace twk {
namespace {
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

// The car in real time: frames come when the simulation says they are due.
class SimulatedCarTransport final : public onlineCANTransport {
 public:
  // The simulated clock and the talking time both start here, when the transport is built, not
  // when the run opens it.
  SimulatedCarTransport(std::unique_ptr<sim::SimNode> car, std::chrono::milliseconds talkFor,
                        std::vector<CANFrame>& written)
      : written(written), car_(std::move(car)), start_(Steady::now()), talkFor_(talkFor) {}
  Error Close() override { return {}; }
  std::string DataSource() override { return "Tarnwick Vodavarad / TWK VUZI / J2534 / Standard OBD 6/14"; }
  std::string Name() override { return "TWK VUZI / J2534"; }
  // Returns one frame per call: a queued one first, then whatever the car has due, and otherwise
  // it waits in steps of at most 1 ms until the timeout. The deadline is looked at last, so even a
  // timeout of 0 polls a talking car once.
  Result<CANFrame> ReadFrame(uint32_t timeoutMs) override {
    const auto until = Steady::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      if (!queue_.empty()) {
        CANFrame f = queue_.front();
        queue_.pop_front();
        // The frame gets the time it is handed over, not the time it was queued, as several can
        // wait in the queue after one poll.
        f.Time = now();
        return {f, {}};
      }
      const auto t = Steady::now();
      // Past talkFor_ the car is no longer polled: frames already queued still come out, then
      // every read ends in errNoFrame.
      if (t - start_ < talkFor_) {
        std::vector<CANFrame> due;
        car_->poll(simNow(), due);
        queue_.insert(queue_.end(), due.begin(), due.end());
        if (!queue_.empty()) continue;
      }
      if (t >= until) return {{}, errNoFrame};
      // The bus is quiet for a moment: a driver's read waits the same way.
      std::this_thread::sleep_until(std::min(until, t + std::chrono::milliseconds(1)));
    }
  }
  bool SupportsWrite() override { return true; }
  // Keeps a copy for the test, then hands the frame to the car on the same clock that poll uses.
  // Nothing is returned from the car here; an answer can reach the run only through a later
  // ReadFrame.
  Error WriteFrame(uint32_t id, std::span<const uint8_t> data) override {
    CANFrame f;
    f.ID = id;
    f.Data.assign(data);
    f.Direction = FrameDirection::TX;
    written.push_back(f);
    car_->receive(f, simNow());
    return {};
  }
  std::string BusProfile() override { return "Standard OBD 6/14"; }
  std::string DeviceDisplayName() override { return "TWK Sim"; }

  std::vector<CANFrame>& written;  // outlives the transport, which the run closes and drops

 private:
  sim::SimTime simNow() const {
    return std::chrono::duration_cast<sim::SimTime>(Steady::now() - start_);
  }
  std::unique_ptr<sim::SimNode> car_;
  Steady::time_point start_;
  std::chrono::milliseconds talkFor_;
  std::deque<CANFrame> queue_;
};

// Frames of another make, for a short while.
class ForeignCar final : public sim::SimNode {
 public:
  // Catches up on the time since the last poll, one frame per 10 ms. A first poll at 25 ms gives
  // the frames due at 0, 10 and 20, and leaves next_ at 30.
  void poll(sim::SimTime now, std::vector<CANFrame>& out) override {
    while (next_ <= now) {
      CANFrame f;
      // The IDs go round 0x18, 0x19, 0x1A, the three that the platform message must list.
      f.ID = 0x18 + (count_++ % 3);
      f.Data = FrameData({1, 2, 3});
      out.push_back(f);
      next_ += std::chrono::milliseconds(10);
    }
  }

 private:
  sim::SimTime next_{0};
  int count_ = 0;
};

using testing::kUploadTestData;

// Gives each test its own temporary folder, environment and report folder. tmp is declared first
// because the members after it take their paths from it, and it is destroyed after them.
class OnlineReportRun : public testing::VehicleRuntimeTest {
 protected:
  testing::TempDir tmp{"online_run"};
  testing::ScopedEnvironmentVariable localAppData{"LOCALAPPDATA", tmp.text()};
  testing::ScopedEnvironmentVariable trust{"SSL_CERT_FILE", kUploadTestData + "test_ca.pem"};
  testing::ScopedEnvironmentVariable browserMode{"TWK_STANDIN_MODE", "print"};
  // Taken while the fixture is built, before SetUp points the global at the temporary folder, so
  // TearDown can put it back.
  std::string savedReports = batteryReportsDir;
  std::vector<CANFrame> written;
  int finalCaptures = 0;

  void SetUp() override {
    VehicleRuntimeTest::SetUp();
    batteryReportsDir = tmp.text("reports");
    fs::create_directories(tmp.path() / "reports");
  }
  void TearDown() override {
    batteryReportsDir = savedReports;
    VehicleRuntimeTest::TearDown();
  }

  // Starts from the live services and replaces only the transport, the browser, the temporary root
  // and the final capture; the rest of the run works as it does live. The lambdas and the
  // transport refer to the fixture, so it must outlive the run.
  OnlineRunServices services(std::unique_ptr<sim::SimNode> car, std::chrono::milliseconds talkFor = std::chrono::minutes(1)) {
    OnlineRunServices s = liveOnlineRunServices();
    // A lambda holding a unique_ptr directly could not be copied; the shared_ptr around it keeps
    // the lambda copyable.
    auto t = std::make_shared<std::unique_ptr<SimulatedCarTransport>>(
        std::make_unique<SimulatedCarTransport>(std::move(car), talkFor, written));
    // The transport is moved out on the first call and the holder is then empty, so one set of
    // services serves one run.
    s.openTransport = [t](std::string_view, int, std::string_view) -> Result<std::unique_ptr<onlineCANTransport>> {
      return {std::move(*t), {}};
    };
    s.findBrowser = [] { return testing::standInBrowserPath(); };
    s.tempRoot = tmp.path() / "temp";
    s.finalCapture = [this] {
      ++finalCaptures;
      BOLFileStore store(tmp.path() / "reports" / "SOH_BOL_references.json");
      return captureBatteryReportSnapshot(store);
    };
    return s;
  }

  // The default session ID has a space, a slash and a letter outside ASCII, which the upload's
  // file name must lose.
  OnlineRunRequest request(int port, std::string session = "Sesja 7/ą") {
    OnlineRunRequest r;
    r.sessionID = std::move(session);
    r.uploadURL = "https://localhost:" + std::to_string(port) + "/upload";
    r.token = BearerToken("tok-run-5150-secret");
    r.language = 1;
    r.interface = "j2534";
    return r;
  }

  std::string log() { return readWholeFile(onlineConnectorDir() / "connector.log").value; }

  // Meant for after a run: its folder under the temporary root is empty or was never made, and the
  // run's token is nowhere in the log.
  void expectNothingLeft() {
    const fs::path runs = tmp.path() / "temp" / "TarnwickOnline";
    if (fs::exists(runs)) {
      EXPECT_TRUE(fs::is_empty(runs));
    }
    EXPECT_EQ(log().find("tok-run-5150-secret"), std::string::npos);
  }
};

// A car that sends its cell frames only when asked, so a report with cells proves that the run
// wrote its requests.
std::unique_ptr<sim::SimNode> model3YOnRequest() {
  sim::Model3YTruth truth = sim::sampleModel3Y(96);
  truth.cellFrames = sim::CellFrames::OnRequest;
  return std::make_unique<sim::Model3YVehicle>(truth);
}

TEST_F(OnlineReportRun, Model3YIsReadAskedForItsCellsReportedAndUploaded) {
  testing::UploadTestServer service(kUploadTestData + "upload_server.pem", kUploadTestData + "upload_server.key", {});
  auto [result, err] = executeOnlineTeslaReport(request(service.port()), services(model3YOnRequest()));
  ASSERT_FALSE(err) << err.text() << "\n" << log();
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(result.message, onlineMsg(1, "done"));
  EXPECT_EQ(result.platform, "3Y");
  EXPECT_FALSE(result.vin.empty());
  EXPECT_EQ(result.interface, "TWK VUZI / J2534");
  EXPECT_EQ(result.reportID, "R-1");
  // The cells came only because the run asked for them, from the car's own 0x333.
  ASSERT_FALSE(written.empty());
  // The check above that something was written is needed, as this loop would pass on an empty
  // list.
  for (const CANFrame& f : written) {
    EXPECT_EQ(f.ID, 0x333u);
    EXPECT_EQ(f.Data.size(), 5u);
    EXPECT_TRUE(f.Data[0] & 0x08);
  }
  const auto uploads = service.received();
  // Stops the test here if there was no upload, before uploads[0] is read.
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].authorization, "Bearer tok-run-5150-secret");
  // "Sesja 7/ą" has become "Sesja7" in the file name.
  EXPECT_NE(uploads[0].body.find("filename=\"TARNWICK_Tesla_Battery_Report_Sesja7.pdf\""), std::string::npos);
  EXPECT_NE(uploads[0].body.find("%PDF"), std::string::npos);
  EXPECT_NE(uploads[0].body.find("\"platform\":\"3Y\""), std::string::npos);
  EXPECT_EQ(finalCaptures, 1);
  EXPECT_NE(log().find("COMPLETE report_id=\"R-1\""), std::string::npos);
  expectNothingLeft();
}

// The service echoes the run's own token in its refusal. The user gets only the general upload
// message, while the log keeps the status and the service's words, with the token replaced.
TEST_F(OnlineReportRun, RefusedUploadIsLoggedWithoutTheToken) {
  testing::UploadTestServer service(kUploadTestData + "upload_server.pem", kUploadTestData + "upload_server.key",
                                    {403, {}, "no: tok-run-5150-secret " + std::string(3000, 'z')});
  auto [result, err] = executeOnlineTeslaReport(request(service.port()), services(model3YOnRequest()));
  EXPECT_EQ(err.text(), onlineMsg(1, "upload"));
  EXPECT_FALSE(result.ok);
  EXPECT_NE(log().find(R"(upload error: serwer odrzucił raport (403 "Forbidden"): "no: [redacted] zzz)"), std::string::npos)
      << log();
  expectNothingLeft();
}

// Tokens of other runs, known to the log's store but not to the run, in a
// long reason phrase and across where the refusal's own text is cut: the
// service's texts reach the log whole, so the scrub sees each token whole
// before anything is cut to the logged length.
TEST_F(OnlineReportRun, TokensOfOtherRunsInALongRefusalAreScrubbedWhole) {
  testing::ScopedLogSecrets secrets;
  std::string inBody = "HOCUT600-", inReason = "HOCUT700-";
  // Each round adds two hex digits, 00, 25, 4a and so on, so the text does not simply repeat one
  // character. From 9 characters this reaches 601, and the resize below cuts it to exactly 600;
  // the other goes from 701 to 700.
  for (int i = 0; inBody.size() < 600; ++i) inBody += fmt::format("{:02x}", (i * 37) & 0xFF);
  for (int i = 0; inReason.size() < 700; ++i) inReason += fmt::format("{:02x}", (i * 53) & 0xFF);
  inBody.resize(600);
  inReason.resize(700);
  // Registered straight in the log's store, so the run itself never learns of these tokens.
  ASSERT_TRUE(registerLogSecret(inBody));
  ASSERT_TRUE(registerLogSecret(inReason));
  testing::CannedAnswer refusal{403, {}, "refused " + inBody + " " + std::string(3000, 'z')};
  refusal.reason = "Forbidden " + inReason;
  testing::UploadTestServer service(kUploadTestData + "upload_server.pem", kUploadTestData + "upload_server.key", refusal);
  auto [result, err] = executeOnlineTeslaReport(request(service.port()), services(model3YOnRequest()));
  EXPECT_EQ(err.text(), onlineMsg(1, "upload"));
  const std::string text = log();
  // The body is 8 + 600 + 1 + 3000 = 3609 bytes. "refused " and the whole token account for 608,
  // which leaves the 3001 reported: the space and the z's. The count is thus of the original
  // bytes, not of the scrubbed text.
  EXPECT_NE(text.find(R"(upload error: serwer odrzucił raport (403 "Forbidden [redacted]"): "refused [redacted]"...(+3001 bytes))"),
            std::string::npos)
      << text;
  for (const std::string& token : {inBody, inReason}) {
    // Pieces of 8 are tried at every fourth position, so any leftover of 11 bytes or more contains
    // one of them. Both lengths divide by 4, so the last piece reaches the token's end.
    for (std::size_t i = 0; i + 8 <= token.size(); i += 4) EXPECT_EQ(text.find(token.substr(i, 8)), std::string::npos) << i;
  }
  expectNothingLeft();
}

TEST_F(OnlineReportRun, FailedPrintingGivesThePDFMessage) {
  // Overrides the fixture's "print" until the end of this test.
  testing::ScopedEnvironmentVariable fail{"TWK_STANDIN_MODE", "fail"};
  testing::UploadTestServer service(kUploadTestData + "upload_server.pem", kUploadTestData + "upload_server.key", {});
  OnlineRunServices s = services(model3YOnRequest());
  s.printer.pdfWait = std::chrono::milliseconds(300);
  auto [result, err] = executeOnlineTeslaReport(request(service.port()), s);
  EXPECT_EQ(err.text(), onlineMsg(1, "pdf"));
  // A failed print ends the run before anything is sent.
  EXPECT_TRUE(service.received().empty());
  EXPECT_NE(log().find("PDF error:"), std::string::npos);
  expectNothingLeft();
}

TEST_F(OnlineReportRun, AnotherMakeEndsAfterItsSilenceWithThePlatformMessage) {
  // No service is started and port 1 is only a filler, since the run must end before the upload.
  // The car talks for 500 ms, about 50 frames, and then falls silent.
  auto [result, err] = executeOnlineTeslaReport(request(1), services(std::make_unique<ForeignCar>(), std::chrono::milliseconds(500)));
  EXPECT_EQ(err.text().rfind("Received ", 0), 0u) << err.text();
  EXPECT_NE(err.text().find("0x018, 0x019, 0x01A"), std::string::npos) << err.text();
  // Nothing may be written to a car whose platform was not confirmed.
  EXPECT_TRUE(written.empty());
  // The final capture is made once for a failed run too, just as for a completed one.
  EXPECT_EQ(finalCaptures, 1);
}

}  // namespace
}  // namespace twk
#endif
