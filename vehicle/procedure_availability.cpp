/*
 * Turns a snapshot of the page state into texts and button flags, keeping no state between calls.
 * A snapshot with nonTesla set gets a fixed line in one of five languages and returns at once, so
 * connection, platform and readiness matter only on the other path. There the line is chosen by
 * platform, may get a connection suffix, and the flags come from the same fields.
 */
#include "vehicle/procedure_availability.h"

#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

// Polish, English, German, Russian, Czech.
const char* const* nonTeslaLines(int profile) {
  // Each array needs five texts in the order above, because the caller indexes the result with 0
  // to 4 and a shorter one would be read past its end. Being static, they outlive the call that
  // returns them.
  static const char* const kPorsche[] = {
      "Platforma: Porsche Taycan / J1 — aktywny jest odczyt BMS UDS tylko do odczytu; procedury sterujące są "
      "zablokowane",
      "Platform: Porsche Taycan / J1 — read-only BMS UDS is active; control procedures are locked",
      "Plattform: Porsche Taycan / J1 — BMS UDS nur Lesen ist aktiv; Steuerprozeduren sind gesperrt",
      "Платформа: Porsche Taycan / J1 — активен BMS UDS только для чтения; управляющие процедуры заблокированы",
      "Platforma: Porsche Taycan / J1 — aktivní BMS UDS pouze pro čtení; řídicí procedury jsou uzamčeny"};
  static const char* const kKia[] = {
      "Platforma: KIA / HYUNDAI E-GMP — aktywny jest odczyt BMS UDS tylko do odczytu; procedury sterujące są "
      "zablokowane",
      "Platform: KIA / HYUNDAI E-GMP — read-only BMS UDS is active; control procedures are locked",
      "Plattform: KIA / HYUNDAI E-GMP — BMS UDS nur Lesen ist aktiv; Steuerprozeduren sind gesperrt",
      "Платформа: KIA / HYUNDAI E-GMP — активно чтение BMS UDS; управляющие процедуры заблокированы",
      "Platforma: KIA / HYUNDAI E-GMP — aktivní je pouze čtení BMS UDS; řídicí procedury jsou uzamčeny"};
  static const char* const kBMW[] = {
      "Platforma: BMW i3 — aktywny jest odczyt SME/PT-CAN; procedury sterujące są zablokowane",
      "Platform: BMW i3 — SME/PT-CAN read is active; control procedures are locked",
      "Plattform: BMW i3 — SME/PT-CAN-Lesen ist aktiv; Steuerprozeduren sind gesperrt",
      "Платформа: BMW i3 — активно чтение SME/PT-CAN; управляющие процедуры заблокированы",
      "Platforma: BMW i3 — aktivní je čtení SME/PT-CAN; řídicí procedury jsou uzamčeny"};
  static const char* const kVW =
      "Platforma: Volkswagen ID / MEB — aktywny jest wyłącznie odczyt BMS; procedury sterujące są zablokowane";
  // One text fills all five slots, so this profile can be indexed like the others.
  static const char* const kVWAll[] = {kVW, kVW, kVW, kVW, kVW};
  static const char* const kLeaf[] = {
      "Platforma: Nissan Leaf — aktywny jest wyłącznie odczyt diagnostyczny LBC; procedury sterujące są zablokowane",
      "Platform: Nissan Leaf — only diagnostic LBC read is active; control procedures are locked",
      "Plattform: Nissan Leaf — nur diagnostisches LBC-Lesen ist aktiv; Steuerprozeduren sind gesperrt",
      "Платформа: Nissan Leaf — активно только диагностическое чтение LBC; управляющие процедуры заблокированы",
      "Platforma: Nissan Leaf — aktivní je pouze diagnostické čtení LBC; řídicí procedury jsou uzamčeny"};
  static const char* const kZoe[] = {
      "Platforma: Renault Zoe — procedury aktywne są zablokowane; dostępna jest tylko identyfikacja OBD do odczytu",
      "Platform: Renault Zoe — active procedures are locked; only read-only OBD identification is available",
      "Plattform: Renault Zoe — aktive Prozeduren sind gesperrt; nur OBD-Leseidentifikation ist verfügbar",
      "Платформа: Renault Zoe — активные процедуры заблокированы; доступна только идентификация OBD для чтения",
      "Platforma: Renault Zoe — aktivní procedury jsou uzamčeny; dostupná je pouze čtecí identifikace OBD"};
  switch (profile) {
    case kProfilePorscheTaycan: return kPorsche;
    case kProfileKiaEV6: return kKia;
    case kProfileBMWi3: return kBMW;
    case kProfileVolkswagenMEB: return kVWAll;
    case kProfileNissanLeaf: return kLeaf;
    // Any profile without a case of its own lands here, so a new one needs a case or it shows this
    // platform's text.
    default: return kZoe;
  }
}

}  // namespace

ProcedurePagePlan planProcedurePage(const ProcedurePageState& s) {
  ProcedurePagePlan p;
  if (s.nonTesla) {
    // Values outside 1 to 4, such as 5 or -1, fall back to slot 0, the Polish text.
    const int slot = s.language >= 1 && s.language <= 4 ? s.language : 0;
    p.platformLine = nonTeslaLines(s.profile)[slot];
    // Only finish can be available here, whatever ready holds, and status stays unset.
    p.enabled = {false, false, false, s.active};
    return p;
  }
  if (s.platform == "3Y") {
    p.platformLine = s.ready[1] ? "Platforma: Tesla 3/Y — zweryfikowany profil Air Purge gotowy"
                                : "Platforma: Tesla 3/Y — Air Purge wymaga zweryfikowanego przechwycenia "
                                  "Toolbox/DoIP; pasywny log CAN RX nie zawiera komendy";
  } else if (s.platform == "SX") {
    p.platformLine = s.ready[2] ? "Platforma: Tesla Legacy S/X — zweryfikowany profil Air Purge gotowy"
                                : "Platforma: Tesla Legacy S/X — brak zweryfikowanego profilu TX Air Purge";
  } else {
    p.platformLine = "Platforma: oczekiwanie na identyfikację";
  }
  // Appended to whichever line was chosen. With a procedure active it says that CAN is unavailable
  // during the procedure, so the missing connection is not shown as a plain loss.
  if (!s.connected) {
    p.platformLine += s.active ? " | aktywny CAN niedostępny podczas procedury" : " | brak aktywnego CAN";
  }
  // The one case that sets a status; otherwise the optional stays empty, which the caller can tell
  // from an empty text.
  if (s.connected && s.platform == "3Y" && !s.ready[1]) {
    p.status =
        "Air Purge 3/Y zablokowany: dostarczony zapis ma TX=0; potrzebny jest capture Toolbox/DoIP z dokładnym "
        "żądaniem procedury";
  }
  // Clearing codes accepts any identified platform, each purge just its own. With everything
  // ready, a connection and platform SX, an idle page gives {true, false, true, false}; once
  // active it gives {false, false, false, true}.
  p.enabled = {s.ready[0] && s.connected && !s.platform.empty() && !s.active,
               s.ready[1] && s.connected && s.platform == "3Y" && !s.active,
               s.ready[2] && s.connected && s.platform == "SX" && !s.active, s.active};
  return p;
}

}  // namespace twk
