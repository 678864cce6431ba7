/*
 * Turns the shared runtime state into battery snapshots and into the names, counters and status
 * texts shown for the current vehicle. The profile mode picks a decoder; the reference to it is
 * copied under runtimeMu and the decoder is read after that lock is released, with a placeholder
 * standing in when there is none. Tesla profiles go past the snapshots to the Tesla state, whose
 * vitals framesMu guards. Each call reads the state afresh, so the results of two calls can come
 * from different moments.
 */
#include "vehicle/brand_snapshots.h"

#include <mutex>
#include <set>

#include "services/language.h"
#include "common/errorf.h"
#include "common/text.h"
#include "link/frames_mutex.h"
#include "tesla/platform_availability.h"
#include "tesla/tesla_state.h"
#include "vehicle/brand_traffic.h"
#include "vehicle/renault_steps.h"
#include "vehicle/runtime.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

using multibrand::BatterySnapshot;

// The brand is held by address, so the table can be set up before the string constants of another
// source file are constructed.
struct PlaceholderTexts {
  const std::string* brand;
  const char* model;
  const char* platform;
};

const PlaceholderTexts kPlaceholders[] = {
    {&multibrand::BrandRenault, "Renault Zoe", "profil niedostępny"},
    {&multibrand::BrandNissan, "Nissan Leaf", "LBC niedostępny"},
    {&multibrand::BrandVolkswagen, "Volkswagen ID", "MEB BMS niedostępny"},
    {&multibrand::BrandBMW, "BMW i3", "SME niedostępny"},
    {&multibrand::BrandKiaHyundai, "Kia EV6", "BMS UDS niedostępny"},
    {&multibrand::BrandPorsche, "Porsche Taycan", "J1 BMS UDS niedostępny"},
};

// The decoder reference copied under the read lock; the snapshot is copied after it is released.
template <class Decoder>
BatterySnapshot snapshotOf(std::shared_ptr<Decoder> VehicleRuntime::*field, const std::string& brand) {
  // This reference keeps the decoder alive if the runtime replaces it once the lock is gone.
  std::shared_ptr<Decoder> decoder;
  {
    std::shared_lock lock(vehicleRuntime.runtimeMu);
    decoder = vehicleRuntime.*field;
  }
  return decoder ? decoder->Snapshot() : placeholderSnapshot(brand);
}

bool hasText(const std::string& s) { return !trimSpace(s).empty(); }


}  // namespace

// A brand outside the table gives a snapshot with just its creation time set. The table's platform
// texts say that the profile or controller is unavailable, so they are no sign of a car.
BatterySnapshot placeholderSnapshot(const std::string& brand) {
  BatterySnapshot s;
  s.CreatedAt = now();
  for (const PlaceholderTexts& p : kPlaceholders) {
    if (*p.brand != brand) continue;
    s.Brand = brand;
    s.Model = p.model;
    s.Platform = p.platform;
    s.PassiveOnly = brand == multibrand::BrandRenault;
  }
  return s;
}

BatterySnapshot renaultZoeSnapshot() {
  // The detection is copied and the lock released before the decoder is asked. A platform found by
  // detection replaces the decoder's own, but not the text of the placeholder, which is returned
  // before that step.
  AdoptedZoeDetection detection;
  {
    std::shared_lock lock(vehicleRuntime.runtimeMu);
    detection = vehicleRuntime.zoeDetection;
  }
  std::optional<BatterySnapshot> s = renaultDecoderSnapshot();
  if (!s) return placeholderSnapshot(multibrand::BrandRenault);
  if (hasText(detection.platform)) s->Platform = detection.platform;
  // The explicit move avoids a copy, as *s is not a local variable that the return would move by
  // itself.
  return std::move(*s);
}

BatterySnapshot nissanLeafSnapshot() { return snapshotOf(&VehicleRuntime::nissanLeaf, multibrand::BrandNissan); }
BatterySnapshot volkswagenMEBSnapshot() {
  return snapshotOf(&VehicleRuntime::volkswagenMEB, multibrand::BrandVolkswagen);
}
BatterySnapshot bmwI3Snapshot() { return snapshotOf(&VehicleRuntime::bmwI3, multibrand::BrandBMW); }
BatterySnapshot kiaEV6Snapshot() { return snapshotOf(&VehicleRuntime::kiaEV6, multibrand::BrandKiaHyundai); }
BatterySnapshot porscheTaycanSnapshot() {
  return snapshotOf(&VehicleRuntime::porscheTaycan, multibrand::BrandPorsche);
}

namespace {

// Gives the revision without building a snapshot; 0 when there is no decoder.
template <class Decoder>
uint64_t revisionOf(std::shared_ptr<Decoder> VehicleRuntime::*field) {
  std::shared_ptr<Decoder> decoder;
  {
    std::shared_lock lock(vehicleRuntime.runtimeMu);
    decoder = vehicleRuntime.*field;
  }
  return decoder ? decoder->Revision() : 0;
}

}  // namespace

// The cases must match currentUniversalSnapshot() below, default included, or the number would
// belong to another decoder than the snapshot.
uint64_t currentUniversalSnapshotRevision() {
  switch (currentVehicleProfileMode()) {
    case kProfileNissanLeaf: return revisionOf(&VehicleRuntime::nissanLeaf);
    case kProfileVolkswagenMEB: return revisionOf(&VehicleRuntime::volkswagenMEB);
    case kProfileBMWi3: return revisionOf(&VehicleRuntime::bmwI3);
    case kProfileKiaEV6: return revisionOf(&VehicleRuntime::kiaEV6);
    case kProfilePorscheTaycan: return revisionOf(&VehicleRuntime::porscheTaycan);
    default: return revisionOf(&VehicleRuntime::renaultZoe);
  }
}

BatterySnapshot currentUniversalSnapshot() {
  switch (currentVehicleProfileMode()) {
    case kProfileNissanLeaf: return nissanLeafSnapshot();
    case kProfileVolkswagenMEB: return volkswagenMEBSnapshot();
    case kProfileBMWi3: return bmwI3Snapshot();
    case kProfileKiaEV6: return kiaEV6Snapshot();
    case kProfilePorscheTaycan: return porscheTaycanSnapshot();
    // Automatic and Tesla modes would end here too, so the functions below sort out Tesla before
    // they ask for this snapshot.
    default: return renaultZoeSnapshot();
  }
}

// Goes by validity, not by value: a pack current of 0 with Valid set is data. Model, platform and
// VIN are not looked at, so a snapshot with texts alone does not count.
bool snapshotHasBatteryData(const BatterySnapshot& s) {
  for (const multibrand::NumberValue* v :
       {&s.SOC, &s.SOH, &s.PackVoltage, &s.PackCurrent, &s.PackPower, &s.NominalEnergy, &s.BeginningOfLife,
        &s.RemainingEnergy, &s.ChargeLimit, &s.DischargeLimit, &s.RegenLimit, &s.IsolationMOhm, &s.MinTemperature,
        &s.MaxTemperature}) {
    if (v->Valid) return true;
  }
  if (s.ContactorState.Valid || s.HVStatus.Valid || s.HVIL.Valid || s.BMSState.Valid) return true;
  return !s.CellVoltages.empty() || !s.Temperatures.empty() || !s.DTCs.empty() || !s.ManufacturerValues.empty();
}

// The snapshot's own model comes first; the fixed name fills in when that is blank. The default
// branch is Renault Zoe, so Tesla profiles must not be passed.
std::string brandDisplayName(int profile, const BatterySnapshot& s) {
  if (hasText(s.Model)) return s.Model;
  switch (profile) {
    case kProfileNissanLeaf: return "Nissan Leaf";
    case kProfileVolkswagenMEB: return "Volkswagen ID";
    case kProfileBMWi3: return "BMW i3";
    case kProfileKiaEV6: return "Kia EV6";
    case kProfilePorscheTaycan: return "Porsche Taycan";
    default: return "Renault Zoe";
  }
}

// An unknown VIN gives an empty string on the non-Tesla path, even when the value field holds text
// that is not marked valid.
std::string currentVehicleVIN() {
  if (isNonTeslaBatteryProfile()) {
    const BatterySnapshot s = currentUniversalSnapshot();
    return s.VIN.Valid ? std::string(trimSpace(s.VIN.Value)) : std::string();
  }
  // The string is built while framesMu is still held, so a writer under that lock cannot change
  // the VIN halfway.
  std::lock_guard lock(framesMu);
  return std::string(trimSpace(vehicleVitals.vin));
}

std::string currentVehicleDisplayName() {
  const int profile = currentVehicleProfileMode();
  if (isNonTeslaProfile(profile)) return brandDisplayName(profile, currentUniversalSnapshot());
  return currentTeslaModelLabel(currentTeslaPlatform());
}

// Without a decoder the non-Tesla text is a placeholder such as "LBC niedostępny", so a filled
// result does not prove that data has arrived.
std::string currentVehiclePlatformDisplay() {
  if (isNonTeslaBatteryProfile()) return std::string(trimSpace(currentUniversalSnapshot().Platform));
  return currentTeslaPlatform();
}

// The two sides measure differently: a non-Tesla car needs at least one battery value, because its
// platform text may be a placeholder, while for Tesla a known platform is enough.
bool currentVehicleDataAvailable() {
  if (isNonTeslaBatteryProfile()) return snapshotHasBatteryData(currentUniversalSnapshot());
  return !currentTeslaPlatform().empty();
}

bool currentVehicleReportDataAvailable() { return currentVehicleDataAvailable(); }

// Each profile reads just the arguments its line needs, so callers can leave the rest empty. With
// 96 cells and 5 identifiers the Kia line ends in "96 cel / 5 ID"; the Porsche line sets the cells
// against a fixed 198 and shows no identifiers. Dropped Renault frames appear once there is at
// least one.
std::string decoderCounterText(int profile, const BatterySnapshot& s, const RenaultCaptureCounts& renault,
                               uint64_t teslaFrames) {
  const std::size_t cells = s.CellVoltages.size();
  switch (profile) {
    case kProfilePorscheTaycan: return fmt::format("Porsche Taycan BMS: {} / 198 grup napięciowych", cells);
    case kProfileKiaEV6: return fmt::format("Kia EV6 BMS: {} cel / {} ID", cells, s.UniqueCANIDs);
    case kProfileBMWi3: return fmt::format("BMW i3 SME: {} cel / {} ID", cells, s.UniqueCANIDs);
    case kProfileVolkswagenMEB: return fmt::format("Volkswagen MEB BMS: {} cel / {} ID", cells, s.UniqueCANIDs);
    case kProfileNissanLeaf: return fmt::format("Nissan LBC: {} cel / {} ID", cells, s.UniqueCANIDs);
    case kProfileRenaultZoe: {
      std::string line = fmt::format("Renault: {} ramek / {} ID / TX odczyt: {}", renault.frames, renault.uniqueIDs,
                                     renault.txFrames);
      if (renault.droppedFrames > 0) line += fmt::format(" / pominięto {}", renault.droppedFrames);
      return line;
    }
    default: return fmt::format("Tesla BMS: {}", teslaFrames);
  }
}

std::string currentDecoderCounterText() {
  const int profile = currentVehicleProfileMode();
  switch (profile) {
    case kProfileRenaultZoe: return decoderCounterText(profile, {}, renaultCaptureCounts(), 0);
    case kProfileAuto:
    case kProfileTesla3Y:
    case kProfileTeslaSX: return decoderCounterText(profile, {}, {}, teslaBMSKnownFrameCount());
    default: {
      // The identifiers the battery page and the VITALS row count.
      BatterySnapshot s = currentUniversalSnapshot();
      s.UniqueCANIDs = static_cast<int32_t>(currentBrandTrafficCounts(profile, s).ids);
      return decoderCounterText(profile, s, {}, 0);
    }
  }
}

RenaultCaptureCounts renaultCaptureCounts() {
  RenaultCaptureCounts c;
  // Must come before the lock: renaultZoeSnapshot() locks runtimeMu itself, and a thread must not
  // lock a shared mutex it already holds. The identifier count can therefore be from a slightly
  // earlier moment than the three capture counts, which are read together under one lock.
  c.uniqueIDs = renaultZoeSnapshot().UniqueCANIDs;
  std::shared_lock lock(vehicleRuntime.runtimeMu);
  c.frames = static_cast<int64_t>(vehicleRuntime.renaultCapture.size());
  c.txFrames = static_cast<int64_t>(vehicleRuntime.renaultCapture.txCount());
  c.droppedFrames = vehicleRuntime.renaultCapture.droppedFrames();
  return c;
}

std::string renaultProfileError() {
  std::shared_lock lock(vehicleRuntime.runtimeMu);
  // Copied under the lock, so the caller's text stays unchanged when the error is replaced later.
  return vehicleRuntime.profileError;
}

// A profile error comes first and hides the identifier and count. One slot indexes both tables, so
// they need the same language order (Polish, English, German, Russian, Czech) and an entry for
// each slot languageSlot() can give.
std::string renaultProfileStatusText(int language, const std::string& profileError, const std::string& profileID,
                                     int enabledSignals) {
  static const char* const kErrorPrefix[] = {
      "Profil Renault: błąd — aktywny pozostaje ostatni poprawnie zwalidowany profil. ",
      "Renault profile error — the last successfully validated profile remains active. ",
      "Renault-Profilfehler — das zuletzt erfolgreich validierte Profil bleibt aktiv. ",
      "Ошибка профиля Renault — остаётся активным последний успешно проверенный профиль. ",
      "Chyba profilu Renault — zůstává aktivní poslední úspěšně ověřený profil. "};
  static const char* const kStatus[] = {
      "Profil Renault: {} • aktywne zweryfikowane definicje: {} • tylko RX",
      "Renault profile: {} • active verified definitions: {} • RX only",
      "Renault-Profil: {} • aktive verifizierte Definitionen: {} • nur RX",
      "Профиль Renault: {} • активных проверенных определений: {} • только RX",
      "Profil Renault: {} • aktivní ověřené definice: {} • pouze RX"};
  const int slot = languageSlot(language);
  if (hasText(profileError)) return kErrorPrefix[slot] + profileError;
  // The pattern is chosen at run time, so the compiler does not check it: each translation must
  // keep both {} in the order identifier, then count, and one {} too many would make fmt throw.
  return fmt::format(fmt::runtime(kStatus[slot]), profileID, enabledSignals);
}

std::string renaultProfileStatusText() {
  const std::string error = renaultProfileError();
  const std::optional<RenaultProfileSummary> summary = renaultProfileSummary();
  // Without a summary the line shows n/a and 0 definitions; an error text still takes precedence.
  return renaultProfileStatusText(uiLanguage.load(), error, summary ? summary->profileID : "n/a",
                                  summary ? summary->enabledSignals : 0);
}

// A verified profile gives one line with the number of groups read; otherwise groups is not used
// and the text is the longer explanation.
std::string renaultDiscoveryInfoText(int language, bool verified, int groups) {
  static const char* const kVerified[] = {
      "Renault Zoe • zweryfikowany profil • odczytane grupy: {} • LBC: Phase 1 0x21 / Phase 2 UDS 0x22",
      "Renault Zoe • verified profile • groups read: {} • LBC: Phase 1 0x21 / Phase 2 UDS 0x22",
      "Renault Zoe • verifiziertes Profil • gelesene Gruppen: {} • LBC: Phase 1 0x21 / Phase 2 UDS 0x22",
      "Renault Zoe • проверенный профиль • считано групп: {} • LBC: Phase 1 0x21 / Phase 2 UDS 0x22",
      "Renault Zoe • ověřený profil • načtené skupiny: {} • LBC: Phase 1 0x21 / Phase 2 UDS 0x22"};
  // Every language names both services: 0x21 for Phase 1 and 0x22 for Phase 2.
  static const char* const kExplanation[][4] = {
      {"Renault Zoe — bezpieczny odczyt OBD",
       "Program rejestruje odebrane ramki CAN. Automatyczny sterownik LBC używa wyłącznie zweryfikowanych odczytów "
       "0x21 dla Phase 1 oraz UDS ReadDataByIdentifier (0x22) dla Phase 2. Nie zmienia sesji, nie kasuje DTC, nie "
       "wykonuje SecurityAccess i nie steruje elementami auta.",
       "Brak zweryfikowanej mapy oznacza n/a — wartości nie są zgadywane.",
       "Po teście użyj: Sesje / raporty → Zapisz sesję."},
      {"Renault Zoe — safe OBD read mode",
       "The program records received CAN frames. The automatic LBC driver uses only verified read-only 0x21 requests "
       "for Phase 1 and UDS ReadDataByIdentifier (0x22) for Phase 2. It does not change sessions, clear DTCs, perform "
       "SecurityAccess or control vehicle actuators.",
       "Without a verified map, values remain n/a and are not guessed.",
       "After the test use: Sessions / reports → Save session."},
      {"Renault Zoe — sicherer OBD-Lesemodus",
       "Das Programm zeichnet empfangene CAN-Frames auf. Die automatische Identifikation sendet nur kurze "
       "Leseanfragen: Dienst 0x21 für Phase 1 und UDS ReadDataByIdentifier (0x22) für Phase 2. Es ändert keine Sitzung, löscht keine DTC, führt keinen "
       "SecurityAccess aus und steuert keine Aktuatoren.",
       "Ohne verifizierte Zuordnung bleiben Werte n/a und werden nicht geschätzt.",
       "Nach dem Test: Sitzungen / Berichte → Sitzung speichern."},
      {"Renault Zoe — безопасное чтение OBD",
       "Программа записывает принятые кадры CAN. Автоматическая идентификация отправляет только короткие запросы чтения: "
       "службу 0x21 для Phase 1 и UDS ReadDataByIdentifier (0x22) для Phase 2. Она не меняет сессию, не стирает DTC, не выполняет SecurityAccess и не управляет "
       "исполнительными механизмами.",
       "Без проверенной карты значения остаются n/a и не угадываются.",
       "После теста: Сессии / отчёты → Сохранить сеанс."},
      {"Renault Zoe — bezpečný režim čtení OBD",
       "Program zaznamenává přijaté CAN rámce. Automatická identifikace odesílá pouze krátké čtecí požadavky: službu "
       "0x21 pro Phase 1 a UDS ReadDataByIdentifier (0x22) pro Phase 2. Nemění relaci, nemaže DTC, neprovádí SecurityAccess ani neovládá akční členy.",
       "Bez ověřené mapy zůstávají hodnoty n/a a nejsou odhadovány.",
       "Po testu použijte: Relace / reporty → Uložit relaci."},
  };
  const int slot = languageSlot(language);
  if (verified) return fmt::format(fmt::runtime(kVerified[slot]), groups);
  const auto& e = kExplanation[slot];
  // Heading, blank line, then three paragraphs, with CR LF line ends. The first part is made a
  // std::string because two character pointers cannot be added.
  return std::string(e[0]) + "\r\n\r\n" + e[1] + "\r\n" + e[2] + "\r\n" + e[3];
}

std::string renaultDiscoveryInfoText(bool verified, int groups) {
  return renaultDiscoveryInfoText(uiLanguage.load(), verified, groups);
}

}  // namespace twk
