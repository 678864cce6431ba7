#pragma once
// Our declarations of the SAE J2534-1 (04.04) pass-thru interface and the
// J2534-2 pin selection: the records the driver library exchanges and the
// signatures of its functions. Shared by the program and the simulated driver.
// Every field is 32 bits wide, as on Windows, where the drivers live.
#include <cstdint>

#if defined(_WIN32)
#define TWK_J2534_CALL __stdcall
#else
#define TWK_J2534_CALL
#endif

namespace twk::j2534 {

// Protocols.
constexpr uint32_t kProtocolCAN = 5;
constexpr uint32_t kProtocolCANPinSwitched = 0x8004;  // J2534-2 CAN on selectable pins

// TxFlags / RxStatus bits.
constexpr uint32_t kCAN29BitID = 0x100;
// PassThruConnect flag: the channel carries 11-bit and 29-bit identifiers.
constexpr uint32_t kCANIDBoth = 0x800;
constexpr uint32_t kRxTxEcho = 0x1;  // RxStatus: the message is the echo of one we sent

// Filters.
constexpr uint32_t kPassFilter = 1;
constexpr uint32_t kBlockFilter = 2;
constexpr uint32_t kFlowControlFilter = 3;

// Ioctl identifiers and configuration parameters.
constexpr uint32_t kIoctlGetConfig = 1;
constexpr uint32_t kIoctlSetConfig = 2;
constexpr uint32_t kIoctlReadVbatt = 3;
constexpr uint32_t kIoctlClearTxBuffer = 7;
constexpr uint32_t kIoctlClearRxBuffer = 8;
constexpr uint32_t kIoctlClearMsgFilters = 0x0A;
constexpr uint32_t kConfigDataRate = 0x01;
constexpr uint32_t kConfigLoopback = 0x03;
constexpr uint32_t kConfigJ1962Pins = 0x8001;
constexpr uint32_t kPins3And11 = 0x030B;  // pin 3 in the high byte, pin 11 in the low byte
constexpr uint32_t kPins6And14 = 0x060E;

// Status codes.
constexpr int32_t kStatusNoError = 0;
constexpr int32_t kErrNotSupported = 1;
constexpr int32_t kErrInvalidChannelID = 2;
constexpr int32_t kErrInvalidProtocolID = 3;
constexpr int32_t kErrNullParameter = 4;
constexpr int32_t kErrInvalidIoctlValue = 5;
constexpr int32_t kErrInvalidFlags = 6;
constexpr int32_t kErrFailed = 7;
constexpr int32_t kErrDeviceNotConnected = 8;
constexpr int32_t kErrTimeout = 9;
constexpr int32_t kErrInvalidMsg = 10;
constexpr int32_t kErrInvalidTimeInterval = 11;
constexpr int32_t kErrExceededLimit = 12;
constexpr int32_t kErrInvalidMsgID = 13;
constexpr int32_t kErrDeviceInUse = 14;
constexpr int32_t kErrInvalidIoctlID = 15;
constexpr int32_t kErrBufferEmpty = 16;
constexpr int32_t kErrBufferFull = 17;
constexpr int32_t kErrBufferOverflow = 18;
constexpr int32_t kErrPinInvalid = 19;
constexpr int32_t kErrChannelInUse = 20;
constexpr int32_t kErrMsgProtocolID = 21;
constexpr int32_t kErrInvalidFilterID = 22;
constexpr int32_t kErrNoFlowControl = 23;
constexpr int32_t kErrNotUnique = 24;
constexpr int32_t kErrInvalidBaudrate = 25;
constexpr int32_t kErrInvalidDeviceID = 26;

constexpr uint32_t kMsgDataCapacity = 4128;

// PASSTHRU_MSG. For raw CAN the first four data bytes are the identifier,
// most significant byte first, and the CAN data bytes follow.
struct PassThruMsg {
  uint32_t ProtocolID;
  uint32_t RxStatus;
  uint32_t TxFlags;
  uint32_t Timestamp;
  uint32_t DataSize;
  uint32_t ExtraDataIndex;
  uint8_t Data[kMsgDataCapacity];
};

// SCONFIG and SCONFIG_LIST.
struct SConfig {
  uint32_t Parameter;
  uint32_t Value;
};
struct SConfigList {
  uint32_t NumOfParams;
  SConfig* ConfigPtr;
};

// The driver's functions, as exported by name.
using PassThruOpenFn = int32_t(TWK_J2534_CALL*)(const void* name, uint32_t* deviceID);
using PassThruCloseFn = int32_t(TWK_J2534_CALL*)(uint32_t deviceID);
using PassThruConnectFn = int32_t(TWK_J2534_CALL*)(uint32_t deviceID, uint32_t protocolID, uint32_t flags,
                                                   uint32_t baudRate, uint32_t* channelID);
using PassThruDisconnectFn = int32_t(TWK_J2534_CALL*)(uint32_t channelID);
using PassThruReadMsgsFn = int32_t(TWK_J2534_CALL*)(uint32_t channelID, PassThruMsg* msgs, uint32_t* numMsgs,
                                                    uint32_t timeout);
using PassThruWriteMsgsFn = int32_t(TWK_J2534_CALL*)(uint32_t channelID, PassThruMsg* msgs, uint32_t* numMsgs,
                                                     uint32_t timeout);
using PassThruStartPeriodicMsgFn = int32_t(TWK_J2534_CALL*)(uint32_t channelID, PassThruMsg* msg, uint32_t* msgID,
                                                            uint32_t interval);
using PassThruStopPeriodicMsgFn = int32_t(TWK_J2534_CALL*)(uint32_t channelID, uint32_t msgID);
using PassThruStartMsgFilterFn = int32_t(TWK_J2534_CALL*)(uint32_t channelID, uint32_t filterType, PassThruMsg* mask,
                                                          PassThruMsg* pattern, PassThruMsg* flowControl,
                                                          uint32_t* filterID);
using PassThruStopMsgFilterFn = int32_t(TWK_J2534_CALL*)(uint32_t channelID, uint32_t filterID);
using PassThruSetProgrammingVoltageFn = int32_t(TWK_J2534_CALL*)(uint32_t deviceID, uint32_t pin, uint32_t voltage);
using PassThruReadVersionFn = int32_t(TWK_J2534_CALL*)(uint32_t deviceID, char* firmware, char* dll, char* api);
using PassThruGetLastErrorFn = int32_t(TWK_J2534_CALL*)(char* description);
using PassThruIoctlFn = int32_t(TWK_J2534_CALL*)(uint32_t channelID, uint32_t ioctlID, void* input, void* output);

}  // namespace twk::j2534
