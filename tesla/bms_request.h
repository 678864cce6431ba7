#pragma once
// The active BMS request: the car's own latest 0x333 frame sent back with bit
// 0x08 of byte 0 set, every 500 ms for at most five minutes, so that a Model
// 3/Y BMS sends its cell-group voltages (0x401). The car uses this frame for
// charge requests, so nothing goes out without interlocks: positive Model 3/Y
// evidence, a standing car, Tesla decoding allowed, a base frame at most 1 s
// old without momentary request bits, and the car still sending its 0x333.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/can_frame.h"
#include "common/clock.h"
#include "common/error.h"

namespace twk {

class J2534Connection;
struct TeslaBMSState;
struct VehicleVitalsState;

// 0x333 request frames sent; atomic only.
extern std::atomic<uint64_t> bmsRequestSentCount;

// 1 while the 0x333 request task runs; atomic only.
extern std::atomic<int32_t> bmsRequestActive;

// The car's frame used as the base must be at most this old.
constexpr auto kBase333MaxAge = std::chrono::seconds(1);
// The request ends when the car has sent no 0x333 for longer than this.
constexpr auto kCar333Silence = std::chrono::seconds(3);
constexpr auto kBMSRequestPeriod = std::chrono::milliseconds(500);
constexpr auto kBMSRequestLimit = std::chrono::minutes(5);

// What the request needs of the vehicle runtime and the frame road, which sit
// above this library; installed at start. Without them nothing is sent.
struct BMSRequestRoad {
  bool (*teslaDecodersAllowed)() = nullptr;
  int (*effectiveProfile)() = nullptr;       // the effective vehicle profile number
  void (*record)(const CANFrame&) = nullptr;  // the frame road's enqueueFrame
};
void installBMSRequestRoad(const BMSRequestRoad& road);

// The request payload from the car's last 0x333 frame.
struct Tesla333Payload {
  std::array<uint8_t, 5> bytes{};
  std::chrono::nanoseconds age{0};
  bool ok = false;
  bool momentary = false;  // the car's frame carries momentary request bits (byte 0 bits 0, 1)
};
// Takes the BMS lock; the caller must not hold it.
Tesla333Payload latestTesla333RequestPayload();
Tesla333Payload latestTesla333RequestPayload(TeslaBMSState& bms, TimePoint now);

// What the interlocks look at, copied from the records.
struct BMSInterlockInputs {
  int profile = 0;  // effective vehicle profile
  bool teslaAllowed = false;
  std::string platform;  // "3Y", "SX" or empty
  std::string carType;   // from the accepted VIN
  bool haveGear = false;
  std::string gear;
  bool haveSpeed = false;
  double speedKph = 0;
  bool haveDriveRail = false;
  bool driveRail = false;
};
enum class BMSInterlock {
  Ok,
  RenaultProfile,    // effective profile 3
  OtherMakeProfile,  // Tesla decoding not allowed
  LegacySX,          // platform or car type S/X
  No3YEvidence,      // neither a 3/Y VIN nor the manual Model 3/Y profile
  NotStanding,       // gear known and not P, speed above 1 km/h, or the drive rail set
};
BMSInterlock checkBMSInterlocks(const BMSInterlockInputs& in);
// Takes framesMu, then the BMS lock, one after the other.
BMSInterlockInputs currentBMSInterlockInputs();
// The status text of a refusal or an end for an interlock other than Ok.
std::string bmsInterlockStatusText(BMSInterlock interlock, bool running);
// The status while every fresh 0x333 of the car carries a momentary request,
// in the interface language.
std::string bmsRequestHeldStatusText();

// Window thread: starts the request task unless one runs.
void startBMSLoggingRequest();
// Stops the 0x333 BMS request task and waits for it; a non-empty status text is shown.
void stopBMSLoggingRequest(std::string_view statusText);

// One send step on a connection: whether a frame was sent, and an error.
struct BMSSendResult {
  bool sent = false;
  Error error;
  bool momentary = false;  // not sent: the car's fresh frame carries a momentary request
};
BMSSendResult sendBMSRequestFrame(const std::shared_ptr<J2534Connection>& connection);

// What the steps of one request have seen so far.
struct BMSRequestProgress {
  TimePoint start{};
  TimePoint lastSend{};  // the last frame sent; zero before the first
  TimePoint lastHeld{};  // the last fresh car frame that carried a momentary request
  bool holding = false;  // the status says the request waits for a frame without it
};
// What a step's send attempt at time t means for the request: whether it goes
// on (else its end text) and a status to show now (empty: none). Nothing sent
// ends it 15 s after the start, or more than 10 s after the last send, whether
// the car's frames were stale or asked for the charge port. Decided on t
// alone, so that a request can be run on simulated time.
struct BMSStepDecision {
  bool goOn = true;
  std::string endText;
  std::string status;
};
BMSStepDecision bmsRequestAfterSend(BMSRequestProgress& progress, TimePoint t, const BMSSendResult& result);
// The end of a request that sent nothing for that long because every fresh
// 0x333 of the car asked for the charge port, in the interface language.
std::string bmsRequestHeldEndStatusText(std::chrono::seconds waited);

// Records a frame the program sent as "TX" on the frame road.
void recordTXFrame(uint32_t id, std::span<const uint8_t> data);

// The outcome of the last 0x333 write.
void setBMSWriteResult(const Error& error);
struct BMSWriteResult {
  TimePoint at{};
  std::string error;
};
BMSWriteResult bmsWriteResult();

// Window thread, every tick: true once after a request task ended by itself,
// so that the start button gets its caption back.
bool takeBMSRequestEnded();

}  // namespace twk
