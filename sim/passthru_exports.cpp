/*
 * Keeps one simulated driver per process and offers it through plain J2534 functions, control
 * functions and a look-up by name. A call fetches the driver with processSimDriver(), which builds
 * it from the default scenario when there is none, and runs one method on it. Loading a scenario
 * swaps the shared pointer under hostMu and unplugs the old driver, while calls still running on
 * that one keep it alive. Close, disconnect, read and write calls go through mirrored(), which
 * copies the log to a file when the environment names one.
 */
#include "sim/passthru_exports.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "common/errorf.h"
#include "common/file_write.h"
#include "common/text.h"
#include "sim/scenario.h"

namespace twk::sim {
namespace jc = twk::j2534;

namespace {

std::mutex hostMu;
std::shared_ptr<SimPassThru> host;  // guarded by hostMu
std::filesystem::path (*locator)() = nullptr;

constexpr std::string_view kEmptyScenario = "{}";

// The variable's path is returned unchecked, so a wrong name there shows up as a read error. The
// locator's file is optional: when it does not exist the result is empty and driverFrom() uses the
// empty scenario.
std::filesystem::path defaultScenarioFile() {
  if (const char* v = std::getenv(kScenarioVariable); v && *v) return std::filesystem::path(v);
  if (locator) {
    std::error_code ec;
    const auto p = locator();
    if (!p.empty() && std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

// The first character after trimming decides: "{" means JSON text, other text is a file path, and
// blank text asks for the default source. What a file holds goes straight to makeSimPassThru(), so
// a file cannot point to another file.
Result<std::unique_ptr<SimPassThru>> driverFrom(std::string_view source) {
  const std::string_view trimmed = trimSpace(source);
  if (!trimmed.empty() && trimmed.front() == '{') return makeSimPassThru(trimmed);
  const std::filesystem::path file = trimmed.empty() ? defaultScenarioFile() : std::filesystem::path(std::string(trimmed));
  if (file.empty()) return makeSimPassThru(kEmptyScenario);
  auto [text, err] = readScenarioFile(file);
  if (err) return {nullptr, err};
  auto made = makeSimPassThru(text);
  if (made.error) made.error = errorf("{} (in {})", wrap(made.error), file.string());
  return made;
}

// A driver that explains, through the J2534 road itself, why its scenario failed.
std::unique_ptr<SimPassThru> brokenDriver(const Error& why) {
  auto driver = std::move(makeSimPassThru(kEmptyScenario).value);
  CallFault f;
  f.function = "PassThruOpen";
  f.times = 0;
  f.status = jc::kErrFailed;
  // scriptedLocked() stores this as the last error, from which PassThruGetLastError hands out at
  // most 79 characters.
  f.description = why.text();
  driver->addCallFault(std::move(f));
  return driver;
}

// size counts the terminating zero: "failed" with size 4 gives "fai" and a zero. A null buffer or
// size 0 is left untouched.
void copyOut(const std::string& text, char* out, uint32_t size) {
  if (!out || size == 0) return;
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}


// The log as a file, for a test that runs the driver's user as a process of
// its own: rewritten at most every kMirrorEvery while calls come, and after
// every PassThruDisconnect and PassThruClose.
constexpr auto kMirrorEvery = std::chrono::milliseconds(250);
// Apart from hostMu, so a slow write to disk does not hold up calls that fetch the driver.
std::mutex mirrorMu;
std::chrono::steady_clock::time_point mirroredAt;  // guarded by mirrorMu

std::filesystem::path mirrorFile() {
  const char* v = std::getenv(kLogFileVariable);
  return v && *v ? std::filesystem::path(v) : std::filesystem::path();
}

enum class Mirror { WhenDue, Now };

void mirrorLog(SimPassThru& driver, Mirror when) {
  const std::filesystem::path file = mirrorFile();
  if (file.empty()) return;
  // A call never waits for another's write: that one is as fresh.
  std::unique_lock lock(mirrorMu, std::try_to_lock);
  if (!lock) return;
  const auto t = std::chrono::steady_clock::now();
  // With a write at 1000 ms, a read at 1200 ms returns here and one at 1250 ms writes again.
  if (when == Mirror::WhenDue && t - mirroredAt < kMirrorEvery) return;
  // Set before the write, so a failed write also waits its 250 ms before WhenDue tries again.
  mirroredAt = t;
  // A reader holding the file open makes this one fail: the next is soon.
  (void)writeFileAtomic(file, driver.logJSON());
}

// Runs one J2534 function on the process's driver, then keeps the mirror fresh.
template <class Call>
int32_t mirrored(Mirror when, Call call) {
  // Held here so the call and the mirror use the same driver, even if another scenario is loaded
  // in between. The log is taken after the call, so the call's own entry is in the file.
  const std::shared_ptr<SimPassThru> driver = processSimDriver();
  const int32_t status = call(*driver);
  mirrorLog(*driver, when);
  return status;
}

// Straight to the system's handles, as a driver's own runtime would write:
// nothing of ours is locked, so the process can end while it writes.
void writeStandardStreams(const std::string& text) {
#ifdef _WIN32
  for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    DWORD n = 0;
    WriteFile(GetStdHandle(which), text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  }
#else
  for (const int fd : {1, 2}) (void)!::write(fd, text.data(), text.size());
#endif
}

// The first open decides for the whole process: the early return counts as done too, so a variable
// set later has no effect.
void startChatterOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* v = std::getenv(kChatterVariable);
    if (!v || !*v) return;
    // The text is copied because the environment's pointer may not stay valid. Nobody joins the
    // thread, so it is detached and ends with the process.
    std::thread([text = std::string(v)] {
      for (;;) {
        writeStandardStreams(text);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }).detach();
  });
}

}  // namespace

// Building under the lock makes two first callers share one driver. std::mutex is not recursive,
// so nothing that driverFrom() calls, the locator included, may come back to a function here that
// takes hostMu.
std::shared_ptr<SimPassThru> processSimDriver() {
  std::lock_guard lock(hostMu);
  if (!host) {
    auto [made, err] = driverFrom("");
    host = err ? std::shared_ptr<SimPassThru>(brokenDriver(err)) : std::shared_ptr<SimPassThru>(std::move(made));
  }
  return host;
}

// The new driver is built before the lock is taken, so other calls go on meanwhile and a failure
// leaves the current one untouched. The old one is unplugged after the lock is released, because
// setUnplugged() takes that driver's own lock and brings its time up to date.
Error loadProcessSimScenario(std::string_view source) {
  auto [made, err] = driverFrom(source);
  if (err) return err;
  std::shared_ptr<SimPassThru> old;
  {
    std::lock_guard lock(hostMu);
    old = std::exchange(host, std::shared_ptr<SimPassThru>(std::move(made)));
  }
  if (old) old->setUnplugged(true);
  return {};
}

// No new driver is made here, so a changed environment variable is read only at the next call.
void resetProcessSimDriver() {
  std::shared_ptr<SimPassThru> old;
  {
    std::lock_guard lock(hostMu);
    old = std::exchange(host, nullptr);
  }
  if (old) old->setUnplugged(true);
}

void setSimScenarioLocator(std::filesystem::path (*locate)()) {
  std::lock_guard lock(hostMu);
  locator = locate;
}

// --- the J2534 functions --------------------------------------------------------
// Each holds the driver it got for the whole call (the temporary reference),
// so a scenario loaded meanwhile cannot pull it away under a waiting read.

int32_t TWK_J2534_CALL simPassThruOpen(const void* name, uint32_t* deviceID) {
  startChatterOnce();
  return processSimDriver()->open(name, deviceID);
}
int32_t TWK_J2534_CALL simPassThruClose(uint32_t deviceID) {
  return mirrored(Mirror::Now, [&](SimPassThru& d) { return d.close(deviceID); });
}
int32_t TWK_J2534_CALL simPassThruConnect(uint32_t deviceID, uint32_t protocolID, uint32_t flags, uint32_t baudRate,
                                          uint32_t* channelID) {
  // Not mirrored: the entry waits in the log until a read, write, disconnect or close writes the
  // file.
  return processSimDriver()->connect(deviceID, protocolID, flags, baudRate, channelID);
}
int32_t TWK_J2534_CALL simPassThruDisconnect(uint32_t channelID) {
  return mirrored(Mirror::Now, [&](SimPassThru& d) { return d.disconnect(channelID); });
}
int32_t TWK_J2534_CALL simPassThruReadMsgs(uint32_t channelID, jc::PassThruMsg* msgs, uint32_t* numMsgs,
                                           uint32_t timeout) {
  return mirrored(Mirror::WhenDue, [&](SimPassThru& d) { return d.readMsgs(channelID, msgs, numMsgs, timeout); });
}
int32_t TWK_J2534_CALL simPassThruWriteMsgs(uint32_t channelID, jc::PassThruMsg* msgs, uint32_t* numMsgs,
                                            uint32_t timeout) {
  return mirrored(Mirror::WhenDue, [&](SimPassThru& d) { return d.writeMsgs(channelID, msgs, numMsgs, timeout); });
}
int32_t TWK_J2534_CALL simPassThruStartPeriodicMsg(uint32_t, jc::PassThruMsg*, uint32_t*, uint32_t) {
  return processSimDriver()->unsupported("PassThruStartPeriodicMsg");
}
int32_t TWK_J2534_CALL simPassThruStopPeriodicMsg(uint32_t, uint32_t) {
  return processSimDriver()->unsupported("PassThruStopPeriodicMsg");
}
int32_t TWK_J2534_CALL simPassThruStartMsgFilter(uint32_t channelID, uint32_t filterType, jc::PassThruMsg* mask,
                                                 jc::PassThruMsg* pattern, jc::PassThruMsg* flowControl,
                                                 uint32_t* filterID) {
  return processSimDriver()->startMsgFilter(channelID, filterType, mask, pattern, flowControl, filterID);
}
int32_t TWK_J2534_CALL simPassThruStopMsgFilter(uint32_t channelID, uint32_t filterID) {
  return processSimDriver()->stopMsgFilter(channelID, filterID);
}
int32_t TWK_J2534_CALL simPassThruSetProgrammingVoltage(uint32_t, uint32_t, uint32_t) {
  return processSimDriver()->unsupported("PassThruSetProgrammingVoltage");
}
int32_t TWK_J2534_CALL simPassThruReadVersion(uint32_t deviceID, char* firmware, char* dll, char* api) {
  return processSimDriver()->readVersion(deviceID, firmware, dll, api);
}
int32_t TWK_J2534_CALL simPassThruGetLastError(char* description) { return processSimDriver()->getLastError(description); }
int32_t TWK_J2534_CALL simPassThruIoctl(uint32_t channelID, uint32_t ioctlID, void* input, void* output) {
  return processSimDriver()->ioctl(channelID, ioctlID, input, output);
}

// The variant is tested first because the table holds the full set. The caller must cast the
// pointer back to the exact signature with TWK_J2534_CALL before using it. An unknown name gives
// null.
void* simPassThruEntryPoint(std::string_view name, SimDriverVariant variant) {
  if (variant == SimDriverVariant::WithoutStartMsgFilter && name == "PassThruStartMsgFilter") return nullptr;
  if (variant == SimDriverVariant::WithoutWriteMsgs && name == "PassThruWriteMsgs") return nullptr;
  struct Entry {
    std::string_view name;
    void* fn;
  };
  const Entry table[] = {
      {"PassThruOpen", reinterpret_cast<void*>(&simPassThruOpen)},
      {"PassThruClose", reinterpret_cast<void*>(&simPassThruClose)},
      {"PassThruConnect", reinterpret_cast<void*>(&simPassThruConnect)},
      {"PassThruDisconnect", reinterpret_cast<void*>(&simPassThruDisconnect)},
      {"PassThruReadMsgs", reinterpret_cast<void*>(&simPassThruReadMsgs)},
      {"PassThruWriteMsgs", reinterpret_cast<void*>(&simPassThruWriteMsgs)},
      {"PassThruStartPeriodicMsg", reinterpret_cast<void*>(&simPassThruStartPeriodicMsg)},
      {"PassThruStopPeriodicMsg", reinterpret_cast<void*>(&simPassThruStopPeriodicMsg)},
      {"PassThruStartMsgFilter", reinterpret_cast<void*>(&simPassThruStartMsgFilter)},
      {"PassThruStopMsgFilter", reinterpret_cast<void*>(&simPassThruStopMsgFilter)},
      {"PassThruSetProgrammingVoltage", reinterpret_cast<void*>(&simPassThruSetProgrammingVoltage)},
      {"PassThruReadVersion", reinterpret_cast<void*>(&simPassThruReadVersion)},
      {"PassThruGetLastError", reinterpret_cast<void*>(&simPassThruGetLastError)},
      {"PassThruIoctl", reinterpret_cast<void*>(&simPassThruIoctl)},
      {"TwkSimLoadScenario", reinterpret_cast<void*>(&twkSimLoadScenario)},
      {"TwkSimInjectFaults", reinterpret_cast<void*>(&twkSimInjectFaults)},
      {"TwkSimReadLog", reinterpret_cast<void*>(&twkSimReadLog)},
      {"TwkSimClearLog", reinterpret_cast<void*>(&twkSimClearLog)},
      {"TwkSimAdvance", reinterpret_cast<void*>(&twkSimAdvance)},
  };
  for (const auto& e : table)
    if (e.name == name) return e.fn;
  return nullptr;
}

// --- control ------------------------------------------------------------------

int32_t TWK_J2534_CALL twkSimLoadScenario(const char* source, char* error, uint32_t errorSize) {
  const Error e = loadProcessSimScenario(source ? source : "");
  copyOut(e.text(), error, errorSize);
  return e ? 1 : 0;
}

int32_t TWK_J2534_CALL twkSimInjectFaults(const char* faultsJSON, char* error, uint32_t errorSize) {
  const Error e = applySimFaults(*processSimDriver(), faultsJSON ? faultsJSON : "");
  copyOut(e.text(), error, errorSize);
  return e ? 1 : 0;
}

uint32_t TWK_J2534_CALL twkSimReadLog(char* buffer, uint32_t size) {
  const std::string log = processSimDriver()->logJSON();
  // Strictly larger, to leave room for the zero: a log of 100 characters needs a size of 101.
  // Otherwise the buffer stays as it was and only the length is returned.
  if (buffer && size > log.size()) copyOut(log, buffer, size);
  return static_cast<uint32_t>(log.size());
}

void TWK_J2534_CALL twkSimClearLog() { processSimDriver()->clearLog(); }

int32_t TWK_J2534_CALL twkSimAdvance(uint32_t milliseconds) {
  const auto d = processSimDriver();
  const SimTime before = d->now();
  d->advance(std::chrono::milliseconds(milliseconds));
  return milliseconds == 0 || d->now() != before ? 0 : 1;
}

}  // namespace twk::sim
