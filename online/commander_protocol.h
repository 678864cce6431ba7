#pragma once
// The Wi-Fi OBD device's UDP protocol as the program speaks it: the hello, the
// subscriptions to the identifiers the decoders need, and the 16-byte frame
// records of its datagrams. Portable; no socket here.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/can_frame.h"
#include "common/clock.h"

namespace twk {

// The device's own fixed address and Wi-Fi network name.
inline constexpr std::string_view kCommanderDeviceHost = "192.168.4.1";
inline constexpr uint16_t kCommanderDevicePort = 1338;
inline constexpr std::string_view kCommanderSSID = "S3XY_OBD";

inline constexpr std::array<uint16_t, 35> commanderDecoderIDs = {
    0x102, 0x116, 0x118, 0x132, 0x20A, 0x212, 0x224, 0x232, 0x252, 0x257, 0x261, 0x273,
    0x292, 0x2B4, 0x2D2, 0x2F3, 0x302, 0x312, 0x332, 0x333, 0x33A, 0x352, 0x353, 0x356,
    0x382, 0x392, 0x3B6, 0x3D2, 0x401, 0x405, 0x538, 0x562, 0x5D2, 0x6F2, 0x7FF};

bool isOnlineCommanderDecoderID(uint32_t id);

inline constexpr std::size_t kCommanderRecordBytes = 16;
// The device's records as the device stamps them: bus 15, identifier 6 asks
// the program to subscribe again.
inline constexpr int kCommanderResubscribeBus = 15;
inline constexpr uint32_t kCommanderResubscribeID = 6;

// "ehllo" in ASCII.
std::vector<uint8_t> commanderHelloDatagram();
// 0x0F, then FF <id big-endian> per identifier; a datagram longer than 127
// bytes is closed before the next record.
std::vector<std::vector<uint8_t>> commanderSubscriptionDatagrams();

struct onlineCommanderRecord {
  uint32_t id = 0;
  int bus = 0;
  int length = 0;
  std::array<uint8_t, 8> data{};
  bool valid = false;  // data length 1 to 8
};

// One record: word A (little-endian) holds the 11-bit identifier in its top
// bits, word B the data length (low 4 bits) and the bus (the rest).
onlineCommanderRecord parseOnlineCommanderFrame(std::span<const uint8_t, kCommanderRecordBytes> record);

struct onlineCommanderQueuedFrame {
  CANFrame frame;
  int bus = 0;
};

struct CommanderDatagram {
  std::vector<onlineCommanderQueuedFrame> frames;  // in record order
  bool resubscribe = false;                       // the device asked for the hello again
};

// A whole datagram received at one moment. One whose length is not a positive
// multiple of 16 is dropped whole; invalid records and identifier 0 are skipped.
CommanderDatagram decodeCommanderDatagram(std::span<const uint8_t> datagram, TimePoint received);

// The record a device sends for a frame (the simulator's side, and the tests').
std::array<uint8_t, kCommanderRecordBytes> encodeCommanderRecord(uint32_t id, int bus, std::span<const uint8_t> data);

}  // namespace twk
