#pragma once
// The program's road to the vehicle bus through a J2534 pass-thru interface:
// one open device with one raw CAN channel.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/can_frame.h"
#include "common/error.h"
#include "link/j2534_api.h"
#include "link/j2534_device.h"
#include "platform/dynamic_library.h"

namespace twk {

class J2534Connection {
 public:
  // At most one received frame; errNoFrame when none came within the timeout.
  Result<CANFrame> ReadFrame(uint32_t timeoutMs);
  // Sends exactly one frame or returns an error.
  Error WriteFrame(uint32_t id, std::span<const uint8_t> data);
  // Stops the filters, disconnects the channel and closes the device; again: nothing.
  Error Close();
  // The error for a failed driver call: "<operation>: kod <status> (<description>)".
  Error errorFor(std::string_view operation, int32_t status);
  // How long WriteFrame and Close wait for a driver busy in a read before they
  // give it up as hung and return the "not responding" error.
  void setIOLockLimit(std::chrono::milliseconds limit) { ioLockLimit_ = limit; }
  static constexpr std::string_view kNotResponding = "interfejs J2534 nie odpowiada";

  const std::string& deviceName() const { return deviceName_; }
  const std::string& dllPath() const { return dllPath_; }
  const std::string& busProfile() const { return busProfile_; }
  uint32_t baud() const { return baud_; }
  uint32_t protocolID() const { return protocolID_; }
  // The flags the channel was connected with: CAN_ID_BOTH, or 0 from a driver that refused it.
  uint32_t connectFlags() const { return connectFlags_; }
  const std::string& firmwareVersion() const { return firmwareVersion_; }
  const std::string& dllVersion() const { return dllVersion_; }
  const std::string& apiVersion() const { return apiVersion_; }
  const std::string& extendedFilterError() const { return extendedFilterError_; }
  std::vector<uint32_t> filterIDs();
  // Never waits for the I/O lock: the reader takes it back to back, so a
  // window-thread caller could wait behind it for seconds.
  bool connected() const { return connected_.load(); }

 private:
  friend Result<std::shared_ptr<J2534Connection>> openJ2534Device(const J2534Device&, uint32_t, const std::string&);

  // An entry point by name, resolved on first use.
  struct Entry {
    const char* name;
    std::optional<void*> address;
    Error error;
  };
  Result<void*> resolve(Entry& e);
  template <class Fn>
  Fn entry(Entry& e) {
    return reinterpret_cast<Fn>(resolve(e).value);
  }

  // Writers get the I/O lock before the reader takes it again: the reader holds
  // it for up to its read timeout, back to back.
  // False when the lock did not come within the limit (a hung driver).
  bool lockForWriter(std::chrono::milliseconds limit);
  void lockForReader();
  void unlockIO();

  std::timed_mutex ioMu;
  std::chrono::milliseconds ioLockLimit_{std::chrono::seconds(3)};
  std::mutex gateMu_;
  std::condition_variable gateCv_;
  int writersWaiting_ = 0;  // guarded by gateMu_

  std::shared_ptr<platform::DynamicLibrary> dll;
  std::mutex entryMu_;
  Entry passThruOpen{"PassThruOpen", {}, {}};
  Entry passThruClose{"PassThruClose", {}, {}};
  Entry passThruConnect{"PassThruConnect", {}, {}};
  Entry passThruDisc{"PassThruDisconnect", {}, {}};
  Entry passThruRead{"PassThruReadMsgs", {}, {}};
  Entry passThruWrite{"PassThruWriteMsgs", {}, {}};
  Entry passThruIoctl{"PassThruIoctl", {}, {}};
  Entry passThruStartFilter{"PassThruStartMsgFilter", {}, {}};
  Entry passThruStopFilter{"PassThruStopMsgFilter", {}, {}};
  Entry passThruReadVersion{"PassThruReadVersion", {}, {}};
  Entry getLastError{"PassThruGetLastError", {}, {}};

  uint32_t deviceID = 0;
  uint32_t channelID = 0;
  std::vector<uint32_t> filterIDs_;
  std::string extendedFilterError_;
  bool opened = false;
  std::atomic<bool> connected_{false};  // written with the I/O lock held
  uint32_t protocolID_ = 0;
  uint32_t connectFlags_ = 0;
  uint32_t baud_ = 0;
  std::string busProfile_;
  std::string dllPath_;
  std::string deviceName_;
  std::string firmwareVersion_, dllVersion_, apiVersion_;
};

// Opens the device and one raw CAN channel letting every 11-bit and 29-bit
// frame through; either a connected channel or an error with nothing left open.
Result<std::shared_ptr<J2534Connection>> openJ2534Device(const J2534Device& device, uint32_t baud,
                                                         const std::string& busProfile);

// WriteFrame on a connection that may be absent.
Error writeFrameTo(const std::shared_ptr<J2534Connection>& connection, uint32_t id, std::span<const uint8_t> data);

// The J2534 name of a status code ("nieznany błąd J2534" for unknown codes).
std::string j2534ErrorName(uint32_t status);

// The text of a zero-terminated byte buffer, trimmed.
std::string cString(std::span<const char> bytes);

}  // namespace twk
