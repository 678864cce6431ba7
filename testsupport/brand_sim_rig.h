#pragma once
// A brand workspace against a simulated car, natively: the process's
// simulated pass-thru driver with a scenario of one make's controller, opened
// by the program's own J2534 connection as an in-process library, the
// connection made the active one, and a reader task that puts every received
// frame on the program's road (enqueueFrame). Real time, real ISO-TP timing.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim_log.h"
#include "testsupport/temp_dir.h"

namespace twk {
class J2534Connection;
}

namespace twk::testing {

class BrandSimRig {
 public:
  // scenario: a JSON text; on failure connection() is null and error() says why.
  // readTimeoutMs: of the reader task's reads (the desktop program's reader uses 100).
  explicit BrandSimRig(const std::string& scenario, uint32_t readTimeoutMs = 5);
  ~BrandSimRig();
  BrandSimRig(const BrandSimRig&) = delete;
  BrandSimRig& operator=(const BrandSimRig&) = delete;

  const std::shared_ptr<J2534Connection>& connection() const { return connection_; }
  const std::string& error() const { return error_; }
  // What the read-only checkers on the bus refused, one text each.
  std::vector<std::string> txViolations();
  // Frames the program put on the bus (hex texts, in order).
  std::vector<std::string> sentFrames();
  // Requests the controllers got (hex texts, in order).
  std::vector<std::string> serverRequests();
  // Ends the reader task: what the driver handed over until then is all the
  // program received, and stays so.
  void stopReading();
  // Frames the driver handed the program, as its own log counts them (what the
  // car sent that reached the program); -1 when the log lost calls.
  int64_t receivedFrames();

  // The scenario of one controller node on 6/14 at 500 kbit/s: type, then the
  // rest of the node's keys as JSON members (may be empty).
  static std::string scenario(const std::string& type, const std::string& members = "");

 private:
  TempDir dir_{"brand-sim"};
  std::string path_;
  std::string error_;
  std::shared_ptr<J2534Connection> connection_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

}  // namespace twk::testing
