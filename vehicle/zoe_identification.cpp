/*
 * Finds out whether a Renault Zoe is on the bus and, once confirmed, switches the program to it. A
 * task arms the detector and sends read probes for both generations; the detector's result is then
 * polled through the shared runtime. A Phase 1 match is first checked against a Nissan Leaf, and
 * its verdict is stored for the window thread, which adopts the detection, stops this task and
 * starts the battery reader. Clear evidence of a Tesla ends the probing under automatic selection.
 * Runtime pointers and modes are guarded by runtimeMu, the Leaf verdict by its own mutex.
 */
#include "vehicle/zoe_identification.h"

#include <fmt/format.h>

#include <mutex>

#include "services/brand_auto_detection.h"
#include "services/language.h"
#include "services/status.h"
#include "services/workspace.h"
#include "common/text.h"
#include "link/active_connection.h"
#include "link/decoded_values.h"
#include "link/frames_mutex.h"
#include "link/j2534_connection.h"
#include "tesla/bms_request.h"
#include "tesla/platform_availability.h"
#include "tesla/tesla_state.h"
#include "vehicle/brand_reader.h"
#include "vehicle/brand_views.h"
#include "vehicle/connection_flow.h"
#include "vehicle/frame_queue.h"
#include "vehicle/frame_road_view.h"
#include "vehicle/read_requests.h"
#include "vehicle/renault_readers.h"
#include "vehicle/runtime.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

using namespace std::chrono_literals;
using multibrand::ZoeDetection;
using multibrand::ZoeReadProbe;

// Longer than the whole probe sequence: two passes of 4 × 180 ms + 320 ms and the final 900 ms
// make 2.98 s, write times aside, so a late reply to the first probe still falls inside its
// window.
constexpr auto kProbeArmWindow = std::chrono::seconds(4);

// The verdict of the Nissan Leaf check, for the detection it was made for.
struct Phase1Check {
  // Guards the pair below, which the identification task writes and the adoption step reads.
  std::mutex mu;
  TimePoint confirmedAt{};
  ZoePhase1Verdict verdict = ZoePhase1Verdict::Unchecked;
} phase1Check;


LocalizedText zoeIdentificationTexts(ZoeIdentificationText which) {
  return textInEveryLanguage([which](int language) { return zoeIdentificationText(which, language); });
}

// Tesla evidence counts only under automatic selection; a user who chose Renault Zoe gets the full
// probing regardless.
bool teslaConfirmedFor(int selected) { return selected == kProfileAuto && !confirmedTeslaPlatformForAuto().empty(); }

// What the task does once the detector has confirmed a generation: a Phase 1
// one is checked against a Nissan Leaf before the window thread may adopt it.
void afterConfirmation(BrandReader& reader, const std::shared_ptr<J2534Connection>& connection) {
  // A Phase 2 detection needs no check and leaves here; so does a Phase 1 detection that already
  // has its verdict.
  const auto [detection, confirmed] = currentZoeDetection();
  if (!confirmed || detection.Generation != multibrand::ZoePhase1) return;
  if (zoePhase1Verdict(detection) != ZoePhase1Verdict::Unchecked) return;
  const ZoePhase1Verdict verdict = checkPhase1AgainstNissanLeaf(reader, connection, 3200ms);
  if (verdict == ZoePhase1Verdict::Unchecked) return;  // stopped
  // Until this is stored, adoption of a Phase 1 detection is refused. A Leaf verdict keeps it
  // refused for this detection and tells the user which brand to select.
  setZoePhase1Verdict(detection, verdict);
  if (verdict == ZoePhase1Verdict::NissanLeaf) {
    setStatus(zoeIdentificationTexts(ZoeIdentificationText::NissanLeafFound));
  }
}

bool detectionConfirmed() { return currentZoeDetection().second; }

// Selected is the profile choice at the start of the task. A pause that returns false ends the
// task without a status message, and so do a lost connection and a confirmed Tesla.
void identificationTask(BrandReader& reader, std::shared_ptr<J2534Connection> connection, int selected) {
  if (!reader.pause(1200ms)) return;
  if (!zoeProbeConnectionStillValid(connection) || teslaConfirmedFor(selected)) return;
  setStatus(zoeIdentificationTexts(ZoeIdentificationText::Start));

  Error sendError;
  const auto& probes = zoeReadProbes();
  // Each of the four probes is sent at most twice, so a vehicle that stays silent sees no more
  // than eight requests.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < probes.size(); ++i) {
      // Asked again before each request, because the user can change the profile or the connection
      // can close during a pause.
      if (!zoeProbeConnectionStillValid(connection) || teslaConfirmedFor(selected)) return;
      // Under automatic selection the Zoe profile in force means the detection has been adopted
      // already.
      if (selected == kProfileAuto && currentVehicleProfileMode() == kProfileRenaultZoe) return;
      // Once confirmed nothing more is sent: the battery-controller reader takes over.
      if (detectionConfirmed()) return afterConfirmation(reader, connection);
      const TimePoint t = now();
      // Armed before the write, so that even an immediate reply finds the detector expecting it.
      // The same time stamp goes into the recorded request.
      armRenaultZoeProbe(probes[i], t);
      const std::span<const uint8_t> bytes = zoeProbeRequestBytes(i);
      // A refusal to transmit becomes an ordinary error and takes the same path as a failed write.
      Error err = brandReadersMayTransmit() ? connection->WriteFrame(kZoeProbeRequests[i].requestID(), bytes)
                                            : Error(brandReaderRefusalText());
      if (err) {
        // One failed request doesn't end the pass. The latest error is kept and reported only if
        // no detection is confirmed by the end.
        sendError = std::move(err);
      } else {
        recordRenaultZoeProbeTX(probes[i], bytes, t);
      }
      if (!reader.pause(180ms)) return;
    }
    // Catches a confirmation that came in during the pause after the last probe of the pass.
    if (detectionConfirmed()) return afterConfirmation(reader, connection);
    if (!reader.pause(320ms)) return;
  }
  // A last wait for slow replies before the task reports that there was none.
  if (!reader.pause(900ms)) return;
  if (detectionConfirmed()) return afterConfirmation(reader, connection);
  if (!zoeProbeConnectionStillValid(connection) || teslaConfirmedFor(selected)) return;

  if (selected == kProfileAuto) {
    // Here a Tesla platform may be known without enough evidence to have stopped the probing
    // earlier. It takes precedence over the send error and the missing answer.
    if (const std::string platform = currentTeslaPlatform(); !platform.empty()) {
      setStatus(zoeIdentificationTexts(ZoeIdentificationText::TeslaFound) + platform);
      return;
    }
  }
  if (sendError) {
    setStatus(zoeIdentificationTexts(ZoeIdentificationText::SendError) + sendError.text());
    return;
  }
  // The filter error is added to the no-answer text because Phase 2 replies use a 29-bit
  // identifier and can't be received without that filter.
  const std::string filterError = connection->extendedFilterError();
  setStatus(textInEveryLanguage([&](int language) {
    std::string text = zoeIdentificationText(ZoeIdentificationText::NoAnswer, language);
    if (!trimSpace(filterError).empty()) {
      text += zoeIdentificationText(ZoeIdentificationText::FilterError, language) + filterError;
    }
    return text;
  }));
}

}  // namespace

// Each entry holds generation, request and response identifier, service, data identifier and
// label. The order must match kZoeProbeRequests: the task uses one index to arm an entry here and
// to pick the bytes it sends.
const std::array<ZoeReadProbe, 4>& zoeReadProbes() {
  static const std::array<ZoeReadProbe, 4> probes = {{
      {multibrand::ZoePhase1, 0x79B, 0x7BB, 0x21, 0x01, "Phase 1 LBC block 01"},
      {multibrand::ZoePhase1, 0x79B, 0x7BB, 0x21, 0x03, "Phase 1 LBC block 03"},
      {multibrand::ZoePhase2, 0x18DADBF1, 0x18DAF1DB, 0x22, 0x9001, "Phase 2 SOC"},
      {multibrand::ZoePhase2, 0x18DADBF1, 0x18DAF1DB, 0x22, 0x9005, "Phase 2 pack voltage"},
  }};
  return probes;
}

// The checked access throws for an index outside the table instead of reading past it.
std::span<const uint8_t> zoeProbeRequestBytes(std::size_t i) { return kZoeProbeRequests.at(i).frame(); }

// Returns the Tesla platform only if the evidence is strong enough to give up on a Zoe, otherwise
// an empty string. A VIN is enough alone; a platform inferred from a frame identifier needs three
// such frames, or failing that 90 committed bricks. For example, 3Y from 0x401 seen twice with 40
// bricks is still empty, so probing goes on.
std::string confirmedTeslaPlatformForAuto() {
  std::lock_guard lock(teslaBMS.mu);
  const std::string& platform = teslaBMS.platform;
  const std::string& source = teslaBMS.platformSource;
  if (platform.empty()) return "";
  if (source == "VIN") return platform;
  // Looks the identifier up with find, since indexing the map would insert an entry for one never
  // seen.
  auto count = [](uint32_t id) {
    const auto it = teslaBMS.idCounts.find(id);
    return it == teslaBMS.idCounts.end() ? uint64_t{0} : it->second;
  };
  if (platform == "3Y" && source == "0x401" && count(0x401) >= 3) return "3Y";
  if (platform == "SX" && source == "0x6F2" && count(0x6F2) >= 3) return "SX";
  if (teslaBMS.brickCommittedCount >= 90) return platform;
  return "";
}

// True means the full time passed, false that the wait was cut short by a stop.
bool waitZoeProbe(const StopSignal& stop, std::chrono::milliseconds duration) { return !stop.waitFor(duration); }

bool zoeProbeConnectionStillValid(const std::shared_ptr<J2534Connection>& connection) {
  // A closed connection stops being the active one.
  if (!connection || loadActiveConnection() != connection) return false;
  // Reads the selection of this moment, not the one the task started with, so choosing another
  // make ends the probing.
  const int selected = currentSelectedVehicleProfileMode();
  return selected == kProfileAuto || selected == kProfileRenaultZoe;
}

// For Phase 2 with both of its data identifiers, the part after the platform reads RX 0x18DAF1DB •
// DID 0x9001, 0x9005.
std::string zoeProbeSummary(const ZoeDetection& d) {
  std::string dids;
  for (uint16_t id : d.EvidenceDIDs) dids += (dids.empty() ? "" : ", ") + fmt::format("0x{:04X}", id);
  return fmt::format("{} • RX 0x{:X} • DID {}", d.Platform, d.ResponseID, dids);
}

// Besides the profile selection, workspace 2 and a running brand detection rule the identification
// out. The same test guards both starting it and adopting its result.
bool zoeIdentificationAllowed() {
  const int selected = currentSelectedVehicleProfileMode();
  return (selected == kProfileAuto || selected == kProfileRenaultZoe) && workspaceBrand.load() != 2 &&
         brandAutoDetection.running.load() == 0;
}

void armRenaultZoeProbe(const ZoeReadProbe& probe, TimePoint at) {
  std::shared_ptr<multibrand::ZoeProbeDetector> detector;
  {
    // The pointer is copied under the lock and used after its release: the copy keeps the detector
    // alive if the runtime swaps it, and runtimeMu isn't held during the call.
    std::shared_lock lock(vehicleRuntime.runtimeMu);
    detector = vehicleRuntime.zoeProbe;
  }
  if (detector) detector->Arm(probe, at, kProbeArmWindow);
}

void recordRenaultZoeProbeTX(const ZoeReadProbe& probe, std::span<const uint8_t> request, TimePoint at) {
  multibrand::FrameView f;
  f.Time = at;
  f.ID = probe.RequestID;
  // An identifier above 0x7FF doesn't fit in 11 bits: 0x79B is a standard frame, 0x18DADBF1 an
  // extended one.
  f.Extended = probe.RequestID > 0x7FF;
  f.Data = request;
  f.Direction = "TX";
  // Exclusive, because the decoder and the capture both change below.
  std::unique_lock lock(vehicleRuntime.runtimeMu);
  const int selected = vehicleRuntime.selectedMode;
  // The user may have selected another make since the request was written; it then stays out of
  // the session.
  if (!vehicleRuntime.renaultZoe || (selected != kProfileAuto && selected != kProfileRenaultZoe)) return;
  vehicleRuntime.renaultZoe->Observe(f);
  vehicleRuntime.renaultCapture.append(f);
}

std::pair<ZoeDetection, bool> currentZoeDetection() {
  std::shared_ptr<multibrand::ZoeProbeDetector> detector;
  {
    std::shared_lock lock(vehicleRuntime.runtimeMu);
    detector = vehicleRuntime.zoeProbe;
  }
  // Without a detector the result is an empty detection that is not confirmed.
  if (!detector) return {ZoeDetection{}, false};
  return detector->Result();
}

ZoePhase1Verdict zoePhase1Verdict(const ZoeDetection& d) {
  std::lock_guard lock(phase1Check.mu);
  // The confirmation time identifies the detection, so a verdict made for an earlier one reads as
  // unchecked for a new one.
  return phase1Check.confirmedAt == d.ConfirmedAt ? phase1Check.verdict : ZoePhase1Verdict::Unchecked;
}

void setZoePhase1Verdict(const ZoeDetection& d, ZoePhase1Verdict verdict) {
  std::lock_guard lock(phase1Check.mu);
  phase1Check.confirmedAt = d.ConfirmedAt;
  phase1Check.verdict = verdict;
}

bool isNissanLeafCellGroupReply(std::span<const uint8_t> reply) {
  // 0x61 is the positive reply to service 0x21 and 0x02 repeats the requested block. The length
  // test comes first, so an empty or short reply is never indexed.
  return reply.size() >= 198 && reply[0] == 0x61 && reply[1] == 0x02;
}

ZoePhase1Verdict checkPhase1AgainstNissanLeaf(BrandReader& reader, const std::shared_ptr<J2534Connection>& connection,
                                              std::chrono::milliseconds timeout) {
  auto [reply, err] = reader.query(connection, kNissanCellGroups[0], timeout);
  // Tested before the reply is judged: a query ended by a stop brings no proper answer and would
  // otherwise pass as a Zoe.
  if (reader.stopRequested()) return ZoePhase1Verdict::Unchecked;
  // Only a well-formed Leaf reply makes it a Leaf. A timeout, an error or a different reply leaves
  // the Zoe verdict standing.
  return !err && isNissanLeafCellGroupReply(reply) ? ZoePhase1Verdict::NissanLeaf : ZoePhase1Verdict::Zoe;
}

BrandReader& zoeIdentificationReader() {
  // The inner function runs once, on first use, so the callback is in place before the reader can
  // be started.
  static BrandReader& reader = []() -> BrandReader& {
    static BrandReader r("Renault Zoe identification", "przerwano odczyt Renault");
    r.onWritten = recordRenaultDiagnosticTX;  // the Nissan Leaf check
    return r;
  }();
  return reader;
}

void startRenaultZoeIdentification(std::shared_ptr<J2534Connection> connection) {
  // Comes before the checks, so an earlier identification ends even if the new one is refused.
  stopRenaultZoeIdentification();
  if (!connection || !connection->connected() || !zoeIdentificationAllowed()) return;
  // The probes need 500000 bit/s on pins 6/14; with other settings nothing is sent and the user
  // gets a hint.
  if (connection->baud() != 500000 || !contains(connection->busProfile(), "6/14")) {
    setStatus(zoeIdentificationTexts(ZoeIdentificationText::BusHint));
    return;
  }
  // Captured by value, so the task keeps the selection it was started for.
  const int selected = currentSelectedVehicleProfileMode();
  zoeIdentificationReader().start(std::move(connection),
                                  [selected](BrandReader& reader, std::shared_ptr<J2534Connection> c) {
                                    identificationTask(reader, std::move(c), selected);
                                  });
}

void stopRenaultZoeIdentification() { zoeIdentificationReader().stop(); }

// Makes a confirmed detection the profile in force and returns true only if this call did so. Mode
// first, then the old requester, the old state, the views and finally the new reader: each step
// relies on the ones before it.
bool applyConfirmedZoeDetection(const ZoeDetection& detection) {
  if (isZeroTime(detection.ConfirmedAt) || !zoeIdentificationAllowed()) return false;
  // A Phase 1 detection has to wait for an explicit Zoe verdict; unchecked is refused just like a
  // Leaf.
  if (detection.Generation == multibrand::ZoePhase1 && zoePhase1Verdict(detection) != ZoePhase1Verdict::Zoe) {
    return false;
  }
  int selected;
  {
    // Check and change happen under one exclusive lock, so of two calls for a detection one adopts
    // it and the other finds the confirmation time set and returns false.
    std::unique_lock lock(vehicleRuntime.runtimeMu);
    selected = vehicleRuntime.selectedMode;
    if ((selected != kProfileAuto && selected != kProfileRenaultZoe) || !isZeroTime(vehicleRuntime.zoeDetection.confirmedAt)) {
      return false;
    }
    vehicleRuntime.effectiveMode = kProfileRenaultZoe;
    vehicleRuntime.zoeDetection = {detection.Platform, detection.ConfirmedAt, detection.Generation};
  }
  // Two requesters never talk to one controller: the identification ends before the reader starts.
  stopRenaultZoeIdentification();
  const VehicleProfileScreen& screen = vehicleProfileScreen();
  // Automatic selection may have gathered Tesla data while the probes ran, and it would stay on
  // display beside the Zoe. With Renault Zoe selected this clearing is skipped.
  if (selected == kProfileAuto) {
    stopBMSLoggingRequest("");
    if (screen.simulatorOff) screen.simulatorOff();
    resetTeslaBMSState();
    {
      // Vitals and decoded values are reset together under the frames lock, so other holders of
      // that lock don't see one cleared and the other old.
      std::lock_guard lock(framesMu);
      vehicleVitals = VehicleVitalsState{};
      decodedValues.clear();
    }
    platformUIKey.clear();
    forgetShownVIN();
    if (FrameRoadView* view = frameRoadView()) view->showVIN("");
  }
  // The battery view is chosen from the profile in force, so the refresh has to follow the mode
  // change above.
  if (screen.refreshVehicleViews) screen.refreshVehicleViews();
  const LocalizedText prefix = selected == kProfileRenaultZoe
                                   ? LocalizedText("Potwierdzono ", "Confirmed ", "Bestätigt: ", "Подтверждено: ",
                                                   "Potvrzeno: ")
                                   : LocalizedText("Automatycznie wykryto ", "Automatically detected ",
                                                   "Automatisch erkannt: ", "Автоматически обнаружено: ",
                                                   "Automaticky detekováno: ");
  const LocalizedText rest(" przez OBD.", " through OBD.", " über OBD.", " через OBD.", " přes OBD.");
  setStatus(textInEveryLanguage(
      [&](int language) { return prefix.in(language) + detection.Platform + rest.in(language); }));
  updateConnectionUI();
  // If the connection has closed in the meantime, the profile stays adopted and no reader is
  // started.
  if (auto connection = loadActiveConnection()) startRenaultZoeLBC(std::move(connection), detection);
  return true;
}

void applyConfirmedZoeDetectionIfAny() {
  const auto [detection, confirmed] = currentZoeDetection();
  // The result can be dropped: a refusal changes nothing, so a later call tries again, for
  // instance once the Phase 1 verdict is in.
  if (confirmed) (void)applyConfirmedZoeDetection(detection);
}

// The enumerator's value selects the row and the language slot the column, so rows must be added
// or moved together with the enumerators. Texts ending in a colon and a space get a platform or an
// error appended by the caller; the filter text starts with a space because it continues the
// no-answer sentence.
std::string zoeIdentificationText(ZoeIdentificationText which, int language) {
  static const char* const kTexts[][5] = {
      {"Automatyczne wykrywanie Renault Zoe przez OBD wymaga pierwszej próby 500000 bit/s na pinach 6/14. Zmień "
       "profil magistrali albo wybierz profil Renault Zoe.",
       "Automatic Renault Zoe OBD detection requires the first attempt at 500000 bit/s on pins 6/14. Change the bus "
       "profile or select Renault Zoe.",
       "Die automatische Renault-Zoe-Erkennung über OBD benötigt den ersten Versuch mit 500000 bit/s an Pins 6/14. "
       "Ändern Sie das Busprofil oder wählen Sie Renault Zoe.",
       "Для автоматического обнаружения Renault Zoe через OBD первая попытка должна выполняться на 500000 бит/с и "
       "контактах 6/14. Измените профиль шины или выберите Renault Zoe.",
       "Automatická detekce Renault Zoe přes OBD vyžaduje první pokus 500000 bit/s na pinech 6/14. Změňte profil "
       "sběrnice nebo vyberte Renault Zoe."},
      // Every language names both services: 0x21 (Phase 1) and 0x22 (Phase 2).
      {"OBD otwarte. Sprawdzanie Renault Zoe bezpiecznymi zapytaniami odczytowymi LBC 0x21 / UDS 0x22…",
       "OBD opened. Checking for Renault Zoe using read-only LBC 0x21 / UDS 0x22 requests…",
       "OBD geöffnet. Prüfung auf Renault Zoe mit sicheren LBC-0x21- / UDS-0x22-Leseanfragen…",
       "OBD открыт. Проверка Renault Zoe безопасными запросами чтения LBC 0x21 / UDS 0x22…",
       "OBD otevřeno. Kontrola Renault Zoe bezpečnými čtecími požadavky LBC 0x21 / UDS 0x22…"},
      {"Renault Zoe nie odpowiedziało na odczyt OBD. Kontynuowany jest profil Tesla: ",
       "Renault Zoe did not answer the OBD read. Continuing with Tesla profile: ",
       "Renault Zoe hat nicht auf die OBD-Leseabfrage geantwortet. Tesla-Profil wird fortgesetzt: ",
       "Renault Zoe не ответил на чтение OBD. Продолжается профиль Tesla: ",
       "Renault Zoe neodpověděl na čtení OBD. Pokračuje profil Tesla: "},
      {"Interfejs został otwarty, ale nie udało się wysłać zapytania identyfikacyjnego Renault Zoe: ",
       "The interface opened, but the Renault Zoe identification request could not be sent: ",
       "Das Interface wurde geöffnet, aber die Renault-Zoe-Identifikationsanfrage konnte nicht gesendet werden: ",
       "Интерфейс открыт, но запрос идентификации Renault Zoe отправить не удалось: ",
       "Rozhraní bylo otevřeno, ale identifikační požadavek Renault Zoe se nepodařilo odeslat: "},
      {"Brak potwierdzonej odpowiedzi Renault Zoe. Sprawdź: zapłon/READY, OBD 6/14, 500000 bit/s i zamknięte inne "
       "programy diagnostyczne.",
       "No confirmed Renault Zoe response. Check ignition/READY, OBD 6/14, 500000 bit/s and close other diagnostic "
       "programs.",
       "Keine bestätigte Renault-Zoe-Antwort. Prüfen Sie Zündung/READY, OBD 6/14, 500000 bit/s und schließen Sie "
       "andere Diagnoseprogramme.",
       "Нет подтверждённого ответа Renault Zoe. Проверьте зажигание/READY, OBD 6/14, 500000 бит/с и закройте другие "
       "диагностические программы.",
       "Nebyla potvrzena odpověď Renault Zoe. Zkontrolujte zapalování/READY, OBD 6/14, 500000 bit/s a zavřete "
       "ostatní diagnostické programy."},
      {" Sterownik J2534 nie uruchomił także filtra CAN 29-bit wymaganego dla Zoe Phase 2: ",
       " The J2534 driver also failed to start the 29-bit CAN filter required for Zoe Phase 2: ",
       " Der J2534-Treiber konnte außerdem den für Zoe Phase 2 benötigten 29-Bit-CAN-Filter nicht starten: ",
       " Драйвер J2534 также не запустил 29-битный CAN-фильтр, необходимый для Zoe Phase 2: ",
       " Ovladač J2534 také nespustil 29bitový CAN filtr potřebný pro Zoe Phase 2: "},
      {"Na 0x7BB odpowiada sterownik baterii Nissan Leaf, nie Renault Zoe. Wybierz markę Nissan.",
       "The battery controller on 0x7BB is a Nissan Leaf, not a Renault Zoe. Select the Nissan brand.",
       "Auf 0x7BB antwortet ein Nissan-Leaf-Batteriesteuergerät, kein Renault Zoe. Wählen Sie die Marke Nissan.",
       "На 0x7BB отвечает контроллер батареи Nissan Leaf, а не Renault Zoe. Выберите марку Nissan.",
       "Na 0x7BB odpovídá řídicí jednotka baterie Nissan Leaf, ne Renault Zoe. Vyberte značku Nissan."},
  };
  return kTexts[static_cast<int>(which)][languageSlot(language)];
}

}  // namespace twk
