/*
 * Runs one request task per reader and pairs each request with the reply that arrives on the CAN
 * receiving task. query() claims the request identifier across readers, sets the pending request
 * under mu_, writes the frame without that lock and sleeps on cv_; observe() reassembles the
 * answer and hands it over through a record both sides share. Starting and stopping close the
 * task's stop signal, drop the pending request, wake both condition variables and wait for the
 * task. claimMu and mu_ are never held together, and controlMu_ is taken before mu_.
 */
#include "vehicle/brand_reader.h"

#include <algorithm>
#include <map>

#include "services/language.h"
#include "services/status.h"
#include "common/errorf.h"
#include "link/j2534_connection.h"
#include "vehicle/procedure_session.h"

namespace twk {
namespace {

// A wedged driver call must not hang the window for ever; a healthy task ends at once.
constexpr auto kReaderStopWaitLimit = std::chrono::seconds(3);

// Request identifiers are shared between readers (Nissan Leaf and the Renault
// Zoe phase 1 controller use 0x79B): one pending request per identifier.
std::mutex claimMu;
std::condition_variable claimCv;
std::map<uint32_t, const BrandReader*> claims;

// Points into the running task's own closure, so a task that outlives the stop wait still sees its
// closed signal after stop_ was replaced.
thread_local const StopSignal* taskStop = nullptr;

SteadyTime steadyNow() { return std::chrono::steady_clock::now(); }

}  // namespace

bool brandReadersMayTransmit() { return !serviceProcedureActive(); }

std::string brandReaderRefusalText() {
  return localizedStatus("Najpierw zakończ aktywną procedurę Tesli.", "Finish the active Tesla procedure first.",
                         "Beenden Sie zuerst die aktive Tesla-Prozedur.", "Сначала завершите активную процедуру Tesla.",
                         "Nejprve ukončete aktivní proceduru Tesla.");
}

BrandReader::BrandReader(std::string name, std::string stoppedText)
    : name_(std::move(name)), stoppedText_(std::move(stoppedText)) {}

void BrandReader::start(std::shared_ptr<J2534Connection> connection, TaskBody body, const std::function<void()>& before) {
  std::lock_guard control(controlMu_);
  {
    std::lock_guard lock(mu_);
    if (stop_) stop_->close();
    stop_.reset();
    dropPendingLocked();
  }
  // The task may be asleep in either wait: for its reply or for a claimed identifier. The wait for
  // its end runs without mu_, which the task needs to leave query().
  cv_.notify_all();
  claimCv.notify_all();
  tasks_.waitFor(kReaderStopWaitLimit);
  if (!connection || !connection->connected()) return;
  if (!brandReadersMayTransmit()) {
    setStatus(brandReaderRefusalText());
    return;
  }
  // Runs before the new task exists, so it can reset what the body uses; controlMu_ is held, so it
  // must not start or stop this reader.
  if (before) before();
  StopSignal stop;
  {
    std::lock_guard lock(mu_);
    stop_ = stop;
  }
  tasks_.add(1);
  // The closure keeps the connection alive but holds the reader as a plain pointer: the reader
  // must outlive the task.
  startTask([this, stop, connection, body = std::move(body)] {
    taskStop = &stop;
    body(*this, connection);
    taskStop = nullptr;
    tasks_.done();
  });
}

void BrandReader::stop() {
  std::lock_guard control(controlMu_);
  {
    std::lock_guard lock(mu_);
    if (stop_) stop_->close();
    stop_.reset();
    dropPendingLocked();
  }
  cv_.notify_all();
  claimCv.notify_all();
  tasks_.waitFor(kReaderStopWaitLimit);
}

bool BrandReader::running() { return !tasks_.idle(); }

// A call on another task than the reader's own (a full read) is not stopped
// by the reader's stop; its waiting query still ends when its request is dropped.
bool BrandReader::stopRequested() { return taskStop && taskStop->closed(); }

bool BrandReader::pause(std::chrono::milliseconds d) {
  if (taskStop) return !taskStop->waitFor(d);
  std::unique_lock lock(mu_);
  const SteadyTime until = steadyNow() + d;
  while (steadyNow() < until) cv_.wait_until(lock, until);
  return true;
}

bool BrandReader::hasPendingRequest() {
  std::lock_guard lock(mu_);
  return pending_.has_value();
}

Result<std::vector<uint8_t>> BrandReader::query(const std::shared_ptr<J2534Connection>& connection,
                                                const ReadRequest& request, std::chrono::milliseconds timeout) {
  // A closed channel fails the write.
  if (!connection) return {{}, Error("brak aktywnego J2534")};
  // One deadline covers the wait for the identifier and for the reply: with a timeout of 500 ms,
  // 200 ms spent on the claim leave 300 ms.
  const SteadyTime deadline = steadyNow() + timeout;
  const Error timeoutError("timeout " + name_);
  const Error stopped(stoppedText_);

  // One pending request per request identifier, across readers.
  {
    std::unique_lock lock(claimMu);
    for (;;) {
      if (stopRequested()) return {{}, stopped};
      auto it = claims.find(request.requestID());
      if (it == claims.end() || it->second == this) break;
      if (claimCv.wait_until(lock, deadline) == std::cv_status::timeout) return {{}, timeoutError};
    }
    claims[request.requestID()] = this;
  }
  struct Release {
    uint32_t id;
    ~Release() {
      {
        std::lock_guard lock(claimMu);
        claims.erase(id);
      }
      claimCv.notify_all();
    }
  } release{request.requestID()};

  auto handover = std::make_shared<Handover>();
  {
    std::lock_guard lock(mu_);
    // Stops close the signal under mu_, so either this check sees the stop or the stop finds and
    // drops the request set below.
    if (stopRequested()) return {{}, stopped};
    Pending p;
    p.request = &request;
    p.connection = connection;
    p.deadline = deadline;
    p.handover = handover;
    // Pending before the write, since a reply can arrive before WriteFrame returns. The raw
    // request pointer holds because each return below leaves pending_ without this request.
    pending_ = std::move(p);
    awaited_.store(request.responseID(), std::memory_order_release);
  }
  Error written = brandReadersMayTransmit() ? connection->WriteFrame(request.requestID(), request.frame())
                                            : Error(brandReaderRefusalText());
  std::unique_lock lock(mu_);
  // Another call may have dropped or replaced the request while mu_ was free; the handover tells
  // this query's request from others.
  auto ours = [&] { return pending_ && pending_->handover == handover; };
  if (written) {
    if (ours()) dropPendingLocked();
    return {{}, written};
  }
  ++sentRequests_;
  if (onWritten) {
    lock.unlock();
    onWritten(request.requestID(), request.frame());
    lock.lock();
  }
  for (;;) {
    // Checked first: finishing drops the request, so an answered query would otherwise look like
    // one that lost its request and report a timeout.
    if (handover->done) {
      if (handover->error) return {{}, handover->error};
      return {std::move(handover->reply), {}};
    }
    if (stopRequested()) {
      if (ours()) dropPendingLocked();
      return {{}, stopped};
    }
    // Reached when the reader is stopped during a query on another task, which taskStop does not
    // cover.
    if (!ours()) return {{}, timeoutError};
    const SteadyTime until = pending_->deadline;
    if (steadyNow() >= until) {
      dropPendingLocked();
      return {{}, timeoutError};
    }
    cv_.wait_until(lock, until);
  }
}

// Needs a pending request. The handover outlives it, being shared with the waiting query;
// references into the request are invalid afterwards.
void BrandReader::finishLocked(std::vector<uint8_t> reply, Error error) {
  pending_->handover->done = true;
  pending_->handover->reply = std::move(reply);
  pending_->handover->error = std::move(error);
  dropPendingLocked();
  cv_.notify_all();
}

void BrandReader::messageLocked(std::vector<uint8_t> m) {
  Pending& p = *pending_;
  const ReadRequest& r = *p.request;
  p.total = 0;
  p.data.clear();
  if (m.size() >= 3 && m[0] == 0x7F && m[1] == r.service()) {
    if (m[2] == 0x78) {
      // The first 0x78 fixes the limit and later ones do not move it: with one at 0.5 s and
      // another at 3 s, the deadline stays at 5.5 s, unless it was later anyway.
      if (!p.pendingLimit) p.pendingLimit = steadyNow() + kResponsePendingLimit;
      p.deadline = std::max(p.deadline, *p.pendingLimit);
      cv_.notify_all();
      return;
    }
    finishLocked({}, Error(fmt::format("odpowiedź negatywna 0x{:02X} na usługę 0x{:02X}", m[2], m[1])));
    return;
  }
  const uint16_t key = r.key();
  // 62 F1 90 matches key 0xF190. A message that does not fit its rule is dropped and the query
  // goes on waiting until its deadline.
  const bool didMatches = m.size() >= 3 && m[0] == 0x62 && (uint16_t(m[1] << 8 | m[2]) == key);
  switch (r.rule()) {
    case ReplyRule::WholeMessage:
      finishLocked(std::move(m), {});
      return;
    case ReplyRule::PositiveDID:
      if (didMatches) finishLocked(std::move(m), {});
      return;
    case ReplyRule::SingleFrameDIDData:
      if (didMatches) finishLocked(std::vector<uint8_t>(m.begin() + 3, m.end()), {});
      return;
    case ReplyRule::CellRoutine:
      if (m.size() >= 4 && m[0] == 0x71 && m[1] == key && m[2] == 0xAD && m[3] == 0x6E) finishLocked(std::move(m), {});
      return;
  }
}

void BrandReader::countReceivedLocked(uint32_t id) {
  ++receivedFrames_;
  if (std::find(receivedIDs_.begin(), receivedIDs_.end(), id) != receivedIDs_.end()) return;
  receivedIDs_.push_back(id);
  receivedIDCount_.store(static_cast<int32_t>(receivedIDs_.size()));
}

void BrandReader::resetTraffic() {
  std::lock_guard lock(mu_);
  receivedFrames_ = 0;
  sentRequests_ = 0;
  receivedIDs_.clear();
  receivedIDCount_ = 0;
}

void BrandReader::dropPendingLocked() {
  pending_.reset();
  awaited_.store(kNothingAwaited, std::memory_order_release);
}

void BrandReader::observe(const CANFrame& frame) {
  if (frame.isTX() || frame.Data.empty()) return;
  // Every frame of the bus passes here: all but the awaited reply are passed
  // over without the lock.
  if (frame.ID != awaited_.load(std::memory_order_acquire)) return;
  std::shared_ptr<J2534Connection> flowControlVia;
  uint32_t flowControlTo = 0;
  {
    std::lock_guard lock(mu_);
    if (!pending_ || frame.ID != pending_->request->responseID() || steadyNow() > pending_->deadline) return;
    Pending& p = *pending_;
    const FrameData& d = frame.Data;
    const std::size_t size = d.size();
    const bool singleOnly =
        p.request->rule() == ReplyRule::SingleFrameDIDData || p.request->rule() == ReplyRule::CellRoutine;
    switch (d[0] >> 4) {
      case 0x0: {
        const std::size_t length = d[0] & 0x0F;
        if (length == 0 || length > size - 1) return;
        countReceivedLocked(frame.ID);
        messageLocked(std::vector<uint8_t>(d.begin() + 1, d.begin() + 1 + length));
        return;
      }
      case 0x1: {
        if (singleOnly || size < 3) return;
        // 10 14 announces 0x014 = 20 bytes: an 8-byte frame brings 6 of them and two consecutive
        // frames the other 14.
        const std::size_t total = std::size_t(d[0] & 0x0F) << 8 | d[1];
        // Seven bytes or fewer fit a single frame: such a first frame is no first frame.
        if (total <= 7 || total > kReassemblyLimit) return;
        countReceivedLocked(frame.ID);
        p.total = total;
        p.data.assign(d.begin() + 2, d.begin() + std::min(size, total + 2));
        p.nextSeq = 1;
        flowControlVia = p.connection;
        flowControlTo = p.request->requestID();
        break;
      }
      case 0x2: {
        if (singleOnly || p.total == 0 || size < 2 || (d[0] & 0x0F) != p.nextSeq) return;
        countReceivedLocked(frame.ID);
        p.nextSeq = (p.nextSeq + 1) & 0x0F;
        // Padding is cut off: of a 10-byte message the first frame brings 6, so the next gives 4
        // of its 7 bytes.
        const std::size_t take = std::min(size - 1, p.total - p.data.size());
        p.data.insert(p.data.end(), d.begin() + 1, d.begin() + 1 + take);
        if (p.data.size() >= p.total) messageLocked(std::move(p.data));
        return;
      }
      default:
        return;
    }
  }
  // Sent after mu_ is released, so a slow driver write does not block the query; the copied
  // pointer keeps the connection alive even if the request is dropped meanwhile.
  if (flowControlVia && brandReadersMayTransmit()) (void)flowControlVia->WriteFrame(flowControlTo, kFlowControlFrame);
}

std::optional<std::size_t> waitForTick(BrandReader& reader, std::span<ReaderTicker* const> tickers) {
  for (;;) {
    const SteadyTime now = steadyNow();
    SteadyTime earliest = SteadyTime::max();
    // The first due ticker in list order wins, so earlier entries have priority when several are
    // due; the others stay due for the next call.
    for (std::size_t i = 0; i < tickers.size(); ++i) {
      if (tickers[i]->due(now)) {
        tickers[i]->take(now);
        return i;
      }
      earliest = std::min(earliest, tickers[i]->next());
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(earliest - now);
    if (!reader.pause(std::max(wait, std::chrono::milliseconds(1)))) return std::nullopt;
  }
}

}  // namespace twk
