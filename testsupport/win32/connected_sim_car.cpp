/*
 * Opens the copied driver as a J2534 device, makes it the active connection and starts the reader
 * on it. The driver's log is fetched through a function exported by that same copy. When opening
 * fails, the error text is kept and no reader starts.
 */
#include "testsupport/win32/connected_sim_car.h"

#include "link/active_connection.h"
#include "platform/win32/wide.h"
#include "tesla/bms_request.h"
#include "vehicle/can_reader.h"

namespace twk::testing {

ConnectedSimCar::ConnectedSimCar(const std::string& scenarioJSON, const std::wstring& libraryFile)
    : copy_(simDriverPath(), libraryFile, scenarioJSON), controls_(copy_.path()) {
  readLog_ = controls_.get<sim::TwkSimReadLogFn>("TwkSimReadLog");
  J2534Device d;
  d.Name = "TWK Sim Car";
  d.DLLPath = platform::narrow(copy_.path());
  d.Compatible = true;
  auto [c, err] = openJ2534Device(d, 500000, "Standard OBD 6/14");
  error_ = err ? err.text() : "";
  connection_ = c;
  if (connection_) {
    storeActiveConnection(connection_);
    startReader();
  }
}

ConnectedSimCar::~ConnectedSimCar() {
  stopBMSLoggingRequest("");
  // The reader stops before the connection is withdrawn and closed, so it does not work on a
  // closed one.
  stopReader();
  storeActiveConnection(nullptr);
  if (connection_) (void)connection_->Close();
  canActive.store(0);
}

nlohmann::json ConnectedSimCar::log() const {
  if (!readLog_) return nlohmann::json::object();
  // The reader's calls keep growing the log: leave room for them.
  std::string text(readLog_(nullptr, 0) * 2 + (1u << 20), '\0');
  // The call with no buffer gave the length: 1,000 bytes make a buffer of 1,050,576, cut here to
  // what the second call returns.
  text.resize(readLog_(text.data(), static_cast<uint32_t>(text.size())));
  return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace twk::testing
