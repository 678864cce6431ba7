#pragma once
// An in-process pass-thru driver for native tests of the connection code: its
// functions answer from a script and log every call. One driver at a time.
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link/j2534_api.h"

namespace twk::testing {

struct FakeJ2534Script {
  std::set<std::string> acceptedNames = {"NULL"};  // device names PassThruOpen accepts ("NULL" = null pointer)
  int32_t openFailure = 8;                          // status for a refused name
  std::map<std::string, int32_t> failures;          // function name -> status it returns
  std::set<uint32_t> refusedConnectFlags;           // PassThruConnect flags answered with ERR_INVALID_FLAGS
  std::string lastError;                            // PassThruGetLastError text; empty: the call fails
  std::string firmware = "FW 1.0", dll = "DLL 2.0", api = "04.04";
  std::deque<j2534::PassThruMsg> incoming;          // what ReadMsgs returns, one per call
  int32_t readStatusWhenEmpty = j2534::kErrBufferEmpty;
  int emptyReadSleepMs = 0;                         // an empty read waits this long, as a driver's timeout
  bool emptyReadWaits = false;                      // an empty read waits up to its timeout for a message
  uint32_t writeCount = 1;                          // what WriteMsgs reports as sent
  std::set<std::string> missing;                    // entry points the library lacks
};

class FakeJ2534Driver {
 public:
  // Registers the driver's library at a fresh path (an empty file exists there).
  explicit FakeJ2534Driver(FakeJ2534Script script = {});
  ~FakeJ2534Driver();

  const std::string& path() const { return path_; }
  // The script itself, for changes before any other thread calls the driver.
  FakeJ2534Script& script();
  // Changes the script under the driver's lock, while a reader may be calling it
  // (a read waiting for a message sees one queued this way at once).
  void edit(const std::function<void(FakeJ2534Script&)>& change);
  // True once n reads have begun, false when the time ran out first.
  bool waitForReadCalls(int n, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // While held, a read that has begun waits inside the driver (a hung driver).
  void holdReads(bool hold);
  // Every call made, e.g. "PassThruOpen(NULL)", "PassThruConnect(1,5,0,500000)".
  std::vector<std::string> calls();
  std::vector<j2534::PassThruMsg> written();
  std::vector<j2534::PassThruMsg> filterMasks();
  std::vector<std::pair<uint32_t, uint32_t>> ioctlConfigs();  // (parameter, value) of SET_CONFIG calls
  int readCalls();

  static j2534::PassThruMsg message(uint32_t id, std::vector<uint8_t> data, uint32_t rxStatus = 0);

 private:
  std::string path_;
};

}  // namespace twk::testing
