/*
 * Sends the car's own latest 0x333 frame back with one bit added, again and again from a
 * background task, as long as the interlocks hold. startBMSLoggingRequest resets the shared flags
 * and launches runRequestTask, which repeats requestStep: it checks the connection, the interlocks
 * and the car's silence, tries one send and lets bmsRequestAfterSend judge the outcome. The task
 * ends on a failed check, an error, a timeout or the time limit, or when stopBMSLoggingRequest
 * signals it and waits. installBMSRequestRoad has to run first, because the interlocks refuse
 * without its functions.
 */
#include "tesla/bms_request.h"

#include <algorithm>
#include <mutex>

#include "services/language.h"
#include "services/status.h"
#include "common/errorf.h"
#include "common/sync.h"
#include "common/text.h"
#include "common/time_difference.h"
#include "link/active_connection.h"
#include "link/frames_mutex.h"
#include "link/j2534_connection.h"
#include "tesla/tesla_state.h"
#include "tesla/tesla_state_view.h"

namespace twk {

// Set back to zero by startBMSLoggingRequest, so it counts the sends of the current or the last
// request.
std::atomic<uint64_t> bmsRequestSentCount{0};
// Raised under bmsRequestMu but dropped without it. A 0 does not mean that the task has returned;
// bmsRequestWG tells that.
std::atomic<int32_t> bmsRequestActive{0};

namespace {

std::mutex roadMu;
BMSRequestRoad road;  // guarded by roadMu

// Returns a copy, so that the installed functions are called without roadMu held.
BMSRequestRoad installedRoad() {
  std::lock_guard lock(roadMu);
  return road;
}

std::mutex bmsRequestMu;
std::shared_ptr<StopSignal> bmsRequestStop;  // guarded by bmsRequestMu; empty when no task runs
// Raised before the task is launched and lowered as the task's last act, so that a stop can wait
// for all its writes.
WaitGroup bmsRequestWG;

std::mutex writeResultMu;
BMSWriteResult writeResult;  // guarded by writeResultMu

// The task raises it at every end, also a requested one; stopBMSLoggingRequest clears it after its
// wait, which leaves it set for the other ends.
std::atomic<bool> endedByItself{false};

constexpr std::string_view kBlockedOutsideTesla = "aktywna transmisja Tesla jest zablokowana poza profilem Tesla";
constexpr std::string_view kStoppedText = "Zatrzymano żądanie danych BMS.";

void refreshCaption() {
  if (TeslaStateView* view = teslaStateView()) view->refreshBMSButtonCaption();
}

// The time of the car's last 0x333, the zero time when none came.
TimePoint carLast333At() {
  std::lock_guard lock(teslaBMS.mu);
  return teslaBMS.last333At;
}

// The verdict of one step: either go on, or end with the text to show as the reason.
struct StepOutcome {
  bool goOn = true;
  std::string endText;
};

StepOutcome stop(std::string text) { return {false, std::move(text)}; }

constexpr std::string_view kWaitingText = "Aktywny odczyt BMS — oczekiwanie na świeżą ramkę RX 0x333 z samochodu.";

constexpr auto kNoSendAtFirst = std::chrono::seconds(15);
constexpr auto kNoSendAfterASend = std::chrono::seconds(10);

// One round of the request. The checks come before the send, and the first that fails ends the
// request with its own text.
StepOutcome requestStep(BMSRequestProgress& p) {
  const std::shared_ptr<J2534Connection> connection = loadActiveConnection();
  if (!connection || canActive.load() == 0) return stop("Przerwano żądanie BMS — utracono połączenie CAN.");
  if (const BMSInterlock il = checkBMSInterlocks(currentBMSInterlockInputs()); il != BMSInterlock::Ok) {
    return stop(bmsInterlockStatusText(il, true));
  }
  const TimePoint t = now();
  // Counting from the start when the car's last frame is older gives the car the full 3 s to be
  // heard: started at 100 s with no frame since, the request ends at the first step after 103 s.
  const TimePoint heardAt = std::max(carLast333At(), p.start);
  if (t - heardAt > kCar333Silence) {
    // Nothing sent so far suggests the wrong connector or OBD profile, so this text adds that
    // hint; after a send the link has already worked.
    if (isZeroTime(p.lastSend)) {
      return stop("Przerwano żądanie BMS — samochód od 3 s nie wysyła ramki 0x333. Przełącz profil OBD 6/14 ↔ 3/11 "
                  "i sprawdź właściwe złącze diagnostyczne.");
    }
    return stop("Przerwano żądanie BMS — samochód od 3 s nie wysyła ramki 0x333.");
  }
  const BMSSendResult r = sendBMSRequestFrame(connection);
  if (r.sent) bmsRequestSentCount.fetch_add(1);
  // Gets the t read before the send, so the timeouts count from the beginning of a step.
  BMSStepDecision d = bmsRequestAfterSend(p, t, r);
  if (!d.status.empty()) setStatus(d.status);
  return {d.goOn, std::move(d.endText)};
}

// The task holds its own reference to the signal, which therefore outlives the reset of
// bmsRequestStop.
void runRequestTask(std::shared_ptr<StopSignal> signal) {
  BMSRequestProgress progress;
  progress.start = now();
  // The limit runs on the steady clock, so setting the system clock neither shortens nor stretches
  // it.
  const auto deadline = std::chrono::steady_clock::now() + kBMSRequestLimit;
  std::string endText;
  for (;;) {
    StepOutcome o = requestStep(progress);
    if (!o.goOn) {
      endText = std::move(o.endText);
      break;
    }
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) {
      endText = "Żądanie danych BMS zakończone automatycznie po 5 minutach.";
      break;
    }
    // The last wait is cut to the time left, and rounding up keeps it from becoming zero: 0.4 ms
    // left waits 1 ms. One more step then runs before the limit is noticed.
    const auto wait = std::min<std::chrono::milliseconds>(
        kBMSRequestPeriod, std::chrono::ceil<std::chrono::milliseconds>(left));
    if (signal->waitFor(wait)) {
      endText = std::string(kStoppedText);
      break;
    }
  }
  // The end text is handed over before the flag drops, so that whoever sees
  // the request idle also finds its reason.
  setStatus(endText);
  bmsRequestActive.store(0);
  {
    std::lock_guard lock(bmsRequestMu);
    // Once the flag above is 0 a new request may start and store its own signal; the comparison
    // keeps this task from dropping that one.
    if (bmsRequestStop == signal) bmsRequestStop.reset();
  }
  endedByItself.store(true);
  bmsRequestWG.done();
}

}  // namespace

void installBMSRequestRoad(const BMSRequestRoad& r) {
  std::lock_guard lock(roadMu);
  road = r;
}

// Judges one attempt by the time since the last send, or since the start when there was none.
// Nothing sent yet, started at 0 s: a step at 15.0 s goes on, one at 15.5 s ends it. Last send at
// 20 s: the first step after 30 s ends it.
BMSStepDecision bmsRequestAfterSend(BMSRequestProgress& p, TimePoint t, const BMSSendResult& r) {
  BMSStepDecision d;
  if (r.error) return {false, "Błąd żądania BMS: " + r.error.text(), {}};
  if (r.sent) {
    p.lastSend = t;
    // The status still says that the request is held, so the first send after that puts the
    // waiting text back.
    if (p.holding) {
      p.holding = false;
      d.status = kWaitingText;
    }
    return d;
  }
  // The car's own frame asks for the charge port: nothing goes out, and the
  // status says why, for as long as the car keeps asking or until the request
  // has waited as long as for a fresh frame.
  if (r.momentary) {
    p.lastHeld = t;
    // The status is set at the first held step only; later ones just move lastHeld.
    if (!p.holding) {
      p.holding = true;
      d.status = bmsRequestHeldStatusText();
    }
  }
  const bool sentBefore = !isZeroTime(p.lastSend);
  const TimePoint since = sentBefore ? p.lastSend : p.start;
  const bool over = sentBefore ? t - since > kNoSendAfterASend : t > since + kNoSendAtFirst;
  if (!over) return d;
  d.goOn = false;
  // lastHeld is not cleared by a send, so it counts only when later than since. Held at 12 s and
  // sent at 20 s, a request ending after 30 s names missing fresh frames, not the charge port.
  if (p.lastHeld > since) {
    d.endText = bmsRequestHeldEndStatusText(sentBefore ? kNoSendAfterASend : kNoSendAtFirst);
  } else if (sentBefore) {
    d.endText = "Przerwano żądanie BMS — przez 10 s nie odebrano świeżej ramki 0x333.";
  } else {
    d.endText = "Nie odebrano świeżej ramki 0x333 przez 15 s. Przełącz profil OBD 6/14 ↔ 3/11 i sprawdź właściwe "
                "złącze diagnostyczne.";
  }
  return d;
}

// Builds the payload under the BMS lock, so bytes and time belong to the same frame. With ok false
// the bytes stay zero and must not be sent.
Tesla333Payload latestTesla333RequestPayload(TeslaBMSState& bms, TimePoint t) {
  Tesla333Payload p;
  std::lock_guard lock(bms.mu);
  if (isZeroTime(bms.last333At)) return p;
  p.age = timeBetween(bms.last333At, t);
  // A frame stored after t was read gives a negative age and is refused until the next step; an
  // age of exactly 1 s still passes.
  if (p.age < std::chrono::nanoseconds::zero() || p.age > kBase333MaxAge) return p;
  p.momentary = (bms.last333[0] & 0x03) != 0;
  // Leaves ok false but momentary true, which lets the caller tell a held request from a stale
  // frame. First byte 0x05 stops here; 0x04 goes on and becomes 0x0C.
  if (p.momentary) return p;
  p.bytes = bms.last333;
  p.bytes[0] |= 0x08;
  p.ok = true;
  return p;
}
Tesla333Payload latestTesla333RequestPayload() { return latestTesla333RequestPayload(teslaBMS, now()); }

// The order decides which reason is reported: profile, then S/X evidence, then missing 3/Y
// evidence, then movement. S/X evidence therefore wins over a manually chosen Model 3/Y profile.
BMSInterlock checkBMSInterlocks(const BMSInterlockInputs& in) {
  if (in.profile == 3) return BMSInterlock::RenaultProfile;
  if (!in.teslaAllowed) return BMSInterlock::OtherMakeProfile;
  const std::string_view carType = trimSpace(in.carType);
  if (in.platform == "SX" || carType == "S" || carType == "X") return BMSInterlock::LegacySX;
  const bool vin3Y = carType == "3" || carType == "Y";
  // The manual profile counts only while the car type is empty; a known type other than 3 or Y is
  // refused even with profile 1.
  const bool manual3Y = in.profile == 1 && carType.empty();
  if (!vin3Y && !manual3Y) return BMSInterlock::No3YEvidence;
  // A speed of exactly 1.0 km/h still passes.
  if ((in.haveGear && trimSpace(in.gear) != "P") || (in.haveSpeed && in.speedKph > 1.0) ||
      (in.haveDriveRail && in.driveRail)) {
    return BMSInterlock::NotStanding;
  }
  return BMSInterlock::Ok;
}

BMSInterlockInputs currentBMSInterlockInputs() {
  BMSInterlockInputs in;
  const BMSRequestRoad r = installedRoad();
  // Without an installed function the profile is 0 and, below, Tesla decoding counts as not
  // allowed, so the interlocks refuse.
  in.profile = r.effectiveProfile ? r.effectiveProfile() : 0;
  in.teslaAllowed = r.teslaDecodersAllowed && r.teslaDecodersAllowed();
  {
    std::lock_guard lock(framesMu);
    const VehicleVitalsState& v = vehicleVitals;
    in.carType = v.carType;
    in.haveGear = v.haveGear;
    in.gear = v.gear;
    in.haveSpeed = v.haveSpeed;
    in.speedKph = v.speedKph;
    in.haveDriveRail = v.haveDriveRail;
    in.driveRail = v.driveRail;
  }
  // Read after framesMu is released, so that the two locks are not nested here.
  in.platform = currentTeslaPlatform();
  return in;
}

// The running flag chooses between the wording for a request that was cut off and one that was not
// started.
std::string bmsInterlockStatusText(BMSInterlock interlock, bool running) {
  switch (interlock) {
    case BMSInterlock::Ok: return "";
    case BMSInterlock::RenaultProfile:
    case BMSInterlock::OtherMakeProfile: return "Błąd żądania BMS: " + std::string(kBlockedOutsideTesla);
    case BMSInterlock::LegacySX: return "Zatrzymano żądanie 0x333 — wykryto Tesla Legacy S/X.";
    case BMSInterlock::No3YEvidence:
      return running ? "Przerwano żądanie BMS — brak potwierdzenia Tesli Model 3/Y (VIN lub profil Model 3/Y)."
                     : "Nie uruchomiono żądania BMS — brak potwierdzenia Tesli Model 3/Y (VIN lub profil Model 3/Y).";
    case BMSInterlock::NotStanding:
      return running ? "Przerwano żądanie BMS — pojazd nie stoi (wymagany bieg P, prędkość do 1 km/h, brak stanu jazdy)."
                     : "Nie uruchomiono żądania BMS — pojazd musi stać (bieg P, prędkość do 1 km/h, brak stanu jazdy).";
  }
  return "";
}

std::string bmsRequestHeldStatusText() {
  // The texts go in the order Polish, English, German, Russian, Czech; a new text must keep it.
  return localizedStatus(
      "Aktywny odczyt BMS — ramka 0x333 z samochodu zawiera żądanie portu ładowania; oczekiwanie na ramkę bez niego.",
      "Active BMS reading — the vehicle's 0x333 frame carries a charge-port request; waiting for a frame without it.",
      "Aktiver BMS-Lesevorgang — der 0x333-Frame vom Fahrzeug enthält eine Ladeport-Anforderung; warte auf einen "
      "Frame ohne sie.",
      "Активное чтение BMS — кадр 0x333 от автомобиля содержит запрос порта зарядки; ожидание кадра без него.",
      "Aktivní čtení BMS — rámec 0x333 z vozidla obsahuje požadavek nabíjecího portu; čekání na rámec bez něj.");
}

std::string bmsRequestHeldEndStatusText(std::chrono::seconds waited) {
  const auto n = waited.count();
  return localizedStatus(
      fmt::format("Przerwano żądanie BMS — nic nie wysłano przez {} s: ramki 0x333 z samochodu zawierały żądanie portu "
                  "ładowania.",
                  n),
      fmt::format("BMS request stopped — nothing sent for {} s: the vehicle's 0x333 frames carried a charge-port "
                  "request.",
                  n),
      fmt::format("BMS-Anforderung abgebrochen — {} s nichts gesendet: Die 0x333-Frames vom Fahrzeug enthielten eine "
                  "Ladeport-Anforderung.",
                  n),
      fmt::format("Запрос BMS прерван — {} с ничего не отправлено: кадры 0x333 от автомобиля содержали запрос порта "
                  "зарядки.",
                  n),
      fmt::format("Požadavek BMS přerušen — {} s nic neodesláno: rámce 0x333 z vozidla obsahovaly požadavek nabíjecího "
                  "portu.",
                  n));
}

// The check and the reset share one lock, so two calls cannot both launch a task. A call during a
// running request returns without touching its counters or status.
void startBMSLoggingRequest() {
  auto signal = std::make_shared<StopSignal>();
  {
    std::lock_guard lock(bmsRequestMu);
    if (bmsRequestActive.load() == 1) return;
    bmsRequestStop = signal;
    bmsRequestActive.store(1);
    bmsRequestSentCount.store(0);
    tesla401RxCount.store(0);
    setBMSWriteResult(Error());
    // Has to precede startTask, or a stop in between would find nothing to wait for.
    bmsRequestWG.add(1);
  }
  endedByItself.store(false);
  refreshCaption();
  setStatus(kWaitingText);
  startTask([signal] { runRequestTask(signal); });
}

// Works also when no task runs: the signal is then empty and the wait has nothing to wait for.
void stopBMSLoggingRequest(std::string_view statusText) {
  std::shared_ptr<StopSignal> signal;
  {
    std::lock_guard lock(bmsRequestMu);
    signal = std::move(bmsRequestStop);
    bmsRequestStop.reset();
  }
  // Closed and waited for outside bmsRequestMu, because the ending task takes that mutex itself
  // and would otherwise block against this wait.
  if (signal) signal->close();
  // A step performs at most one write with the connection's write limit.
  while (!bmsRequestWG.waitFor(std::chrono::seconds(1))) {
  }
  bmsRequestActive.store(0);
  endedByItself.store(false);
  refreshCaption();
  if (!statusText.empty()) setStatus(statusText);
}

BMSSendResult sendBMSRequestFrame(const std::shared_ptr<J2534Connection>& connection) {
  // The interlocks are read again right before the write, since the car's state may have changed
  // after the step's own check.
  const BMSInterlock il = checkBMSInterlocks(currentBMSInterlockInputs());
  if (il == BMSInterlock::RenaultProfile || il == BMSInterlock::OtherMakeProfile) {
    return {false, Error(std::string(kBlockedOutsideTesla))};
  }
  if (il != BMSInterlock::Ok) return {false, Error(bmsInterlockStatusText(il, true))};
  const Tesla333Payload p = latestTesla333RequestPayload();
  // No usable base frame is not an error: the request goes on, and bmsRequestAfterSend decides
  // when the waiting has lasted too long.
  if (!p.ok) return {false, Error(), p.momentary};
  if (Error e = writeFrameTo(connection, 0x333, p.bytes)) {
    setBMSWriteResult(e);
    return {false, e};
  }
  setBMSWriteResult(Error());
  // Reached only after a successful write, so the frame record does not show frames that failed to
  // go out.
  recordTXFrame(0x333, p.bytes);
  return {true, Error()};
}

void recordTXFrame(uint32_t id, std::span<const uint8_t> data) {
  const BMSRequestRoad r = installedRoad();
  if (!r.record) return;
  CANFrame f;
  f.Time = now();
  f.Timestamp = 0;
  f.ID = id;
  // Identifiers above 0x7FF do not fit in 11 bits and need the 29-bit format; 0x333 is a standard
  // one.
  f.Extended = id > 0x7FF;
  if (!f.Data.assign(data)) return;  // a CAN frame carries at most 8 bytes
  f.RxStatus = 0;
  // The BMS decoder ignores frames marked TX, so the program's own 0x333 is not taken for the
  // car's.
  f.Direction = FrameDirection::TX;
  r.record(f);
}

void setBMSWriteResult(const Error& error) {
  std::lock_guard lock(writeResultMu);
  writeResult.at = now();
  writeResult.error = error ? error.text() : std::string();
}

BMSWriteResult bmsWriteResult() {
  std::lock_guard lock(writeResultMu);
  return writeResult;
}

// The exchange lets one end be reported once. The second test drops a late flag of an old task
// when a new request is already running.
bool takeBMSRequestEnded() { return endedByItself.exchange(false) && bmsRequestActive.load() == 0; }

}  // namespace twk
