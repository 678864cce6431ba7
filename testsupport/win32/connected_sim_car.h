#pragma once
// Windows tests: a simulated car behind the program's own connection and
// reader task, in the test's process: the driver library copied with its
// scenario, opened as the program opens a maker's driver, stored as the active
// connection. Its log tells what the program put on the bus.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "link/j2534_connection.h"
#include "sim/passthru_exports.h"
#include "testsupport/win32/sim_driver.h"

namespace twk::testing {

class ConnectedSimCar {
 public:
  ConnectedSimCar(const std::string& scenarioJSON, const std::wstring& libraryFile);
  // Stops the BMS request and the reader, then closes the connection.
  ~ConnectedSimCar();
  ConnectedSimCar(const ConnectedSimCar&) = delete;
  ConnectedSimCar& operator=(const ConnectedSimCar&) = delete;

  bool ok() const { return connection_ != nullptr; }
  const std::string& error() const { return error_; }
  // The driver's log as it stands (see simLogJSON).
  nlohmann::json log() const;

 private:
  DriverCopy copy_;
  DriverLibrary controls_;
  sim::TwkSimReadLogFn readLog_ = nullptr;
  std::shared_ptr<J2534Connection> connection_;
  std::string error_;
};

}  // namespace twk::testing
