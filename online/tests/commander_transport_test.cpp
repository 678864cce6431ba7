// The Wi-Fi OBD transport against the simulated device on the loopback network.
#include "online/commander_transport.h"

#include <gtest/gtest.h>

#include "testsupport/sim_scenarios.h"

#include "online/technical_log.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "common/file_write.h"
#include "common/hex.h"
#include "link/no_frame.h"
#include "sim/commander_device.h"
#include "sim/scenario.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

using testing::simScenarioText;

// A simulated device, the transport pointed at it, and the log in the test's folder.
struct DeviceRig {
  // A failed start leaves device null and the transport's address unchanged, which is why the
  // first test asserts the device before going on.
  explicit DeviceRig(sim::CommanderDeviceOptions options = {}, const char* scenario = "tesla_model3y",
                     std::string ssid = "S3XY_OBD") {
    auto [d, err] = sim::CommanderDeviceSim::start(simScenarioText(scenario), options);
    EXPECT_FALSE(err) << err.text();
    device = std::move(d);
    if (device) {
      EXPECT_TRUE(setOnlineCommanderAddressForTests("127.0.0.1", device->port()));
    }
    // The name is captured by value because the query runs after the constructor has returned and
    // its parameter is gone.
    setOnlineSSIDQueryForTests([ssid] { return ssid; });
  }
  ~DeviceRig() {
    closeOnlineStageFile();  // the held stage file would keep the folder
    setOnlineCommanderAddressForTests("", 0);
    setOnlineSSIDQueryForTests(nullptr);
  }
  std::string log() const {
    return readWholeFile(tmp.path() / "Tarnwick" / "TWKDIAGConnector" / "logs" / "connector.log").value;
  }

  // Declared first because the environment variable needs its path. As the last member to be
  // destroyed, the folder outlives both the device and the redirected LOCALAPPDATA.
  testing::TempDir tmp{"commander_transport"};
  testing::ScopedEnvironmentVariable local{"LOCALAPPDATA", tmp.text()};
  std::unique_ptr<sim::CommanderDeviceSim> device;
};

// Reads until a frame of the identifier comes or the limit passes.
std::optional<onlineCommanderQueuedFrame> readUntil(onlineCommanderTransport& t, uint32_t id, seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    // Each read waits at most 220 ms, so the overall limit is checked several times a second.
    // Frames with another identifier are dropped on the way.
    auto [q, err] = t.ReadFrameWithBus(220);
    if (!err && q.frame.ID == id) return q;
    // errNoFrame only means that nothing came in this slice, and the loop goes on. Any other error
    // ends the search at once, without using up the limit.
    if (err && !err.is(errNoFrame)) return std::nullopt;
  }
  return std::nullopt;
}

TEST(CommanderTransport, HelloAndSubscriptionsThenTheCarsFramesWithTheirBus) {
  DeviceRig rig;
  ASSERT_TRUE(rig.device);
  auto [t, err] = openOnlineCommanderTransport("s-1");
  ASSERT_FALSE(err) << err.text();
  ASSERT_TRUE(rig.device->waitForHellos(1, seconds(10)));
  ASSERT_TRUE(rig.device->waitForFramesSent(1, seconds(10)));
  // The device must have received the complete decoder list in its original order, not merely the
  // same set.
  EXPECT_EQ(rig.device->subscribedIDs(), std::vector<uint32_t>(commanderDecoderIDs.begin(), commanderDecoderIDs.end()));

  const auto q = readUntil(*t, 0x132, seconds(10));
  ASSERT_TRUE(q);
  EXPECT_EQ(q->bus, 1);
  EXPECT_EQ(hexBytes(q->frame.Data.span()), "90 8D F1 FF F1 FF FF 0F");
  EXPECT_EQ(t->Name(), "Enhance Zariridaz");
  EXPECT_EQ(t->DataSource(), "Tarnwick Vodavarad / Enhance Zariridaz");
  // The pair holds the bus profile first and the interface name second.
  EXPECT_EQ(onlineTransportMetadata(*t), std::make_pair(std::string("Wi-Fi S3XY_OBD"), std::string("Enhance Zariridaz")));
  EXPECT_FALSE(t->SupportsWrite());
  const uint8_t data[] = {1};
  // Writing is refused with an error text, in line with SupportsWrite, and not silently ignored.
  EXPECT_EQ(t->WriteFrame(0x333, data).text(), "Enhance Zariridaz CAN TX is disabled in this validated beta transport");
  EXPECT_FALSE(t->Close());
  // A second Close must succeed as well, so callers may close without tracking whether it was
  // already done.
  EXPECT_FALSE(t->Close());
  EXPECT_NE(rig.log().find("session \"s-1\": transport selected: Enhance Zariridaz wifi=\"S3XY_OBD\""), std::string::npos)
      << rig.log();
  // With the expected network name the informational line must be absent; the next test provokes
  // it with another name.
  EXPECT_EQ(rig.log().find("informational"), std::string::npos);
}

TEST(CommanderTransport, AnotherNetworkNameIsOnlyLogged) {
  DeviceRig rig({}, "tesla_model3y", "Workshop");
  auto [t, err] = openOnlineCommanderTransport("s-2");
  ASSERT_FALSE(err) << err.text();
  EXPECT_NE(rig.log().find("Zariridaz SSID check informational only; detected=\"Workshop\" expected=\"S3XY_OBD\""),
            std::string::npos)
      << rig.log();
}

TEST(CommanderTransport, SilentDeviceGetsHellosWhileAReaderWaits) {
  DeviceRig rig;
  rig.device->setSilent(true);
  auto [t, err] = openOnlineCommanderTransport("s-3");
  ASSERT_FALSE(err) << err.text();
  const auto end = std::chrono::steady_clock::now() + seconds(20);
  // Opening the transport sends the first hello; the later ones are expected while reads keep
  // waiting. The 20 s bound stops the loop if they never come, and the check after it then fails.
  while (rig.device->hellos() < 3 && std::chrono::steady_clock::now() < end) {
    auto [q, readErr] = t->ReadFrameWithBus(220);
    ASSERT_TRUE(readErr.is(errNoFrame)) << readErr.text();
  }
  EXPECT_GE(rig.device->hellos(), 3);
  // All identifiers fit in one datagram, so each hello is followed by exactly one subscription
  // datagram and the two counts must agree.
  EXPECT_EQ(rig.device->subscriptionDatagrams().size(), static_cast<std::size_t>(rig.device->hellos()));
}

TEST(CommanderTransport, TheDevicesOwnRecordAsksForTheSubscriptionsAgain) {
  DeviceRig rig;
  // With the car's own traffic off, only the datagrams sent by hand reach the reader. Otherwise
  // the check that nothing else is queued could not hold.
  rig.device->setSilent(true);
  auto [t, err] = openOnlineCommanderTransport("s-4");
  ASSERT_FALSE(err) << err.text();
  ASSERT_TRUE(rig.device->waitForHellos(1, seconds(10)));
  const uint8_t nine[] = {1, 2, 3, 4, 5, 6, 7, 8};
  auto bad = sim::CommanderDeviceSim::record(0x132, 1, nine);
  // Byte 4 is the low byte of the second word, with the bus above the length: (1 << 4) | 9 = 0x19.
  // The record was built with eight bytes, so only the stated length is wrong.
  bad[4] = (1 << 4) | 9;
  const uint8_t one[] = {0};
  const uint8_t cells[] = {0x90, 0x8D, 0xF1, 0xFF, 0xF1, 0xFF, 0xFF, 0x0F};
  // The order is bad record, resubscribe request, valid frame. The frame can only come out if the
  // decoder steps over the first two and does not stop at them.
  std::vector<uint8_t> datagram = bad;
  for (const auto& r : {sim::CommanderDeviceSim::record(6, 15, one), sim::CommanderDeviceSim::record(0x132, 1, cells)}) {
    datagram.insert(datagram.end(), r.begin(), r.end());
  }
  // A 20-byte datagram first: dropped whole though it begins with a valid record.
  std::vector<uint8_t> twenty = sim::CommanderDeviceSim::record(0x132, 1, cells);
  twenty.resize(20);
  rig.device->sendRaw(twenty);
  // Sent second, so if the 20-byte datagram had been accepted, its frame would be queued as an
  // extra one and show up in the read with no waiting below.
  rig.device->sendRaw(datagram);

  auto [q, readErr] = t->ReadFrameWithBus(5000);
  ASSERT_FALSE(readErr) << readErr.text();
  EXPECT_EQ(q.frame.ID, 0x132u);
  EXPECT_EQ(q.bus, 1);
  EXPECT_EQ(q.frame.Data.size(), 8u);
  // Nothing else was in either datagram.
  auto [none, noneErr] = t->ReadFrameWithBus(0);
  EXPECT_TRUE(noneErr.is(errNoFrame));
  // The request inside the datagram has to show at the device as another hello, which may arrive a
  // little after the frame has been read.
  EXPECT_TRUE(rig.device->waitForHellos(2, seconds(10)));
}

// Nothing listens on the port: the system's "refused" answers are silence, not a failed source.
TEST(CommanderTransport, RefusedDatagramsCountAsNoDatagramYet) {
  boost::asio::io_context io;
  // Port 0 lets the system choose a free port. Its number is read before the socket is closed, and
  // from then on nobody listens there.
  boost::asio::ip::udp::socket probe(io, boost::asio::ip::udp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), 0));
  const uint16_t port = probe.local_endpoint().port();
  probe.close();
  // Stands in for the rig, since no device is wanted here. It is declared before the transport, so
  // the transport is destroyed first, then the stage file is closed, and only then does the folder
  // go.
  struct Folder {
    ~Folder() { closeOnlineStageFile(); }
    testing::TempDir tmp{"commander_refused"};
    testing::ScopedEnvironmentVariable local{"LOCALAPPDATA", tmp.text()};
  } folder;
  ASSERT_TRUE(setOnlineCommanderAddressForTests("127.0.0.1", port));
  setOnlineSSIDQueryForTests([] { return std::string("S3XY_OBD"); });
  auto [t, err] = openOnlineCommanderTransport("s-5");
  ASSERT_FALSE(err) << err.text();
  // The system may report a refused datagram as an error on a later socket call, so a single read
  // would prove little. Each of the eight has to end as an ordinary timeout.
  for (int k = 0; k < 8; ++k) {
    auto [q, readErr] = t->ReadFrameWithBus(220);
    EXPECT_TRUE(readErr.is(errNoFrame)) << readErr.text();
  }
  setOnlineCommanderAddressForTests("", 0);
  setOnlineSSIDQueryForTests(nullptr);
}

}  // namespace
}  // namespace twk
