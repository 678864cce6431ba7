// The simulated pass-thru driver library: the J2534 04.04 functions under
// their plain exported names (stdcall, undecorated: the build links with
// --kill-at), forwarding to the process's simulated interface, and the
// TwkSim control functions for tests in the same process. Built also as
// variants that lack one function each, for the program's tests of such a
// library (TWK_SIM_WITHOUT_START_MSG_FILTER, TWK_SIM_WITHOUT_WRITE_MSGS).
#include <windows.h>

#include <filesystem>
#include <string>

#include "sim/passthru_exports.h"

namespace {

namespace s = twk::sim;
namespace jc = twk::j2534;

// "<this library's name>.json" beside it.
std::filesystem::path scenarioBesideThisLibrary() {
  // Passing the address of this function makes Windows name the module that contains it, which is
  // this library even though another program loaded it. The reference count stays as it was, so no
  // handle has to be freed.
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&scenarioBesideThisLibrary), &self))
    return {};
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
  // Zero means failure, and a result as large as the buffer means the name was cut. Both give an
  // empty path, which defaultScenarioFile() takes as no file.
  if (n == 0 || n >= path.size()) return {};
  path.resize(n);
  // Only the extension changes and the folder stays: C:\sim\car.dll leads to C:\sim\car.json.
  return std::filesystem::path(path).replace_extension(L".json");
}

// The constructor runs while the library is loaded, before a caller can reach an exported
// function, so the first PassThruOpen can already find the file. It only stores a function
// pointer: the path is worked out later, when a driver is made from the default source.
const struct Locator {
  Locator() { s::setSimScenarioLocator(&scenarioBesideThisLibrary); }
} locator;

}  // namespace

#define TWK_EXPORT extern "C" __declspec(dllexport)

TWK_EXPORT int32_t __stdcall PassThruOpen(const void* name, uint32_t* deviceID) {
  return s::simPassThruOpen(name, deviceID);
}
TWK_EXPORT int32_t __stdcall PassThruClose(uint32_t deviceID) { return s::simPassThruClose(deviceID); }
TWK_EXPORT int32_t __stdcall PassThruConnect(uint32_t deviceID, uint32_t protocolID, uint32_t flags, uint32_t baudRate,
                                             uint32_t* channelID) {
  return s::simPassThruConnect(deviceID, protocolID, flags, baudRate, channelID);
}
TWK_EXPORT int32_t __stdcall PassThruDisconnect(uint32_t channelID) { return s::simPassThruDisconnect(channelID); }
TWK_EXPORT int32_t __stdcall PassThruReadMsgs(uint32_t channelID, jc::PassThruMsg* msgs, uint32_t* numMsgs,
                                              uint32_t timeout) {
  return s::simPassThruReadMsgs(channelID, msgs, numMsgs, timeout);
}
#ifndef TWK_SIM_WITHOUT_WRITE_MSGS
// Without this block the name is absent from the export table, so GetProcAddress gives null for
// it, as simPassThruEntryPoint() does for WithoutWriteMsgs.
TWK_EXPORT int32_t __stdcall PassThruWriteMsgs(uint32_t channelID, jc::PassThruMsg* msgs, uint32_t* numMsgs,
                                               uint32_t timeout) {
  return s::simPassThruWriteMsgs(channelID, msgs, numMsgs, timeout);
}
#endif
// Exported although the driver answers it with ERR_NOT_SUPPORTED: a program that looks up every
// function at load finds it and learns of the refusal only when it calls.
TWK_EXPORT int32_t __stdcall PassThruStartPeriodicMsg(uint32_t channelID, jc::PassThruMsg* msg, uint32_t* msgID,
                                                      uint32_t interval) {
  return s::simPassThruStartPeriodicMsg(channelID, msg, msgID, interval);
}
TWK_EXPORT int32_t __stdcall PassThruStopPeriodicMsg(uint32_t channelID, uint32_t msgID) {
  return s::simPassThruStopPeriodicMsg(channelID, msgID);
}
#ifndef TWK_SIM_WITHOUT_START_MSG_FILTER
TWK_EXPORT int32_t __stdcall PassThruStartMsgFilter(uint32_t channelID, uint32_t filterType, jc::PassThruMsg* mask,
                                                    jc::PassThruMsg* pattern, jc::PassThruMsg* flowControl,
                                                    uint32_t* filterID) {
  return s::simPassThruStartMsgFilter(channelID, filterType, mask, pattern, flowControl, filterID);
}
#endif
TWK_EXPORT int32_t __stdcall PassThruStopMsgFilter(uint32_t channelID, uint32_t filterID) {
  return s::simPassThruStopMsgFilter(channelID, filterID);
}
TWK_EXPORT int32_t __stdcall PassThruSetProgrammingVoltage(uint32_t deviceID, uint32_t pin, uint32_t voltage) {
  return s::simPassThruSetProgrammingVoltage(deviceID, pin, voltage);
}
TWK_EXPORT int32_t __stdcall PassThruReadVersion(uint32_t deviceID, char* firmware, char* dll, char* api) {
  return s::simPassThruReadVersion(deviceID, firmware, dll, api);
}
TWK_EXPORT int32_t __stdcall PassThruGetLastError(char* description) { return s::simPassThruGetLastError(description); }
// For READ_VBATT the first argument is a device id, for the other requests a channel id; the
// driver sorts that out.
TWK_EXPORT int32_t __stdcall PassThruIoctl(uint32_t channelID, uint32_t ioctlID, void* input, void* output) {
  return s::simPassThruIoctl(channelID, ioctlID, input, output);
}

TWK_EXPORT int32_t __stdcall TwkSimLoadScenario(const char* source, char* error, uint32_t errorSize) {
  return s::twkSimLoadScenario(source, error, errorSize);
}
TWK_EXPORT int32_t __stdcall TwkSimInjectFaults(const char* faultsJSON, char* error, uint32_t errorSize) {
  return s::twkSimInjectFaults(faultsJSON, error, errorSize);
}
// A null buffer gives just the length, so a caller can ask first and then pass that length plus
// one. If the log grew in between, nothing is copied and the new length comes back.
TWK_EXPORT uint32_t __stdcall TwkSimReadLog(char* buffer, uint32_t size) { return s::twkSimReadLog(buffer, size); }
TWK_EXPORT void __stdcall TwkSimClearLog() { s::twkSimClearLog(); }
TWK_EXPORT int32_t __stdcall TwkSimAdvance(uint32_t milliseconds) { return s::twkSimAdvance(milliseconds); }
