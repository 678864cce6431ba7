/*
 * Opens a J2534 driver library and exchanges raw CAN frames through it. openJ2534Device finds the
 * driver's functions, opens the device, connects a channel and sets its filters, undoing the
 * earlier steps when a required one fails. ReadFrame, WriteFrame and Close then take ioMu around
 * their driver calls, and a count of waiting writers lets a sender or a closing go ahead of the
 * polling reader. Close clears connected_, after which reads and writes are refused before they
 * reach the driver.
 */
#include "link/j2534_connection.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <thread>

#include "common/errorf.h"
#include "common/path_text.h"
#include "common/text.h"
#include "link/no_frame.h"

namespace twk {
namespace {

constexpr const char* kNoChannel = "brak aktywnego kanału J2534";
// The longest single driver read: how long a writer may wait for the reader.
constexpr int64_t kReadSliceMs = 5;
// The largest value that fits in 29 bits.
constexpr uint32_t kMaxCANId = 0x1FFFFFFF;

// Most significant byte first, whatever the machine's own order: 0x7E8 becomes 00 00 07 E8.
void putID(uint8_t* data, uint32_t id) {
  data[0] = static_cast<uint8_t>(id >> 24);
  data[1] = static_cast<uint8_t>(id >> 16);
  data[2] = static_cast<uint8_t>(id >> 8);
  data[3] = static_cast<uint8_t>(id);
}

// The reverse of putID. Each byte is widened to 32 unsigned bits first, so that shifting a high
// byte by 24 cannot run into a sign bit.
uint32_t getID(const uint8_t* data) {
  return (uint32_t{data[0]} << 24) | (uint32_t{data[1]} << 16) | (uint32_t{data[2]} << 8) | uint32_t{data[3]};
}

// The error_code form does not throw; a path that cannot be examined counts as missing.
bool fileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(pathFromUtf8(path), ec);
}

}  // namespace

// The position in the table is the status code, so the order must follow the codes in j2534_api.h.
// Zero, codes above 26 and negative codes, which turn into large unsigned numbers, get the general
// text.
std::string j2534ErrorName(uint32_t status) {
  static constexpr std::array<const char*, 27> names = {
      "",
      "ERR_NOT_SUPPORTED",
      "ERR_INVALID_CHANNEL_ID",
      "ERR_INVALID_PROTOCOL_ID",
      "ERR_NULL_PARAMETER",
      "ERR_INVALID_IOCTL_VALUE",
      "ERR_INVALID_FLAGS",
      "ERR_FAILED",
      "ERR_DEVICE_NOT_CONNECTED",
      "ERR_TIMEOUT",
      "ERR_INVALID_MSG",
      "ERR_INVALID_TIME_INTERVAL",
      "ERR_EXCEEDED_LIMIT",
      "ERR_INVALID_MSG_ID",
      "ERR_DEVICE_IN_USE",
      "ERR_INVALID_IOCTL_ID",
      "ERR_BUFFER_EMPTY",
      "ERR_BUFFER_FULL",
      "ERR_BUFFER_OVERFLOW",
      "ERR_PIN_INVALID",
      "ERR_CHANNEL_IN_USE",
      "ERR_MSG_PROTOCOL_ID",
      "ERR_INVALID_FILTER_ID",
      "ERR_NO_FLOW_CONTROL",
      "ERR_NOT_UNIQUE",
      "ERR_INVALID_BAUDRATE",
      "ERR_INVALID_DEVICE_ID",
  };
  if (status >= 1 && status < names.size()) return names[status];
  return "nieznany błąd J2534";
}

// Stops at the first NUL or at the end of the buffer, so a driver text that fills it without a
// terminator is not read past.
std::string cString(std::span<const char> bytes) {
  std::size_t n = 0;
  while (n < bytes.size() && bytes[n] != '\0') ++n;
  return std::string(trimSpace(std::string_view(bytes.data(), n)));
}

// Looks a function up on first use and remembers the outcome. A failed lookup is remembered as
// well, as a null address with its error, so the library is asked once per entry.
Result<void*> J2534Connection::resolve(Entry& e) {
  std::lock_guard lock(entryMu_);
  if (!e.address) {
    auto [address, err] = dll->procedure(e.name);
    e.address = err ? nullptr : address;
    e.error = err;
  }
  return {*e.address, e.error};
}

// The writer counts itself as waiting before it tries ioMu, which holds the reader back at the
// gate. False means that the limit ran out and the lock is not held.
bool J2534Connection::lockForWriter(std::chrono::milliseconds limit) {
  {
    std::lock_guard g(gateMu_);
    ++writersWaiting_;
  }
  const bool locked = ioMu.try_lock_for(limit);
  {
    // Taken back after a timeout too; a count left above zero would keep the reader waiting for
    // good.
    std::lock_guard g(gateMu_);
    --writersWaiting_;
  }
  gateCv_.notify_all();
  return locked;
}

// The gate is released before ioMu is awaited. Otherwise a writer could block on gateMu_ while
// counting itself, outside its time limit.
void J2534Connection::lockForReader() {
  std::unique_lock g(gateMu_);
  gateCv_.wait(g, [&] { return writersWaiting_ == 0; });
  g.unlock();
  ioMu.lock();
}

void J2534Connection::unlockIO() { ioMu.unlock(); }

std::vector<uint32_t> J2534Connection::filterIDs() {
  std::lock_guard lock(ioMu);
  return filterIDs_;
}

// Asks the driver for its own text and falls back to the name of the code. The driver describes
// its latest error, so call this right after the failing call and, once the connection is shared,
// with ioMu still held.
Error J2534Connection::errorFor(std::string_view operation, int32_t status) {
  std::string description;
  if (auto fn = entry<j2534::PassThruGetLastErrorFn>(getLastError)) {
    std::array<char, 256> buffer{};
    if (fn(buffer.data()) == j2534::kStatusNoError) description = cString(buffer);
  }
  if (description.empty()) description = j2534ErrorName(static_cast<uint32_t>(status));
  return errorf("{}: kod {} ({})", operation, status, description);
}

Result<std::shared_ptr<J2534Connection>> openJ2534Device(const J2534Device& device, uint32_t baud,
                                                         const std::string& busProfile) {
  using Failure = Result<std::shared_ptr<J2534Connection>>;
  if (!fileExists(device.DLLPath)) return Failure{nullptr, errorf("nie znaleziono DLL: {}", device.DLLPath)};

  auto c = std::shared_ptr<J2534Connection>(new J2534Connection());
  c->dllPath_ = device.DLLPath;
  c->deviceName_ = device.Name;
  c->dll = platform::openDynamicLibrary(device.DLLPath);

  // Without these six no connection can be made. The other functions are looked up where they are
  // used, and each place handles a missing one itself.
  for (J2534Connection::Entry* e : {&c->passThruOpen, &c->passThruClose, &c->passThruConnect, &c->passThruDisc,
                                    &c->passThruRead, &c->passThruStartFilter}) {
    if (auto [address, err] = c->resolve(*e); err) {
      return Failure{nullptr, errorf("DLL nie eksportuje {}: {}", e->name, wrap(err))};
    }
  }
  const auto open = c->entry<j2534::PassThruOpenFn>(c->passThruOpen);
  const auto close = c->entry<j2534::PassThruCloseFn>(c->passThruClose);
  const auto connect = c->entry<j2534::PassThruConnectFn>(c->passThruConnect);
  const auto disconnect = c->entry<j2534::PassThruDisconnectFn>(c->passThruDisc);
  const auto startFilter = c->entry<j2534::PassThruStartMsgFilterFn>(c->passThruStartFilter);

  // Device names, each once: the driver's default, the registered name, the two families we know.
  std::vector<std::string> tried;
  std::vector<std::string> failures;
  bool isOpen = false;
  // The empty name stands for the driver's default and is passed as a null pointer. The first name
  // that opens ends the search.
  for (const std::string& name : {std::string(), device.Name, std::string("MongoosePro JLR"), std::string("JLR VCI")}) {
    if (std::find(tried.begin(), tried.end(), name) != tried.end()) continue;
    tried.push_back(name);
    const bool blank = trimSpace(name).empty();
    uint32_t id = 0;
    const int32_t status = open(blank ? nullptr : name.c_str(), &id);
    if (status == j2534::kStatusNoError) {
      c->deviceID = id;
      isOpen = true;
      break;
    }
    // Every refusal is kept, since the caller needs all of them when no name opens.
    failures.push_back((blank ? std::string("NULL") : name) + " → " + c->errorFor("PassThruOpen", status).text());
  }
  if (!isOpen) {
    return Failure{nullptr, Error(joinTexts(failures, " | "))};
  }
  c->opened = true;

  // Versions are for information: without the function, or when it fails, the opening goes on.
  if (auto readVersion = c->entry<j2534::PassThruReadVersionFn>(c->passThruReadVersion)) {
    std::array<char, 128> fw{}, lib{}, api{};
    if (readVersion(c->deviceID, fw.data(), lib.data(), api.data()) == j2534::kStatusNoError) {
      c->firmwareVersion_ = cString(fw);
      c->dllVersion_ = cString(lib);
      c->apiVersion_ = cString(api);
    }
  }

  c->protocolID_ = contains(busProfile, "3/11") ? j2534::kProtocolCANPinSwitched : j2534::kProtocolCAN;
  c->baud_ = baud;
  c->busProfile_ = busProfile;

  // Undoes the opening before a failure is returned.
  auto closeDevice = [&] {
    close(c->deviceID);
    c->deviceID = 0;
    c->opened = false;
  };
  // Reverse order of the opening: the channel goes before the device that carries it.
  auto disconnectAndClose = [&] {
    disconnect(c->channelID);
    c->channelID = 0;
    c->connected_ = false;
    closeDevice();
  };

  // Both identifier lengths, so that a strict driver also delivers 29-bit
  // frames; a driver that refuses the flag is connected without flags.
  uint32_t channel = 0;
  c->connectFlags_ = j2534::kCANIDBoth;
  int32_t status = connect(c->deviceID, c->protocolID_, c->connectFlags_, baud, &channel);
  if (status != j2534::kStatusNoError) {
    // Whatever the refused call left in the variable must not pass for a channel.
    channel = 0;
    c->connectFlags_ = 0;
    status = connect(c->deviceID, c->protocolID_, c->connectFlags_, baud, &channel);
  }
  if (status != j2534::kStatusNoError) {
    Error e = c->errorFor("PassThruConnect", status);
    closeDevice();
    return Failure{nullptr, e};
  }
  c->channelID = channel;
  c->connected_ = true;

  const auto ioctl = c->entry<j2534::PassThruIoctlFn>(c->passThruIoctl);
  // The pin-switched protocol leaves the choice of pins to this setting, so a missing or refused
  // ioctl ends the opening instead of leaving a channel without the wanted pins.
  if (c->protocolID_ == j2534::kProtocolCANPinSwitched) {
    if (!ioctl) {
      disconnectAndClose();
      return Failure{nullptr, Error("DLL nie obsługuje PassThruIoctl wymaganego dla pinów 3/11")};
    }
    j2534::SConfig pins{j2534::kConfigJ1962Pins, j2534::kPins3And11};
    j2534::SConfigList list{1, &pins};
    if (const int32_t status = ioctl(c->channelID, j2534::kIoctlSetConfig, &list, nullptr);
        status != j2534::kStatusNoError) {
      Error e = c->errorFor("PassThruIoctl J1962_PINS=3/11", status);
      disconnectAndClose();
      return Failure{nullptr, e};
    }
  }

  // Pass filters whose zero mask lets every identifier through.
  auto startPassFilter = [&](uint32_t txFlags, uint32_t& filterID) {
    // On the heap, as each record takes more than 4 KB.
    auto mask = std::make_unique<j2534::PassThruMsg>();
    auto pattern = std::make_unique<j2534::PassThruMsg>();
    std::memset(mask.get(), 0, sizeof *mask);
    std::memset(pattern.get(), 0, sizeof *pattern);
    // Mask and pattern must agree in protocol, flags and size. Four bytes cover just the
    // identifier, and any identifier masked with zero equals the zero pattern.
    for (j2534::PassThruMsg* m : {mask.get(), pattern.get()}) {
      m->ProtocolID = c->protocolID_;
      m->TxFlags = txFlags;
      m->DataSize = 4;
    }
    return startFilter(c->channelID, j2534::kPassFilter, mask.get(), pattern.get(), nullptr, &filterID);
  };
  uint32_t filter = 0;
  if (const int32_t status = startPassFilter(0, filter); status != j2534::kStatusNoError) {
    Error e = c->errorFor("PassThruStartMsgFilter 11-bit", status);
    disconnectAndClose();
    return Failure{nullptr, e};
  }
  c->filterIDs_.push_back(filter);
  // Unlike the 11-bit filter, this one may fail: the reason is kept and the connection works on
  // without it.
  if (const int32_t status = startPassFilter(j2534::kCAN29BitID, filter); status != j2534::kStatusNoError) {
    c->extendedFilterError_ = c->errorFor("PassThruStartMsgFilter 29-bit", status).text();
  } else {
    c->filterIDs_.push_back(filter);
  }

  // Our own sent frames must never come back as the car's: echo off where the
  // driver knows the setting (the reader also marks any echo that still comes).
  if (ioctl) {
    j2534::SConfig loopback{j2534::kConfigLoopback, 0};
    j2534::SConfigList list{1, &loopback};
    (void)ioctl(c->channelID, j2534::kIoctlSetConfig, &list, nullptr);
  }
  return {c, {}};
}

// Returns a frame, errNoFrame when the time runs out or the message is not a classic CAN frame, or
// the driver's error. A timeout of 12 ms gives slices of about 5, 5 and 2 ms; a timeout of 0 still
// asks the driver once.
Result<CANFrame> J2534Connection::ReadFrame(uint32_t timeoutMs) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  j2534::PassThruMsg msg;
  // The driver takes one call at a time, and a writer waits for the read in
  // progress: the read goes to the driver in short slices, and between two
  // slices a waiting writer goes first.
  for (;;) {
    uint32_t slice = 0;
    steady_clock::time_point sliceStart;
    int32_t status = j2534::kStatusNoError;
    uint32_t count = 1;
    {
      lockForReader();
      // Frees the lock on every way out of the block, so that the pause further down is spent
      // without it.
      struct Unlock {
        J2534Connection* c;
        ~Unlock() { c->unlockIO(); }
      } unlock{this};
      // A closed connection never reaches the driver again.
      if (!connected_) return {{}, Error(kNoChannel)};
      const auto read = entry<j2534::PassThruReadMsgsFn>(passThruRead);
      if (!read) return {{}, Error(kNoChannel)};
      sliceStart = steady_clock::now();
      // Rounded up, so that a remaining 0.4 ms becomes a slice of 1 rather than 0, which would end
      // the wait early. Past the deadline the value is negative and the clamp makes it 0.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - sliceStart).count();
      slice = static_cast<uint32_t>(std::clamp<int64_t>(left, 0, kReadSliceMs));
      std::memset(&msg, 0, sizeof msg);
      status = read(channelID, &msg, &count, slice);
      // A timeout and an empty buffer only mean that no frame has come yet.
      if (status != j2534::kStatusNoError && status != j2534::kErrTimeout && status != j2534::kErrBufferEmpty) {
        return {{}, errorFor("PassThruReadMsgs", status)};
      }
    }
    // Success with a count of zero is treated as no frame.
    if (status == j2534::kStatusNoError && count > 0) break;
    const auto end = steady_clock::now();
    if (slice == 0 || end >= deadline) return {{}, errNoFrame};
    // A driver that answers at once instead of waiting out the slice is not
    // asked again in a tight loop.
    if (end - sliceStart < std::chrono::milliseconds(slice)) {
      std::this_thread::sleep_for(std::min<steady_clock::duration>(std::chrono::milliseconds(1), deadline - end));
    }
  }
  // The size includes the four identifier bytes. A smaller one would make the subtraction below
  // wrap around, and a larger one would reach past the Data array.
  if (msg.DataSize < 4 || msg.DataSize > j2534::kMsgDataCapacity) return {{}, errNoFrame};
  CANFrame f;
  // Classic CAN carries at most 8 bytes; anything longer is not a frame of ours.
  if (!f.Data.assign(std::span<const uint8_t>(msg.Data + 4, msg.DataSize - 4))) return {{}, errNoFrame};
  // Time is the computer's clock at reception, Timestamp the driver's own count.
  f.Time = now();
  f.Timestamp = msg.Timestamp;
  f.RxStatus = msg.RxStatus;
  f.ID = getID(msg.Data);
  f.Extended = (msg.RxStatus & j2534::kCAN29BitID) != 0;
  f.Direction = (msg.RxStatus & j2534::kRxTxEcho) ? FrameDirection::TX : FrameDirection::RX;
  return {f, {}};
}

Error J2534Connection::WriteFrame(uint32_t id, std::span<const uint8_t> data) {
  // A driver hung inside a read must not hang the sender with it.
  if (!lockForWriter(ioLockLimit_)) return Error(std::string(kNotResponding) + " — ramki nie wysłano");
  struct Unlock {
    J2534Connection* c;
    ~Unlock() { c->unlockIO(); }
  } unlock{this};
  if (!connected_) return Error(kNoChannel);
  if (data.size() > 8) return Error("ramka CAN ma więcej niż 8 bajtów");
  if (id > kMaxCANId) return errorf("identyfikator CAN 0x{:X} przekracza 29 bitów", id);
  const auto write = entry<j2534::PassThruWriteMsgsFn>(passThruWrite);
  if (!write) return Error("DLL nie eksportuje PassThruWriteMsgs");
  j2534::PassThruMsg msg;
  std::memset(&msg, 0, sizeof msg);
  msg.ProtocolID = protocolID_;
  // The length follows from the value: 0x7DF goes out as an 11-bit identifier, 0x18DB33F1 as a
  // 29-bit one.
  msg.TxFlags = id > 0x7FF ? j2534::kCAN29BitID : 0;
  // Eight data bytes give a size of 12.
  msg.DataSize = static_cast<uint32_t>(data.size()) + 4;
  putID(msg.Data, id);
  std::copy(data.begin(), data.end(), msg.Data + 4);
  uint32_t count = 1;
  // The driver gets up to 100 ms to send, and the reader stays locked out meanwhile.
  if (const int32_t status = write(channelID, &msg, &count, 100); status != j2534::kStatusNoError) {
    return errorFor(fmt::format("PassThruWriteMsgs 0x{:X}", id), status);
  }
  if (count != 1) return errorf("PassThruWriteMsgs wysłał {} z 1 ramek", count);
  return {};
}

// Takes the connection down in reverse order and carries on past failures, joining them into one
// error. When the lock is not obtained nothing has changed, so closing can be tried again; after a
// completed closing, another call has no channel or device left to release.
Error J2534Connection::Close() {
  // Closing must end even when the driver hangs inside a read.
  if (!lockForWriter(ioLockLimit_)) return Error(std::string(kNotResponding) + " — połączenia nie zamknięto");
  struct Unlock {
    J2534Connection* c;
    ~Unlock() { c->unlockIO(); }
  } unlock{this};
  std::vector<std::string> failures;
  if (!filterIDs_.empty()) {
    if (const auto stop = entry<j2534::PassThruStopMsgFilterFn>(passThruStopFilter)) {
      for (auto it = filterIDs_.rbegin(); it != filterIDs_.rend(); ++it) {
        if (const int32_t status = stop(channelID, *it); status != j2534::kStatusNoError) {
          failures.push_back(errorFor("PassThruStopMsgFilter", status).text());
        }
      }
      filterIDs_.clear();
    }
  }
  if (connected_) {
    // Called without a null check because openJ2534Device does not hand out a connection unless
    // this entry was found; the same holds for PassThruClose below.
    if (const int32_t status = entry<j2534::PassThruDisconnectFn>(passThruDisc)(channelID);
        status != j2534::kStatusNoError) {
      failures.push_back(errorFor("PassThruDisconnect", status).text());
    }
    channelID = 0;
    // Cleared even when the driver reported a failure, so that no later read or write uses the
    // channel.
    connected_ = false;
  }
  if (opened) {
    if (const int32_t status = entry<j2534::PassThruCloseFn>(passThruClose)(deviceID);
        status != j2534::kStatusNoError) {
      failures.push_back(errorFor("PassThruClose", status).text());
    }
    deviceID = 0;
    opened = false;
  }
  if (failures.empty()) return {};
  return Error(joinTexts(failures, "; "));
}

// A missing connection gives the same error as a closed one.
Error writeFrameTo(const std::shared_ptr<J2534Connection>& connection, uint32_t id, std::span<const uint8_t> data) {
  if (!connection) return Error(kNoChannel);
  return connection->WriteFrame(id, data);
}

}  // namespace twk
