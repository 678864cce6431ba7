#pragma once
// The simulated driver of this process, as its library exports it: the J2534
// functions with their exact signatures, the control functions that tests call
// (load a scenario, inject faults, read the log, move a virtual clock), and a
// look-up by name that stands in for GetProcAddress where no DLL is loaded.
//
// The scenario comes from, in this order: the last TwkSimLoadScenario; the file
// named by the environment variable TWK_SIM_SCENARIO; the file the library
// keeps beside itself (setSimScenarioLocator); else two silent buses at 500 kbit/s.
// A scenario that cannot be read leaves a driver whose PassThruOpen fails with
// ERR_FAILED and tells why through PassThruGetLastError.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/error.h"
#include "link/j2534_api.h"
#include "sim/passthru_sim.h"

namespace twk::sim {

inline constexpr const char* kScenarioVariable = "TWK_SIM_SCENARIO";
// When set, names a file that holds the log (as TwkSimReadLog gives it), kept
// fresh while the driver is used: for a test whose driver runs in another process.
inline constexpr const char* kLogFileVariable = "TWK_SIM_LOG_FILE";
// When set, the driver talks on the standard streams as some real ones do:
// from its first PassThruOpen on, a thread of its own writes this text to
// standard output and standard error, again and again, for the life of the
// process.
inline constexpr const char* kChatterVariable = "TWK_SIM_CHATTER";

// The driver every exported function reaches; made on first use.
std::shared_ptr<SimPassThru> processSimDriver();
// Replaces it: a scenario as JSON text (beginning with "{"), or a file path;
// empty for the default source. The old driver is unplugged, so its blocked
// reads end at once. On error the old driver stays.
Error loadProcessSimScenario(std::string_view source);
// Forgets the driver; the next call makes one from the default source (as
// the library's first call does).
void resetProcessSimDriver();
// Where the default scenario file is, when TWK_SIM_SCENARIO is not set (the
// library sets "its own name.json beside itself").
void setSimScenarioLocator(std::filesystem::path (*locate)());

// Which functions a library variant leaves out, for the tests of a driver that lacks one.
enum class SimDriverVariant { Full, WithoutStartMsgFilter, WithoutWriteMsgs };
// The entry point of that name as the variant's library exports it; null when missing.
void* simPassThruEntryPoint(std::string_view name, SimDriverVariant variant = SimDriverVariant::Full);

// The J2534 functions.
int32_t TWK_J2534_CALL simPassThruOpen(const void* name, uint32_t* deviceID);
int32_t TWK_J2534_CALL simPassThruClose(uint32_t deviceID);
int32_t TWK_J2534_CALL simPassThruConnect(uint32_t deviceID, uint32_t protocolID, uint32_t flags, uint32_t baudRate,
                                          uint32_t* channelID);
int32_t TWK_J2534_CALL simPassThruDisconnect(uint32_t channelID);
int32_t TWK_J2534_CALL simPassThruReadMsgs(uint32_t channelID, j2534::PassThruMsg* msgs, uint32_t* numMsgs,
                                           uint32_t timeout);
int32_t TWK_J2534_CALL simPassThruWriteMsgs(uint32_t channelID, j2534::PassThruMsg* msgs, uint32_t* numMsgs,
                                            uint32_t timeout);
int32_t TWK_J2534_CALL simPassThruStartPeriodicMsg(uint32_t channelID, j2534::PassThruMsg* msg, uint32_t* msgID,
                                                   uint32_t interval);
int32_t TWK_J2534_CALL simPassThruStopPeriodicMsg(uint32_t channelID, uint32_t msgID);
int32_t TWK_J2534_CALL simPassThruStartMsgFilter(uint32_t channelID, uint32_t filterType, j2534::PassThruMsg* mask,
                                                 j2534::PassThruMsg* pattern, j2534::PassThruMsg* flowControl,
                                                 uint32_t* filterID);
int32_t TWK_J2534_CALL simPassThruStopMsgFilter(uint32_t channelID, uint32_t filterID);
int32_t TWK_J2534_CALL simPassThruSetProgrammingVoltage(uint32_t deviceID, uint32_t pin, uint32_t voltage);
int32_t TWK_J2534_CALL simPassThruReadVersion(uint32_t deviceID, char* firmware, char* dll, char* api);
int32_t TWK_J2534_CALL simPassThruGetLastError(char* description);
int32_t TWK_J2534_CALL simPassThruIoctl(uint32_t channelID, uint32_t ioctlID, void* input, void* output);

// The control functions (exported as TwkSim...). Texts are UTF-8 and zero-terminated.
// 0 on success; else 1 with the reason copied into error (cut to errorSize, may be null).
int32_t TWK_J2534_CALL twkSimLoadScenario(const char* source, char* error, uint32_t errorSize);
int32_t TWK_J2534_CALL twkSimInjectFaults(const char* faultsJSON, char* error, uint32_t errorSize);
// The log as JSON (see simLogJSON); returns its length, copies it with its
// terminating zero when size is larger than the length.
uint32_t TWK_J2534_CALL twkSimReadLog(char* buffer, uint32_t size);
void TWK_J2534_CALL twkSimClearLog();
// Virtual clock only (else 1): moves simulated time on.
int32_t TWK_J2534_CALL twkSimAdvance(uint32_t milliseconds);

using TwkSimLoadScenarioFn = int32_t(TWK_J2534_CALL*)(const char*, char*, uint32_t);
using TwkSimInjectFaultsFn = int32_t(TWK_J2534_CALL*)(const char*, char*, uint32_t);
using TwkSimReadLogFn = uint32_t(TWK_J2534_CALL*)(char*, uint32_t);
using TwkSimClearLogFn = void(TWK_J2534_CALL*)();
using TwkSimAdvanceFn = int32_t(TWK_J2534_CALL*)(uint32_t);

}  // namespace twk::sim
