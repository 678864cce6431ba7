/*
 * Takes a procedure from its key to a running task. startProcedureSession checks vehicle, platform
 * and profile, then goes straight to the confirmation, or for DOIP_UDS first runs a discovery task
 * for the car's VIN and comes back on the window thread. confirmAndRun repeats the checks that may
 * have aged, asks the operator, opens the session and starts the run. What was found travels by
 * value in one PendingStart, so the profile the operator confirms is the copy that runs.
 */
#include "vehicle/procedure_start.h"

#include <mutex>

#include <fmt/format.h>

#include "services/dialogs.h"
#include "services/language.h"
#include "services/shell_window.h"
#include "common/sync.h"
#include "common/text.h"
#include "link/active_connection.h"
#include "link/doip_discovery.h"
#include "link/frames_mutex.h"
#include "link/j2534_connection.h"
#include "tesla/tesla_state.h"
#include "vehicle/procedure_frames.h"
#include "vehicle/procedure_run.h"
#include "vehicle/procedure_session.h"
#include "vehicle/procedure_view.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

constexpr const char* kBoxTitle = "Procedury";
constexpr const char* kNativeTitle = "Procedury natywne";

// What the checks found, carried to the confirmation.
struct PendingStart {
  ProcedureDefinition definition;
  std::string platform;
  std::string transport;
  NativeProcedureProfile profile;
  std::optional<doIPVehicle> vehicle;
};

// One DoIP discovery at a time between a start and its confirmation.
std::mutex discoveringMu;
// Set before the discovery task starts and cleared when its result is handled, on success and on
// failure.
bool discovering = false;  // guarded by discoveringMu

std::string vehicleLine(const doIPVehicle& v) {
  return fmt::format("VIN={} IP={} entity=0x{:04X}", v.VIN, v.IP, v.LogicalAddress);
}

void warnRenault() {
  showMessage(kBoxTitle,
              localizedStatus(
                  "Aktywne procedury są zablokowane w profilu Renault Zoe v0.6.2. Dostępny jest rejestrator oraz "
                  "automatyczny odczyt LBC 0x21 (Phase 1) / UDS 0x22 (Phase 2).",
                  "Active procedures are locked in the Renault Zoe v0.6.2 profile. The recorder and automatic "
                  "read-only LBC 0x21 (Phase 1) / UDS 0x22 (Phase 2) polling remain available.",
                  "Aktive Prozeduren sind im Renault-Zoe-Profil v0.6.2 gesperrt. Verfügbar bleiben der Logger und "
                  "die auf UDS-0x22-Leseanfragen beschränkte OBD-Identifikation.",
                  "Активные процедуры заблокированы в профиле Renault Zoe v0.6.2. Доступны регистратор и "
                  "идентификация OBD, ограниченная запросами чтения UDS 0x22.",
                  "Aktivní procedury jsou v profilu Renault Zoe v0.6.2 uzamčeny. Zůstává dostupný záznamník a "
                  "identifikace OBD omezená na čtecí požadavky UDS 0x22."),
              kWarningBox);
}

void warnRequester(const std::string& requester) {
  showMessage(kBoxTitle,
              "Trwa odczyt pojazdu, który wysyła zapytania (" + requester +
                  "). Procedura nie zostanie uruchomiona, dopóki ten odczyt działa.",
              kWarningBox);
}

// Window thread: the confirmation, then the session and its task.
void confirmAndRun(PendingStart s) {
  // Asked again because a discovery and its question may have taken seconds since
  // startProcedureSession() looked.
  if (serviceProcedureActive()) {
    showMessage(kBoxTitle, "Inna procedura jest już aktywna.", kWarningBox);
    return;
  }
  if (const std::string r = runningVehicleRequester(); !r.empty()) return warnRequester(r);
  if (!askYesNo("Uruchom procedurę natywną",
                procedureConfirmationText(s.definition, s.platform, s.transport, s.profile, s.vehicle), kWarningBox))
    return;
  // Taken after the operator's yes and before the first transmission, as the counterpart of the
  // AFTER snapshot in the closing work.
  if (ProcedureView* v = procedureView()) v->saveVitalsSnapshot();
  FrameStoreMark mark;
  {
    // The mark records where the frame store stands at the start and is handed to
    // saveProcedureFrames() at the end. It must be read under framesMu; that lock is dropped
    // before beginProcedureSession() takes its own, so the two are not nested.
    std::lock_guard lock(framesMu);
    mark = frameStoreMarkLocked();
  }
  // The checks above the question are early refusals; this one decides, since a reader or another
  // procedure can start while the question is open.
  switch (beginProcedureSession(s.definition.key, s.definition.title, s.platform, now(), mark)) {
    case ProcedureBegin::Started: break;
    case ProcedureBegin::AlreadyActive:
      showMessage(kBoxTitle, "Inna procedura jest już aktywna.", kWarningBox);
      return;
    case ProcedureBegin::RequesterRunning: return warnRequester(runningVehicleRequester());
  }
  appendProcedureLog("START NATIVE: " + s.definition.title + " | " + s.definition.action +
                     " | platform=" + s.platform + " | transport=" + s.transport);
  setProcedureStatus("natywna transmisja " + s.transport + " — " + s.definition.title);
  if (ProcedureView* v = procedureView()) v->updateAvailability();
  // The profile and vehicle are moved out of s, so s must not be read for them after this. The
  // task owns them, and an edit of the profile file no longer reaches this run.
  startTask([run = ConfirmedProcedure{std::move(s.profile), std::move(s.vehicle)}] { runNativeProcedure(run); });
}

// On a task: finds the entity of the car's VIN, then confirms on the window thread.
void discoverThenConfirm(PendingStart s, std::string vin) {
  const Result<doIPDiscovery> discovery = discoverDoIPVehicle(vin, std::chrono::milliseconds(kProcedureDiscoveryMs));
  // The lambda borrows s and discovery from the task's frame, so the call must not return until it
  // has run, questions to the operator included.
  runOnWindowThread([&] {
    const doIPDiscovery& found = discovery.value;
    const Error& err = discovery.error;
    {
      // Cleared ahead of the error test and the dialogs, so no way out of this lambda leaves
      // discovery blocked.
      std::lock_guard lock(discoveringMu);
      discovering = false;
    }
    if (err) {
      appendProcedureLog("BŁĄD DoIP discovery: " + err.text());
      showMessage(kNativeTitle, "Nie znaleziono pojazdu DoIP:\r\n" + err.text(), kErrorBox);
      return;
    }
    const doIPVehicle& v = found.vehicle;
    appendProcedureLog(fmt::format("DoIP vehicle: IP={} VIN={} entity=0x{:04X}", v.IP, v.VIN, v.LogicalAddress));
    if (const auto question = doIPAmbiguityQuestion(found)) {
      appendProcedureLog(fmt::format("DoIP: odpowiedziało {} pojazdów", found.answered.size()));
      // A no just returns: no session has been opened yet, so there is nothing to end.
      if (!askYesNo(kNativeTitle, *question, kWarningBox)) return;
    }
    s.vehicle = found.vehicle;
    confirmAndRun(std::move(s));
  });
}

}  // namespace

// One answer needs no question. With two, both are listed, followed by the chosen one, so the
// operator can compare its VIN and address with the other.
std::optional<std::string> doIPAmbiguityQuestion(const doIPDiscovery& found) {
  if (found.answered.size() < 2) return std::nullopt;
  std::string list;
  for (const doIPVehicle& v : found.answered) list += "\r\n" + vehicleLine(v);
  return "W sieci odpowiedział więcej niż jeden pojazd DoIP:" + list +
         "\r\n\r\nProcedura zostanie wysłana tylko do pojazdu " + vehicleLine(found.vehicle) +
         ". Czy na pewno właściwy pojazd został wybrany?";
}

// The step lines and the digest are worked out from the profile passed in, which confirmAndRun()
// then hands to the run, so the text describes what will be sent.
std::string procedureConfirmationText(const ProcedureDefinition& definition, std::string_view platform,
                                      std::string_view transport, const NativeProcedureProfile& profile,
                                      const std::optional<doIPVehicle>& vehicle) {
  std::string text = fmt::format(
      "{}\r\n\r\nAkcja Tesla: {}\r\nPlatforma: {}\r\nTransport: {}\r\nŹródło profilu TX: {}\r\n", definition.title,
      definition.action, platform, transport, profile.source);
  if (vehicle) {
    text += fmt::format("Pojazd DoIP: VIN={}  IP={}  entity=0x{:04X}\r\n", vehicle->VIN, vehicle->IP,
                        vehicle->LogicalAddress);
  }
  text += fmt::format("Kroki do wysłania: {}\r\n", profile.steps.size());
  for (const std::string& line : procedureStepSummaries(profile)) text += line + "\r\n";
  text += "SHA-256 profilu: " + nativeProcedureProfileDigest(profile) + "\r\n";
  text += fmt::format("\r\n{}\r\n\r\nProgram wykona procedurę natywnie i zapisze TX/RX. Kontynuować?",
                      definition.warning);
  return text;
}

// Belongs on the window thread, as it shows dialogs and calls confirmAndRun() directly. Each
// refusal returns before a session opens, so none of them has to end one.
void startProcedureSession(std::string_view key) {
  if (currentVehicleProfileMode() == kProfileRenaultZoe) return warnRenault();
  const std::optional<ProcedureDefinition> definition = getProcedureDefinition(key);
  if (!definition) return;
  const auto connection = loadActiveConnection();
  if (!connection || canActive.load() == 0) {
    showMessage(kBoxTitle,
                "Najpierw połącz program z samochodem i poczekaj na aktywny odbiór CAN. CAN służy do identyfikacji "
                "VIN/platformy i kontroli warunków procedury; właściwa transmisja serwisowa może używać osobnego "
                "Ethernet/DoIP.",
                kWarningBox);
    return;
  }
  const std::string platform = currentTeslaPlatform();
  if (platform.empty()) {
    showMessage(kBoxTitle, "Program nie rozpoznał jeszcze platformy 3/Y lub Legacy S/X.", kWarningBox);
    return;
  }
  if (definition->platform != "ANY" && definition->platform != platform) {
    showMessage(kBoxTitle, "Ta procedura nie jest przeznaczona dla aktualnie rozpoznanej platformy pojazdu.",
                kWarningBox);
    return;
  }
  auto [profile, loadErr] = loadNativeProcedureProfile(key);
  if (loadErr) {
    showMessage(kNativeTitle, "Nie można odczytać profilu procedury:\r\n" + loadErr.text(), kErrorBox);
    return;
  }
  const std::string transport = procedureTransport(profile);
  // Either condition stops the start: steps not marked verified are not sent, and a verified
  // profile without steps has nothing to send.
  if (!profile.verified || profile.steps.empty()) {
    appendProcedureLog("BRAK ZWERYFIKOWANEGO PROFILU " + transport + ": " + definition->action);
    setProcedureStatus("transport " + transport + " gotowy; brak zweryfikowanego payloadu dla " + definition->action);
    showMessage(kNativeTitle,
                "Tarnwick Diagnostics v0.6.2 MULTI-BRAND nie otwiera automatycznie Tesla Toolbox.\r\n\r\nUstaliłem "
                "właściwą warstwę transportową dla tej akcji: " +
                    transport +
                    ". Nie ma jednak publicznie udokumentowanego przez Teslę numerycznego Routine ID / pełnego UDS "
                    "payloadu dla nazwy " +
                    definition->action +
                    ".\r\n\r\nProgram nie wysyła zgadywanych komend do sterowników auta. Profil należy uzupełnić "
                    "jednym zweryfikowanym przechwyceniem transmisji Toolbox/Service Mode Plus.\r\n\r\nProfil: " +
                    nativeProcedureProfilePath() + "\r\nTransport: " + transport + "\r\nAkcja: " + definition->action,
                kWarningBox);
    return;
  }
  // The profile may name a platform of its own. Empty or ANY fits; otherwise it must equal the
  // detected one, even when the definition allows ANY.
  if (!profile.platform.empty() && profile.platform != "ANY" && profile.platform != platform) {
    showMessage(kNativeTitle, "Profil TX nie odpowiada wykrytej platformie auta.", kErrorBox);
    return;
  }
  if (serviceProcedureActive()) {
    showMessage(kBoxTitle, "Inna procedura jest już aktywna.", kWarningBox);
    return;
  }
  // What the confirmation lists must be readable before the operator is asked.
  if (Error err = validateNativeProcedureProfile(profile)) {
    appendProcedureLog("BŁĄD profilu: " + err.text());
    showMessage(kNativeTitle, "Nie można odczytać profilu procedury:\r\n" + err.text(), kErrorBox);
    return;
  }
  // Moves the profile away, so checks that read it have to stay above.
  PendingStart pending{*definition, platform, transport, std::move(profile), std::nullopt};
  // Other transports need no DoIP entity, so they skip discovery and leave vehicle empty.
  if (transport != "DOIP_UDS") return confirmAndRun(std::move(pending));

  std::string vin;
  {
    std::lock_guard lock(framesMu);
    // Copied out under the lock, because the discovery task uses it later on another thread.
    vin = std::string(trimSpace(vehicleVitals.vin));
  }
  appendProcedureLog("DoIP discovery: szukam VIN=" + vin);
  if (vin.empty()) {
    showMessage(kNativeTitle,
                "Procedura DoIP wymaga numeru VIN odczytanego z CAN. Poczekaj, aż program odczyta VIN pojazdu.",
                kWarningBox);
    return;
  }
  {
    // Test and set share one lock, so two quick starts cannot both launch a discovery; the second
    // returns without a message.
    std::lock_guard lock(discoveringMu);
    if (discovering) return;
    discovering = true;
  }
  setProcedureStatus("DoIP discovery: VIN=" + vin);
  // The lambda is mutable so that it can move pending out of its capture. From here
  // discoverThenConfirm() has to clear discovering, or later DoIP starts would return at the test
  // above.
  startTask([pending = std::move(pending), vin]() mutable { discoverThenConfirm(std::move(pending), vin); });
}

}  // namespace twk
