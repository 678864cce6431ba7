/*
 * Reduces the reported cell entries to one voltage per group, derives group count, average,
 * minimum and maximum from them, and judges each tile against those figures, so the statistics
 * have to be complete before the first tile is written. The cards, captions, status lines and
 * status text follow from the same snapshot and the traffic counts. Fixed texts come from
 * five-entry tables (Polish, English, German, Russian, Czech) indexed by the language slot.
 * Nothing here is kept between calls, and missing readings turn into dashes rather than zeros.
 */
#include "vehicle/view/brand_battery_model.h"

#include <cmath>

#include "common/errorf.h"
#include "common/text.h"
#include "multibrand/temperature_range.h"
#include "services/language.h"
#include "vehicle/brand_traffic.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

using Texts = const char* const[5];

// A difference of two doubles can land a hair above its decimal limit. A billionth of a volt
// absorbs that and is far below the millivolt the page shows.
constexpr double kLimitSlack = 1e-9;


// The entry number counts what the snapshot lists, rejected and repeated entries included. The
// accepted count matters only to the Renault text, which needs to know whether there is a usable
// group.
std::string overlayText(const BrandBatteryInputs& in, int entries, int count) {
  switch (in.profile) {
    case kProfileNissanLeaf:
      return fmt::format("Nissan Leaf LBC • 0x79B → 0x7BB • odczyt 0x21 tylko do odczytu • cele: {}", entries);
    case kProfileVolkswagenMEB: return fmt::format("Volkswagen ID / MEB • BMS UDS tylko do odczytu • cele: {}", entries);
    case kProfileBMWi3: return fmt::format("BMW i3 • SME / PT-CAN • odczyt baterii • cele: {} / 96", entries);
    case kProfileKiaEV6:
      return fmt::format("Kia EV6 • E-GMP / BMS UDS • odczyt tylko do odczytu • zmapowane cele: {}", entries);
    case kProfilePorscheTaycan:
      return fmt::format("Porsche Taycan • J1 / BMS UDS • read-only • grupy napięciowe: {} / 198", entries);
    default: return renaultDiscoveryInfoText(in.language, count > 0, entries);
  }
}

// Renault takes the label the caller detected. The other makes prefer the platform named in the
// snapshot, where blanks alone count as no name, and fall back to a fixed one; Kia EV6 has no case
// of its own and uses the default.
std::string vehicleName(const BrandBatteryInputs& in) {
  if (!isNonTeslaProfile(in.profile) || in.profile == kProfileRenaultZoe) return in.zoePlatformLabel;
  const std::string platform(trimSpace(in.snapshot.Platform));
  if (!platform.empty()) return platform;
  switch (in.profile) {
    case kProfileNissanLeaf: return "Nissan Leaf";
    case kProfileVolkswagenMEB: return "Volkswagen ID / MEB";
    case kProfileBMWi3: return "BMW i3";
    case kProfilePorscheTaycan: return "Porsche Taycan / J1";
    default: return "Kia EV6";
  }
}

}  // namespace

std::string groupsCountText(int n, int language) {
  switch (languageSlot(language)) {
    case 1: return fmt::format("{} groups", n);
    case 2: return fmt::format("{} Gruppen", n);
    case 3: return fmt::format("{} групп", n);
    // Czech needs three forms: 1 skupina, 3 skupiny, 12 skupin.
    case 4:
      if (n == 1) return "1 skupina";
      if (n >= 2 && n <= 4) return fmt::format("{} skupiny", n);
      return fmt::format("{} skupin", n);
    default: return n == 1 ? "1 grupa" : fmt::format("{} grup", n);
  }
}

BrandBatteryPage buildBrandBatteryPage(const BrandBatteryInputs& in) {
  const multibrand::BatterySnapshot& s = in.snapshot;
  const int slot = languageSlot(in.language);
  BrandBatteryPage page;

  // Cell intake: 1.0 to 5.5 V, groups 1..198, a later entry of a group wins.
  std::array<double, kBrandBatteryTiles + 1> volts{};
  // Element 0 stays unused so that a group number indexes both arrays directly. The flag separates
  // a group without a reading from a stored voltage.
  std::array<bool, kBrandBatteryTiles + 1> accepted{};
  for (const auto& e : s.CellVoltages) {
    if (!e.Valid || e.Index < 1 || e.Index > kBrandBatteryTiles || e.Value < 1.0 || e.Value > 5.5) continue;
    volts[e.Index] = e.Value;
    accepted[e.Index] = true;
    // Accepting groups 1, 2 and 96 gives 96, not 3; the tiles in between show a dash.
    page.count = std::max(page.count, static_cast<int>(e.Index));
  }
  const int entries = static_cast<int>(s.CellVoltages.size());
  page.overlay = overlayText(in, entries, page.count);

  // Counting groups here instead of entries keeps gaps and repeated entries out of the average.
  // The starting values 99 and 0 lie outside the accepted 1.0 to 5.5 V, so the first accepted
  // group replaces both.
  int n = 0, minGroup = 0, maxGroup = 0;
  double sum = 0, minV = 99, maxV = 0;
  for (int g = 1; g <= page.count; ++g) {
    if (!accepted[g]) continue;
    ++n;
    sum += volts[g];
    // The strict comparisons leave a tie with the lowest group number.
    if (volts[g] < minV) minV = volts[g], minGroup = g;
    if (volts[g] > maxV) maxV = volts[g], maxGroup = g;
  }
  const double average = n > 0 ? sum / n : 0;

  // All 198 tiles are filled, also those beyond the count, so a shrinking pack leaves no old
  // voltage behind.
  for (int i = 0; i < kBrandBatteryTiles; ++i) {
    const int g = i + 1;
    BrandBatteryTile& t = page.tiles[static_cast<std::size_t>(i)];
    if (g <= page.count && accepted[g]) {
      const double v = volts[g];
      // With an average of 3.700 V, 3.715 is still ok (1), 3.716 is a warning (2) and 3.731 an
      // error (3).
      const double deviation = std::fabs(v - average);
      // The limits hold for the decimal voltages as reported: 3.720 - 3.700 is a spread of exactly 0.020.
      t.state = (v < 2.0 || v > 4.5 || deviation > 0.030 + kLimitSlack) ? 3 : deviation > 0.015 + kLimitSlack ? 2 : 1;
      // The lowest group gets its state from the spread instead and so never shows 1: 3.690
      // against a maximum of 3.705 gives 2, 3.680 against the same maximum gives 3.
      if (g == minGroup) t.state = maxV - minV > 0.020 + kLimitSlack ? 3 : 2;
      t.text = fmt::format("{}\r\n{:.3f}", g, v);
    } else {
      t.text = fmt::format("{}\r\n—", g);
    }
  }

  // Worked out first because the badge and the title are built from it.
  page.name = vehicleName(in);
  Texts readMode = {"odczyt OBD", "OBD read mode", "OBD-Lesemodus", "чтение OBD", "čtení OBD"};
  page.badge = page.name + " • " + (page.count > 0 ? groupsCountText(page.count, in.language) : readMode[slot]);
  Texts titlePrefix = {"Bateria HV — ", "HV Battery — ", "HV-Batterie — ", "HV-батарея — ", "HV baterie — "};
  page.title = titlePrefix[slot] + page.name;

  // The Valid flag decides, not the value, so a real 0.0 A is shown as a reading.
  page.cardValues[0] = s.SOC.Valid ? fmt::format("◉ {:.1f}%", s.SOC.Value) : "◯ —";
  page.dashSOC = s.SOC.Valid ? fmt::format("SOC: {:.1f}%", s.SOC.Value) : "SOC: —";
  page.cardValues[1] = s.PackVoltage.Valid ? fmt::format("{:.1f} V", s.PackVoltage.Value) : "— V";
  page.cardValues[2] = s.PackCurrent.Valid ? fmt::format("{:.1f} A", s.PackCurrent.Value) : "— A";
  page.cardValues[3] = s.PackPower.Valid ? fmt::format("{:.1f} kW", s.PackPower.Value) : "— kW";

  page.minCaption = in.trMin;
  page.maxCaption = in.trMax;
  page.deltaCaption = in.trDelta;
  // Without an accepted group the starting values are still in place and would show a difference
  // of -99 V.
  if (n < 1) {
    page.cardValues[4] = page.cardValues[5] = page.cardValues[6] = "— V";
    page.dashDelta = "DELTA: —";
  } else {
    // A minimum of 3.690 V and a maximum of 3.712 V give 0.022 V on the card and 22 mV on the
    // dashboard.
    page.minCaption = fmt::format("{}  #{}", in.trMin, minGroup);
    page.maxCaption = fmt::format("{}  #{}", in.trMax, maxGroup);
    page.cardValues[4] = fmt::format("{:.3f} V", minV);
    page.cardValues[5] = fmt::format("{:.3f} V", maxV);
    page.cardValues[6] = fmt::format("{:.3f} V", maxV - minV);
    page.dashDelta = fmt::format("DELTA: {:.0f} mV", 1000 * (maxV - minV));
  }
  // The pair the VITALS rows and the report show.
  const multibrand::TemperatureRange temps = multibrand::temperatureRange(s);
  // The card shows the midpoint of the pair, 21.0 for 18 and 24; if just one end is known, that
  // one stands alone.
  if (temps.min.Valid && temps.max.Valid) {
    page.cardValues[7] = fmt::format("{:.1f} °C", (temps.min.Value + temps.max.Value) / 2);
  } else if (temps.min.Valid || temps.max.Valid) {
    page.cardValues[7] = fmt::format("{:.1f} °C", temps.min.Valid ? temps.min.Value : temps.max.Value);
  } else {
    page.cardValues[7] = "— °C";
  }

  Texts connected = {"● Połączono", "● Connected", "● Verbunden", "● Подключено", "● Připojeno"};
  Texts disconnected = {"● Rozłączono", "● Disconnected", "● Getrennt", "● Отключено", "● Odpojeno"};
  page.statusLines[0] = in.connected ? BrandBatteryStatusLine{connected[slot], 1} : BrandBatteryStatusLine{disconnected[slot], 3};
  Texts verified = {"● Dane zweryfikowane", "● Verified data", "● Verifizierte Daten", "● Проверенные данные",
                    "● Ověřená data"};
  Texts noMap = {"○ Brak mapy danych", "○ No data map", "○ Keine Datenkarte", "○ Нет карты данных", "○ Chybí mapa dat"};
  page.statusLines[1] = in.dataAvailable ? BrandBatteryStatusLine{verified[slot], 1} : BrandBatteryStatusLine{noMap[slot], 0};

  const bool renault = !isNonTeslaProfile(in.profile) || in.profile == kProfileRenaultZoe;
  // The VITALS row counts by the same rule.
  const BrandTrafficCounts traffic = brandTrafficCounts(in.profile, s, in.renault, in.reader);
  const int64_t frames = traffic.frames, ids = traffic.ids, sent = traffic.sent, dropped = traffic.dropped;
  Texts noResponse = {"● OBD TX — brak odpowiedzi", "● OBD TX — no response", "● OBD TX — keine Antwort",
                      "● OBD TX — нет ответа", "● OBD TX — bez odpovědi"};
  Texts inactive = {"● CAN nieaktywny", "● CAN inactive", "● CAN inaktiv", "● CAN неактивен", "● CAN neaktivní"};
  // One received frame outranks anything sent. Requests without a reply are a warning, and no
  // traffic in either direction is the bad state.
  if (traffic.received > 0) {
    page.statusLines[2] = {"● CAN RX", 1};
  } else if (sent > 0) {
    page.statusLines[2] = {noResponse[slot], 2};
  } else {
    page.statusLines[2] = {inactive[slot], 3};
  }

  Texts status = {"Status: odczyt OBD • {} ramek • {} ID • TX read-only: {}",
                  "Status: OBD read mode • {} frames • {} IDs • read-only TX: {}",
                  "Status: OBD-Lesemodus • {} Frames • {} IDs • read-only TX: {}",
                  "Статус: чтение OBD • {} кадров • {} ID • TX read-only: {}",
                  "Stav: čtení OBD • {} rámců • {} ID • TX read-only: {}"};
  // The pattern is picked at run time, so the compiler can't check it: each translation must keep
  // its three placeholders in the order frames, IDs, requests.
  page.statusText = fmt::format(fmt::runtime(status[slot]), frames, ids, sent);
  if (dropped > 0) page.statusText += fmt::format(" • LIMIT +{}", dropped);
  if (renault && !in.renaultProfileError.empty()) page.statusText += " • PROFILE ERROR";

  page.reportEnabled = in.reportDataAvailable;
  return page;
}

}  // namespace twk
