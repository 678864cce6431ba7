#pragma once
// The simulated pass-thru interface: a J2534 04.04 device with raw CAN
// channels (CAN on pins 6/14, pin-switched CAN on 6/14 or 3/11) on top of a
// Simulation. Its methods are the driver's functions, with the same arguments
// and status codes, so tests reach it exactly as the program reaches a real
// driver (the simulated DLL only forwards to it). One lock guards it all;
// reads block on a condition variable until a frame, the timeout or a fault.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/j2534_api.h"
#include "sim/driver_faults.h"
#include "sim/simulation.h"

namespace twk::sim {

struct DeviceInfo {
  std::string firmwareVersion = "TWK-SIM 1.0";
  std::string dllVersion = "twk_passthru_sim 1.0";
  std::string apiVersion = "04.04";
  // Strict about the identifier flags of PassThruConnect, as some interfaces
  // are: a channel connected with flags 0 carries 11-bit frames only, one with
  // CAN_ID_BOTH (0x800) both lengths; CAN_29BIT_ID (0x100) alone 29-bit only.
  // Otherwise both lengths are carried whatever the flags say.
  bool strictIdFlags = false;
};

// Real time: simulated time is the time since the device was made, and reads
// wait for real. Virtual: time moves only when a read waits (it jumps to the
// next event or to the read's deadline at once) or advance() is called; for
// single-threaded tests that must run the same way every time, fast.
enum class SimClockMode { RealTime, Virtual };

class SimPassThru {
 public:
  SimPassThru(std::unique_ptr<Simulation> sim, DeviceInfo info = {}, SimClockMode clock = SimClockMode::RealTime);
  ~SimPassThru();
  SimPassThru(const SimPassThru&) = delete;
  SimPassThru& operator=(const SimPassThru&) = delete;

  // --- the driver's functions ------------------------------------------------
  int32_t open(const void* name, uint32_t* deviceID);
  int32_t close(uint32_t deviceID);
  int32_t connect(uint32_t deviceID, uint32_t protocolID, uint32_t flags, uint32_t baud, uint32_t* channelID);
  int32_t disconnect(uint32_t channelID);
  int32_t readMsgs(uint32_t channelID, j2534::PassThruMsg* msgs, uint32_t* numMsgs, uint32_t timeout);
  int32_t writeMsgs(uint32_t channelID, j2534::PassThruMsg* msgs, uint32_t* numMsgs, uint32_t timeout);
  int32_t startMsgFilter(uint32_t channelID, uint32_t filterType, const j2534::PassThruMsg* mask,
                         const j2534::PassThruMsg* pattern, const j2534::PassThruMsg* flowControl, uint32_t* filterID);
  int32_t stopMsgFilter(uint32_t channelID, uint32_t filterID);
  int32_t ioctl(uint32_t channelID, uint32_t ioctlID, void* input, void* output);
  int32_t readVersion(uint32_t deviceID, char* firmware, char* dll, char* api);
  int32_t getLastError(char* description);
  // Periodic messages and programming voltage: ERR_NOT_SUPPORTED.
  int32_t unsupported(const char* function);

  // --- control, for tests ----------------------------------------------------
  void addCallFault(CallFault fault);
  void clearCallFaults();
  // The interface is pulled out (every call fails with ERR_DEVICE_NOT_CONNECTED
  // and what was open is gone) or plugged in again; at: from that simulated time.
  void setUnplugged(bool unplugged);
  void unplugAt(SimTime at);
  // Virtual clock only: moves time on (frames due meanwhile reach the channels).
  void advance(SimTime by);
  SimTime now();
  // Real clock only: true once a read waits for frames (inside the driver,
  // holding its caller) within the time.
  bool waitUntilAReadWaits(std::chrono::milliseconds limit);

  // Runs f on the simulation under the driver's lock (add nodes, set bus faults).
  template <class F>
  auto withSimulation(F&& f) {
    std::unique_lock lock(mu_);
    catchUpLocked();
    struct Notify {
      std::condition_variable& cv;
      ~Notify() { cv.notify_all(); }
    } notify{cv_};
    return f(*sim_);
  }
  std::string logJSON();
  void clearLog();

 private:
  struct Channel;
  struct CallRecord;

  SimTime clockLocked() const;
  void catchUpLocked();
  void checkUnplugLocked();
  void dropEverythingLocked();
  Channel* channelLocked(uint32_t channelID);
  int32_t finishLocked(CallRecord& call, int32_t status, const std::string& errorText);
  int32_t scriptedLocked(CallRecord& call, CallFault* fault);
  std::optional<int32_t> startCallLocked(CallRecord& call, CallFault** scripted = nullptr);
  std::optional<int32_t> requireDeviceLocked(CallRecord& call, uint32_t deviceID);
  Channel* requireChannelLocked(CallRecord& call, uint32_t channelID, int32_t& status);
  int32_t setConfigLocked(Channel& ch, const j2534::SConfigList* list, CallRecord& call);
  int32_t getConfigLocked(Channel& ch, j2534::SConfigList* list, CallRecord& call);
  int32_t selectPinsLocked(Channel& ch, uint32_t value, CallRecord& call);

  std::mutex mu_;
  std::condition_variable cv_;
  std::condition_variable readWaitsCv_;  // for waitUntilAReadWaits; never wakes a read
  int waitingReads_ = 0;
  std::unique_ptr<Simulation> sim_;
  DeviceInfo info_;
  SimClockMode clockMode_;
  std::chrono::steady_clock::time_point origin_;
  SimTime virtualNow_{0};

  bool deviceOpen_ = false;
  uint32_t deviceID_ = 0;
  uint32_t nextDeviceID_ = 1;
  uint32_t nextChannelID_ = 1;
  std::map<uint32_t, std::unique_ptr<Channel>> channels_;
  std::vector<CallFault> callFaults_;
  bool unplugged_ = false;
  std::optional<SimTime> unplugAt_;
  std::string lastError_;
};

// The bit rates a channel can be connected at.
bool isSupportedBitRate(uint32_t baud);

}  // namespace twk::sim
