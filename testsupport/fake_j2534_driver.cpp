/*
 * Plays a J2534 pass-thru driver inside the test process. The constructor resets the state,
 * creates a placeholder file and registers the entry points as a library under that file's path;
 * code under test that loads the path then calls them. They are plain C functions with no object
 * to refer to, so script and logs live at file scope, and a second driver built while one lives
 * would reset both. Each entry point takes mu, and nearly all log the call and answer from the
 * script.
 */
#include "testsupport/fake_j2534_driver.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "common/path_text.h"
#include "platform/dynamic_library.h"

namespace twk::testing {
namespace {

// Guards the script, the logs, nextFilter and readsHeld, since a reader thread may be inside an
// entry point while the test edits or inspects.
std::mutex mu;
FakeJ2534Script script_;
std::vector<std::string> calls_;
std::vector<j2534::PassThruMsg> written_;
// Two entries per started filter, mask then pattern: filter n (from 0) is at 2n and 2n+1.
std::vector<j2534::PassThruMsg> masks_;
std::vector<std::pair<uint32_t, uint32_t>> ioctls_;
uint32_t nextFilter = 70;

// Logs the call, then gives the status scripted under fn, or no error. The caller must hold mu.
// The key fn can be finer than the function's name, as the filter and ioctl calls show.
int32_t scripted(const std::string& fn, const std::string& call) {
  calls_.push_back(call);
  const auto it = script_.failures.find(fn);
  return it == script_.failures.end() ? j2534::kStatusNoError : it->second;
}

int32_t TWK_J2534_CALL fakeOpen(const void* name, uint32_t* device) {
  std::lock_guard lock(mu);
  // A null name is logged and matched as the text "NULL".
  const std::string n = name ? static_cast<const char*>(name) : "NULL";
  calls_.push_back("PassThruOpen(" + n + ")");
  if (!script_.acceptedNames.count(n)) return script_.openFailure;
  *device = 1;
  return j2534::kStatusNoError;
}
int32_t TWK_J2534_CALL fakeClose(uint32_t device) {
  std::lock_guard lock(mu);
  return scripted("PassThruClose", "PassThruClose(" + std::to_string(device) + ")");
}
int32_t TWK_J2534_CALL fakeConnect(uint32_t device, uint32_t protocol, uint32_t flags, uint32_t baud, uint32_t* channel) {
  std::lock_guard lock(mu);
  *channel = 2;
  const std::string call = "PassThruConnect(" + std::to_string(device) + "," + std::to_string(protocol) + "," +
                           std::to_string(flags) + "," + std::to_string(baud) + ")";
  // The whole flags word is compared, not single bits: a set holding 256 refuses 256 but accepts
  // 257.
  if (script_.refusedConnectFlags.count(flags)) {
    calls_.push_back(call);
    return j2534::kErrInvalidFlags;
  }
  return scripted("PassThruConnect", call);
}
int32_t TWK_J2534_CALL fakeDisconnect(uint32_t channel) {
  std::lock_guard lock(mu);
  return scripted("PassThruDisconnect", "PassThruDisconnect(" + std::to_string(channel) + ")");
}
std::atomic<int> readCalls_{0};
std::condition_variable readsChanged;  // with mu: a read began, or held reads were let go
bool readsHeld = false;                // guarded by mu

int32_t TWK_J2534_CALL fakeRead(uint32_t channel, j2534::PassThruMsg* msg, uint32_t* count, uint32_t timeout) {
  std::unique_lock lock(mu);
  // Counted before any waiting, so waitForReadCalls also sees a read that is held.
  ++readCalls_;
  readsChanged.notify_all();
  // Waiting releases mu, so the test and the other entry points go on while this read hangs.
  readsChanged.wait(lock, [] { return !readsHeld; });
  // Only edit() changes the queue and also wakes this wait. The predicate keeps wake-ups from
  // other reads from ending it early.
  if (script_.emptyReadWaits && script_.incoming.empty()) {
    readsChanged.wait_for(lock, std::chrono::milliseconds(timeout), [] { return !script_.incoming.empty(); });
  }
  const int sleepMs = script_.incoming.empty() ? script_.emptyReadSleepMs : 0;
  if (sleepMs > 0) {
    // Sleeping without mu lets writes and edits through. The queue is looked at again afterwards,
    // so a message added during the sleep is still delivered by this read.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));  // the driver's own read timeout
    lock.lock();
  }
  // Logged only after the waits, so readCalls() can be ahead of the reads listed in calls().
  const int32_t s = scripted("PassThruReadMsgs", "PassThruReadMsgs(" + std::to_string(channel) + "," +
                                                     std::to_string(timeout) + ")");
  // A scripted failure takes nothing off the queue; the message stays for a later read.
  if (s != j2534::kStatusNoError) return s;
  if (script_.incoming.empty()) {
    *count = 0;
    return script_.readStatusWhenEmpty;
  }
  *msg = script_.incoming.front();
  script_.incoming.pop_front();
  *count = 1;
  return j2534::kStatusNoError;
}
int32_t TWK_J2534_CALL fakeWrite(uint32_t channel, j2534::PassThruMsg* msg, uint32_t* count, uint32_t timeout) {
  std::lock_guard lock(mu);
  // The log holds the count the caller asked for, before *count is overwritten with the scripted
  // one. Only the first message is recorded.
  const int32_t s = scripted("PassThruWriteMsgs", "PassThruWriteMsgs(" + std::to_string(channel) + "," +
                                                      std::to_string(*count) + "," + std::to_string(timeout) + ")");
  if (s != j2534::kStatusNoError) return s;
  written_.push_back(*msg);
  *count = script_.writeCount;
  return j2534::kStatusNoError;
}
int32_t TWK_J2534_CALL fakeStartFilter(uint32_t channel, uint32_t type, j2534::PassThruMsg* mask,
                                       j2534::PassThruMsg* pattern, j2534::PassThruMsg* flow, uint32_t* id) {
  std::lock_guard lock(mu);
  // The mask's flags choose the failure key: "PassThruStartMsgFilter29" in failures refuses 29-bit
  // filters while 11-bit ones still start. The key without a suffix matches neither.
  const std::string kind = (mask->TxFlags & j2534::kCAN29BitID) ? "29" : "11";
  const int32_t s = scripted("PassThruStartMsgFilter" + kind, "PassThruStartMsgFilter(" + std::to_string(channel) +
                                                                  "," + std::to_string(type) + "," + kind + "," +
                                                                  (flow ? "flow" : "none") + ")");
  if (s != j2534::kStatusNoError) return s;
  masks_.push_back(*mask);
  masks_.push_back(*pattern);
  *id = nextFilter++;
  return j2534::kStatusNoError;
}
int32_t TWK_J2534_CALL fakeStopFilter(uint32_t channel, uint32_t id) {
  std::lock_guard lock(mu);
  return scripted("PassThruStopMsgFilter",
                  "PassThruStopMsgFilter(" + std::to_string(channel) + "," + std::to_string(id) + ")");
}
int32_t TWK_J2534_CALL fakeIoctl(uint32_t channel, uint32_t ioctlID, void* input, void*) {
  std::lock_guard lock(mu);
  std::string args;
  if (ioctlID == j2534::kIoctlSetConfig && input) {
    const auto* list = static_cast<const j2534::SConfigList*>(input);
    for (uint32_t i = 0; i < list->NumOfParams; ++i) {
      // Recorded before the status is known, so refused settings show up in ioctlConfigs() too.
      ioctls_.emplace_back(list->ConfigPtr[i].Parameter, list->ConfigPtr[i].Value);
      args += "," + std::to_string(list->ConfigPtr[i].Parameter) + "=" + std::to_string(list->ConfigPtr[i].Value);
    }
  }
  // Parameters are part of the failure key, so one setting can be refused alone: parameter 1 with
  // value 500 looks up "PassThruIoctl,1=500". Other ioctls use plain "PassThruIoctl".
  return scripted("PassThruIoctl" + args,
                  "PassThruIoctl(" + std::to_string(channel) + "," + std::to_string(ioctlID) + args + ")");
}
int32_t TWK_J2534_CALL fakeReadVersion(uint32_t, char* fw, char* dll, char* api) {
  std::lock_guard lock(mu);
  const int32_t s = scripted("PassThruReadVersion", "PassThruReadVersion");
  // strncpy pads with zeros and writes 127 bytes each time, so each buffer needs that much room.
  // The texts are filled in even when a failure is scripted.
  std::strncpy(fw, script_.firmware.c_str(), 127);
  std::strncpy(dll, script_.dll.c_str(), 127);
  std::strncpy(api, script_.api.c_str(), 127);
  return s;
}
int32_t TWK_J2534_CALL fakeGetLastError(char* description) {
  std::lock_guard lock(mu);
  // This call is not logged, so it does not appear in calls().
  if (script_.lastError.empty()) return j2534::kErrFailed;
  std::memset(description, 0, 256);
  std::memcpy(description, script_.lastError.data(), std::min<std::size_t>(script_.lastError.size(), 256));
  return j2534::kStatusNoError;
}

std::atomic<int> instance{0};

}  // namespace

FakeJ2534Driver::FakeJ2534Driver(FakeJ2534Script script) {
  {
    std::lock_guard lock(mu);
    // Everything a previous driver left must go, including a hold on reads and the filter
    // numbering, so that ids start at 70 again.
    script_ = std::move(script);
    calls_.clear();
    written_.clear();
    masks_.clear();
    ioctls_.clear();
    nextFilter = 70;
    readCalls_ = 0;
    readsHeld = false;
  }
  // Test programs run side by side: each driver file needs a name of its own.
  static const unsigned processTag = std::random_device{}();
  // The counter tells drivers of one process apart: with tag 7 the first file ends in 7_0.dll, the
  // second in 7_1.dll.
  const auto file = std::filesystem::temp_directory_path() /
                    ("twk_fake_driver_" + std::to_string(processTag) + "_" + std::to_string(instance++) + ".dll");
  std::ofstream(file).put('\0');
  path_ = utf8FromPath(file);
  std::map<std::string, void*> procs = {
      {"PassThruOpen", reinterpret_cast<void*>(&fakeOpen)},
      {"PassThruClose", reinterpret_cast<void*>(&fakeClose)},
      {"PassThruConnect", reinterpret_cast<void*>(&fakeConnect)},
      {"PassThruDisconnect", reinterpret_cast<void*>(&fakeDisconnect)},
      {"PassThruReadMsgs", reinterpret_cast<void*>(&fakeRead)},
      {"PassThruWriteMsgs", reinterpret_cast<void*>(&fakeWrite)},
      {"PassThruStartMsgFilter", reinterpret_cast<void*>(&fakeStartFilter)},
      {"PassThruStopMsgFilter", reinterpret_cast<void*>(&fakeStopFilter)},
      {"PassThruIoctl", reinterpret_cast<void*>(&fakeIoctl)},
      {"PassThruReadVersion", reinterpret_cast<void*>(&fakeReadVersion)},
      {"PassThruGetLastError", reinterpret_cast<void*>(&fakeGetLastError)},
  };
  {
    std::lock_guard lock(mu);
    // An erased name is absent from the registered table, which is how a script gives the library
    // a missing entry point.
    for (const auto& m : script_.missing) procs.erase(m);
  }
  platform::registerInProcessLibrary(path_, procs);
}

FakeJ2534Driver::~FakeJ2534Driver() {
  // A read still held would never return, so it is let go before the library is unregistered.
  holdReads(false);
  platform::registerInProcessLibrary(path_, {});
  std::error_code ec;
  // The error_code form does not throw on a file system failure, which matters in a destructor.
  std::filesystem::remove(pathFromUtf8(path_), ec);
}

FakeJ2534Script& FakeJ2534Driver::script() { return script_; }

void FakeJ2534Driver::edit(const std::function<void(FakeJ2534Script&)>& change) {
  {
    std::lock_guard lock(mu);
    change(script_);
  }
  // Wakes a read that is waiting for a message, after mu is free for it to take.
  readsChanged.notify_all();
}

bool FakeJ2534Driver::waitForReadCalls(int n, std::chrono::milliseconds limit) {
  std::unique_lock lock(mu);
  // The count runs from the driver's construction, so n is a total and not a number of further
  // reads.
  return readsChanged.wait_for(lock, limit, [n] { return readCalls_.load() >= n; });
}

void FakeJ2534Driver::holdReads(bool hold) {
  {
    std::lock_guard lock(mu);
    readsHeld = hold;
  }
  readsChanged.notify_all();
}

std::vector<std::string> FakeJ2534Driver::calls() {
  std::lock_guard lock(mu);
  return calls_;
}
std::vector<j2534::PassThruMsg> FakeJ2534Driver::written() {
  std::lock_guard lock(mu);
  return written_;
}
std::vector<j2534::PassThruMsg> FakeJ2534Driver::filterMasks() {
  std::lock_guard lock(mu);
  return masks_;
}
int FakeJ2534Driver::readCalls() { return readCalls_.load(); }

std::vector<std::pair<uint32_t, uint32_t>> FakeJ2534Driver::ioctlConfigs() {
  std::lock_guard lock(mu);
  return ioctls_;
}

// Builds a CAN message with the id big-endian in the first four data bytes and the payload after
// it. Id 0x7E8 with three bytes gives 00 00 07 E8, the payload, and a DataSize of 7. The payload
// must fit in what Data has left.
j2534::PassThruMsg FakeJ2534Driver::message(uint32_t id, std::vector<uint8_t> data, uint32_t rxStatus) {
  j2534::PassThruMsg m;
  std::memset(&m, 0, sizeof m);
  m.ProtocolID = j2534::kProtocolCAN;
  m.RxStatus = rxStatus;
  m.Timestamp = 1234;
  m.DataSize = static_cast<uint32_t>(data.size() + 4);
  m.Data[0] = static_cast<uint8_t>(id >> 24);
  m.Data[1] = static_cast<uint8_t>(id >> 16);
  m.Data[2] = static_cast<uint8_t>(id >> 8);
  m.Data[3] = static_cast<uint8_t>(id);
  if (!data.empty()) std::memcpy(m.Data + 4, data.data(), data.size());
  return m;
}

}  // namespace twk::testing
