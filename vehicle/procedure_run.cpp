/*
 * Carries a confirmed procedure from its first frame or request to the closing log lines.
 * runNativeProcedure picks the runner by transport; the runner walks the steps in order and,
 * before each sending, checks the vehicle profile and that the session of its key still runs. A
 * runner that fails or completes calls finishProcedureSession, while one that finds its session
 * gone just returns, because whoever ended it does the closing work. That work waits for CAN on
 * the calling task, then writes snapshot, frame file and log on the window thread.
 */
#include "vehicle/procedure_run.h"

#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include "services/shell_window.h"
#include "common/hex.h"
#include "common/sync.h"
#include "link/active_connection.h"
#include "link/doip_client.h"
#include "link/j2534_connection.h"
#include "tesla/bms_request.h"
#include "vehicle/connection_flow.h"
#include "vehicle/frame_queue.h"
#include "vehicle/procedure_frames.h"
#include "vehicle/procedure_session.h"
#include "vehicle/procedure_view.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

constexpr auto kReconnectWait = std::chrono::seconds(12);
constexpr auto kLastFramesPause = std::chrono::milliseconds(700);
constexpr auto kRoutingTimeout = std::chrono::seconds(4);
constexpr auto kDefaultReplyTimeout = std::chrono::milliseconds(4000);

bool renaultProfile() { return currentVehicleProfileMode() == kProfileRenaultZoe; }

bool connectedWithCAN() {
  const auto c = loadActiveConnection();
  return c && c->connected() && canActive.load() == 1;
}

// An ended session cuts the pause short. The result can be dropped because the runners ask
// nativeProcedureStillActive() before the next sending and before finishing.
void pauseIfSet(std::string_view key, int ms) {
  if (ms > 0) (void)procedurePause(key, std::chrono::milliseconds(ms));
}

// Steps 5 to 9 of the end, on the window thread.
void completeFinish(const EndedProcedure& e, const std::string& result, bool canOK) {
  if (canOK) {
    drainPendingFrames();
    if (ProcedureView* v = procedureView()) v->saveVitalsSnapshot();
    appendProcedureLog("Snapshot AFTER zapisany.");
  } else {
    appendProcedureLog("Brak aktywnego CAN po procedurze; snapshot AFTER nie został zapisany.");
  }
  auto [path, err] = saveProcedureFrames(e.title, e.startedAt, e.storedAtStart);
  if (err) {
    appendProcedureLog("Błąd zapisu CAN: " + err.text());
  } else {
    appendProcedureLog("Zapisano log TX/RX procedury: " + path);
  }
  appendProcedureLog(fmt::format("END: {} | platform={} | wynik={} | czas={}", e.title, e.platform, result,
                                 procedureDurationText(now() - e.startedAt)));
  setProcedureStatus(canOK ? "gotowy — ostatnia procedura: " + e.title : "zakończona — brak aktywnego CAN");
  if (ProcedureView* v = procedureView()) v->updateAvailability();
}

template <class ResultOf>
void finishWith(ResultOf resultOf) {
  // This call settles who ends the run: it hands out the session's values once, so when the
  // operator and the runner finish together the second gets none and returns. It also wakes a
  // pausing runner before the long wait below begins.
  const std::optional<EndedProcedure> ended = endProcedureSession();
  if (!ended) return;
  const std::string result = resultOf(*ended);
  setProcedureStatus("kończenie procedury — snapshot AFTER…");
  const bool canOK = connectedWithCAN() || reconnectAfterProcedure(kReconnectWait);
  // Leaves 700 ms for the last frames to arrive before completeFinish() drains the queue for the
  // snapshot.
  if (canOK) std::this_thread::sleep_for(kLastFramesPause);
  // The lambda borrows this function's locals, so the call must not return before the lambda has
  // run.
  runOnWindowThread([&] { completeFinish(*ended, result, canOK); });
}

void logInterrupted() { appendProcedureLog("Procedura przerwana przez operatora."); }

}  // namespace

// Adds half a second and truncates: 119.6 s becomes 120 and prints as 2m0s. 3723 s splits into
// 3723 / 3600 = 1, 62 % 60 = 2 and 3723 % 60 = 3, giving 1h2m3s.
std::string procedureDurationText(std::chrono::nanoseconds d) {
  using namespace std::chrono;
  int64_t s = duration_cast<seconds>(d + milliseconds(500)).count();
  // 499 ms would truncate to 0 anyway; the line matters for negative durations, which could
  // otherwise print as a negative count of seconds.
  if (d < milliseconds(500)) s = 0;
  const int64_t h = s / 3600, m = s / 60 % 60, sec = s % 60;
  if (h > 0) return fmt::format("{}h{}m{}s", h, m, sec);
  if (m > 0) return fmt::format("{}m{}s", m, sec);
  return fmt::format("{}s", sec);
}

bool reconnectAfterProcedure(std::chrono::milliseconds wait) {
  if (!loadActiveConnection()) connectRegisteredDevice();
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < deadline) {
    if (connectedWithCAN()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  // One last look, for frames that began during the final sleep; with a wait of zero it is the
  // only look.
  return connectedWithCAN();
}

void finishProcedureSession(std::string_view result) {
  const std::string r(result);
  finishWith([&r](const EndedProcedure&) { return r; });
}

void finishProcedureByOperator() {
  if (!serviceProcedureActive()) return;
  // finishWith can block for many seconds, so it runs off the caller's thread. The result comes
  // from the ended record, because the live session's stepsSent is already cleared by then.
  startTask([] {
    finishWith([](const EndedProcedure& e) { return e.stepsSent ? std::string("completed") : "stopped by operator"; });
  });
}

// Steps are parsed one at a time, so an unreadable step ends the run with the earlier steps
// already sent. The start path validates the whole profile beforehand.
void runNativeCANProcedure(const NativeProcedureProfile& profile) {
  const std::string& key = profile.key;
  const auto blocked = [] {
    appendProcedureLog(
        "BLOKADA: profil Renault Zoe blokuje procedury aktywne; transmisja procedury CAN/J2534 nie została "
        "wykonana.");
    finishProcedureSession("vehicle profile changed to read-only Renault");
  };
  for (std::size_t i = 0; i < profile.steps.size(); ++i) {
    const NativeProcedureStep& step = profile.steps[i];
    if (renaultProfile()) return blocked();
    auto [id, idErr] = parseProcedureCANID(step.canID);
    auto [data, dataErr] = parseProcedureHexData(step.data, kCANStepMaxBytes);
    if (idErr || dataErr) {
      appendProcedureLog(fmt::format("BŁĄD profil krok {}: {}", i + 1, (idErr ? idErr : dataErr).text()));
      return finishProcedureSession("profile error");
    }
    // A repeat of 0 or 1 means one frame. With repeat 3, intervalMs 100 and delayAfterMs 500,
    // frames go out at about 0, 100 and 200 ms, and the next step follows about 500 ms later.
    const int sendings = std::max(1, step.repeat);
    for (int n = 0; n < sendings; ++n) {
      if (renaultProfile()) return blocked();
      // The session was ended elsewhere and its closing work belongs there, so this path must not
      // finish it again.
      if (!nativeProcedureStillActive(key)) return logInterrupted();
      const auto connection = loadActiveConnection();
      if (!connection || !connection->connected()) {
        appendProcedureLog("BŁĄD TX: utracono połączenie J2534.");
        return finishProcedureSession("connection lost");
      }
      if (Error err = connection->WriteFrame(id, data)) {
        appendProcedureLog(fmt::format("BŁĄD TX 0x{:X}: {}", id, err.text()));
        return finishProcedureSession("TX error");
      }
      recordTXFrame(id, data);
      appendProcedureLog(fmt::format("TX CAN/J2534 0x{:X}  {}", id, hexBytes(data)));
      // Set right after the last frame and before the trailing delay, so that an operator's end
      // during that delay is recorded as completed.
      if (i + 1 == profile.steps.size() && n + 1 == sendings) markProcedureStepsSent(key);
      if (n + 1 < sendings) pauseIfSet(key, step.intervalMs);
    }
    pauseIfSet(key, step.delayAfterMs);
  }
  // finishProcedureSession takes no key and would end whichever session is active, so the key is
  // checked first: the operator may have ended this run during the last delay.
  if (nativeProcedureStillActive(key)) finishProcedureSession("completed");
}

void runNativeDoIPProcedure(const NativeProcedureProfile& profile, const doIPVehicle& vehicle) {
  const std::string& key = profile.key;
  if (renaultProfile()) {
    appendProcedureLog(
        "BLOKADA: profil Renault Zoe blokuje procedury aktywne; sesja DoIP/UDS nie została rozpoczęta.");
    return finishProcedureSession("vehicle profile changed to read-only Renault");
  }
  auto [tester, testerErr] = parseProcedureLogicalAddress(profile.testerLogicalAddress, kDefaultTesterAddress);
  if (testerErr) {
    appendProcedureLog("BŁĄD profilu tester address: " + testerErr.text());
    return finishProcedureSession("profile error");
  }
  auto [target, targetErr] = parseProcedureLogicalAddress(profile.targetLogicalAddress, vehicle.LogicalAddress);
  if (targetErr) {
    appendProcedureLog("BŁĄD profilu target address: " + targetErr.text());
    return finishProcedureSession("profile error");
  }
  auto [client, connectErr] = connectDoIPVehicle(vehicle, tester, target, kRoutingTimeout);
  if (connectErr) {
    appendProcedureLog("BŁĄD DoIP routing activation: " + connectErr.text());
    return finishProcedureSession("DoIP routing activation failed");
  }
  // Closed on every way out (the client's destructor closes too).
  struct Closer {
    doIPClient& c;
    // A return expression is evaluated before locals are destroyed, so on those paths the link
    // closes after finishProcedureSession() has come back, including its wait for CAN.
    ~Closer() { (void)c.Close(); }
  } closer{*client};
  appendProcedureLog(fmt::format("DoIP routing active: tester=0x{:04X} target=0x{:04X}", tester, target));
  for (std::size_t i = 0; i < profile.steps.size(); ++i) {
    const NativeProcedureStep& step = profile.steps[i];
    auto [request, dataErr] = parseProcedureHexData(step.data, kUDSRequestMaxBytes);
    if (dataErr) {
      appendProcedureLog(fmt::format("BŁĄD UDS krok {}: {}", i + 1, dataErr.text()));
      return finishProcedureSession("profile error");
    }
    // Below 1 ms the default of 4000 ms applies, so a profile that leaves the field at 0 still
    // gets a usable wait.
    const auto timeout =
        step.responseTimeoutMs < 1 ? kDefaultReplyTimeout : std::chrono::milliseconds(step.responseTimeoutMs);
    const int requests = std::max(1, step.repeat);
    for (int n = 0; n < requests; ++n) {
      if (renaultProfile()) {
        appendProcedureLog(
            "BLOKADA: profil Renault Zoe blokuje procedury aktywne; żądanie DoIP/UDS nie zostało wysłane.");
        return finishProcedureSession("vehicle profile changed to read-only Renault");
      }
      if (!nativeProcedureStillActive(key)) return logInterrupted();
      appendProcedureLog(fmt::format("TX DoIP/UDS target=0x{:04X}  {}", target, hexBytes(request)));
      auto [reply, sendErr] = client->SendUDS(target, request, timeout);
      if (sendErr) {
        appendProcedureLog("BŁĄD RX DoIP/UDS: " + sendErr.text());
        return finishProcedureSession("UDS error");
      }
      appendProcedureLog(fmt::format("RX DoIP/UDS source=0x{:04X}  {}", target, hexBytes(reply)));
      // A UDS negative response is 7F, the refused service, then the reason code: 7F 31 22 logs
      // service=0x31 NRC=0x22. It ends the run whatever the code, and is tested before the prefix
      // so that the log shows the reason rather than a mismatch.
      if (reply.size() >= 3 && reply[0] == 0x7F) {
        appendProcedureLog(fmt::format("UDS NEGATIVE RESPONSE: service=0x{:02X} NRC=0x{:02X}", reply[1], reply[2]));
        return finishProcedureSession("UDS negative response");
      }
      auto [matches, prefixErr] = responseHasPrefix(reply, step.expectedResponsePrefix);
      if (prefixErr) {
        appendProcedureLog("BŁĄD expected response: " + prefixErr.text());
        return finishProcedureSession("profile error");
      }
      if (!matches) {
        appendProcedureLog("BŁĄD: odpowiedź UDS nie pasuje do expected_response_prefix");
        return finishProcedureSession("unexpected UDS response");
      }
      // Unlike the CAN runner, the mark waits for a matching reply to the last request: an
      // operator's end while that reply is outstanding counts as stopped.
      if (i + 1 == profile.steps.size() && n + 1 == requests) markProcedureStepsSent(key);
      if (n + 1 < requests) pauseIfSet(key, step.intervalMs);
    }
    pauseIfSet(key, step.delayAfterMs);
  }
  if (nativeProcedureStillActive(key)) finishProcedureSession("completed");
}

// The session was made active before this task started, so each branch must see to its end; one
// that just returned would leave the session active and block later procedures.
void runNativeProcedure(const ConfirmedProcedure& run) {
  const std::string transport = procedureTransport(run.profile);
  if (transport == "DOIP_UDS") {
    if (run.vehicle) return runNativeDoIPProcedure(run.profile, *run.vehicle);
    appendProcedureLog("BŁĄD DoIP discovery: brak potwierdzonego pojazdu");
    return finishProcedureSession("DoIP vehicle not found");
  }
  if (transport == "CAN_J2534") return runNativeCANProcedure(run.profile);
  if (transport == "LEGACY_SECETH") {
    appendProcedureLog(
        "LEGACY SECETH: profil wymaga zweryfikowanego mechanizmu sesji/security dla Tegra S/X; transmisja nie "
        "została rozpoczęta.");
    return finishProcedureSession("legacy SECETH profile required");
  }
  appendProcedureLog("BŁĄD: nieobsługiwany transport " + transport);
  finishProcedureSession("unsupported transport");
}

}  // namespace twk
