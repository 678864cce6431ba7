/*
 * Works out the whole battery page as one value from the copied inputs, keeping no state between
 * calls. It first chooses the source, live copy or simulator, then settles the tile count and
 * takes the statistics over the shown groups in one pass. Tiles, captions, cards and the status
 * sentence all draw on those statistics, so they have to be computed before any text. A change of
 * tile count is only reported in the result, and applying it is left to the caller.
 */
#include "tesla/battery_page_model.h"

#include <chrono>
#include <cmath>

#include "services/language.h"
#include "common/errorf.h"

namespace twk {
namespace {

// The texts are passed as Polish, English, German, Russian, Czech. Polish is the fallback for
// index 0 and any index outside 1 to 4.
std::string pick(int language, const char* pl, const char* en, const char* de, const char* ru, const char* cs) {
  switch (language) {
    case 1: return en;
    case 2: return de;
    case 3: return ru;
    case 4: return cs;
    default: return pl;
  }
}

// Zero or less means no reading and is tested first, so an empty group is not reported as an
// error. With an average of 4.000 V, 4.012 V gives 1, 4.020 V gives 2 and 4.035 V gives 3. Outside
// 2.0 to 4.5 V the result is 3 even when the group matches the average.
int tileState(double v, double average) {
  if (v <= 0) return 0;
  const double off = std::fabs(v - average);
  if (v < 2.0 || v > 4.5 || off > 0.030) return 3;
  if (off > 0.015) return 2;
  return 1;
}

}  // namespace

std::array<double, 96> simulatedGroupVoltages(TimePoint t) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  // The position within the current second, 0 up to 1. Adding one second and taking the remainder
  // again keeps it non-negative for times before the epoch, where % gives a negative result.
  const double fraction = static_cast<double>(((ns % 1'000'000'000) + 1'000'000'000) % 1'000'000'000) / 1e9;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
  // The weak group moves on every five seconds and starts over each minute: second 37 gives index
  // 7, and the highest index reached is 11.
  const int weak = static_cast<int>(((secs % 60) + 60) % 60 / 5) % 96;
  std::array<double, 96> v{};
  for (int i = 0; i < 96; ++i) {
    // The wave makes about one turn per second, shifted by 0.41 rad from group to group. Values
    // stay within 4.027 to 4.043 V, and the weak group sits 12 mV lower.
    v[static_cast<std::size_t>(i)] = 4.035 + 0.008 * std::sin(6.28 * fraction + 0.41 * i) - (i == weak ? 0.012 : 0);
  }
  return v;
}

TeslaBatteryPage buildTeslaBatteryPage(const TeslaBatteryInputs& in) {
  TeslaBatteryPage p;
  const int lang = in.language;
  // Without a live connection, or with the simulator on, an empty copy is used, so values left
  // over from an earlier connection do not reach the page.
  TeslaBatteryCopy b = in.connected && !in.simulator ? in.bms : TeslaBatteryCopy{};
  // This platform is always shown with 96 groups, whatever count was copied.
  if (b.platform == "SX") b.groupCount = 96;

  // The badge and the tile count follow the pack.
  int cellCount = in.cellCount;
  auto badgeWith = [](const std::string& label, int groups) { return label + " • " + localizedGroupsCount(groups); };
  // The new count is reported only when it differs, so the next redraw with the updated count does
  // not ask for another layout. With 96 tiles and 108 groups found, newCellCount becomes 108. A
  // count above 198 changes the badge but not the tiles.
  if (b.groupCount >= 1 && b.groupCount <= kBatteryTiles && b.groupCount != cellCount) {
    cellCount = b.groupCount;
    p.newCellCount = cellCount;
    p.badge = badgeWith(in.modelLabel, b.groupCount);
  } else if (b.groupCount >= 1) {
    p.badge = badgeWith(in.modelLabel, b.groupCount);
  } else {
    p.badge = in.modelLabel;
  }
  p.tileCount = cellCount >= 1 && cellCount <= kBatteryTiles ? cellCount : 96;

  std::array<double, kBatteryTiles> volts = b.voltages;
  if (in.simulator) {
    if (cellCount != 96) {
      p.newCellCount = 96;
      p.badge = badgeWith(in.emptyModelLabel, 96);
    }
    p.tileCount = 96;
    volts = {};
    const auto sim = simulatedGroupVoltages(in.now);
    for (int i = 0; i < 96; ++i) volts[static_cast<std::size_t>(i)] = sim[static_cast<std::size_t>(i)];
    // Filling the empty copy lets the card code below serve the simulator and live data alike.
    b.haveSOC = true;
    b.socUI = 82.0;
    b.haveTemps = true;
    b.minTemperature = 24.2;
    b.maxTemperature = 28.6;
  }

  // Statistics over the shown groups; the first lowest and highest win.
  int valid = 0, lowIndex = -1, highIndex = -1;
  double sum = 0;
  for (int i = 0; i < p.tileCount; ++i) {
    const double v = volts[static_cast<std::size_t>(i)];
    // Groups without a reading must not pull down the average or win as the lowest.
    if (v <= 0) continue;
    ++valid;
    sum += v;
    if (lowIndex < 0 || v < volts[static_cast<std::size_t>(lowIndex)]) lowIndex = i;
    if (highIndex < 0 || v > volts[static_cast<std::size_t>(highIndex)]) highIndex = i;
  }
  p.validGroups = valid;
  const double average = valid > 0 ? sum / valid : 0;
  const double low = lowIndex >= 0 ? volts[static_cast<std::size_t>(lowIndex)] : 0;
  const double high = highIndex >= 0 ? volts[static_cast<std::size_t>(highIndex)] : 0;

  for (int i = 0; i < p.tileCount; ++i) {
    const double v = volts[static_cast<std::size_t>(i)];
    BatteryTile& t = p.tiles[static_cast<std::size_t>(i)];
    t.text = v > 0 ? fmt::format("{}\r\n{:.3f}", i + 1, v) : fmt::format("{}\r\n—", i + 1);
    t.state = tileState(v, average);
    // The lowest group is highlighted whatever tileState returned: a spread of 12 mV gives 2, a
    // spread of 25 mV gives 3.
    if (i == lowIndex) t.state = high - low > 0.020 ? 3 : 2;
  }

  // Pack voltage: the BMS value when valid, else the sum of a complete grid.
  const bool allValid = valid == p.tileCount;
  double packVolts = 0;
  std::optional<double> current;
  if (in.simulator && allValid) {
    packVolts = sum;
    current = -12.4;
  } else if (b.havePackVA && b.packVoltage > 0) {
    packVolts = b.packVoltage;
    current = b.packCurrent;
  } else if (allValid) {
    packVolts = sum;
  }
  // The live current does not depend on a positive pack voltage, so it can appear beside a voltage
  // summed from the groups.
  if (!in.simulator && b.havePackVA) current = b.packCurrent;

  p.cardValues[0] = b.haveSOC ? fmt::format("◉ {:.1f}%", b.socUI) : "◯ —";
  p.dashSOC = b.haveSOC ? fmt::format("SOC: {:.1f}%", b.socUI) : "SOC: —";
  p.cardValues[1] = packVolts > 0 ? fmt::format("{:.1f} V", packVolts) : "— V";
  p.cardValues[2] = current ? fmt::format("{:.1f} A", *current) : "— A";
  // The sign of the current carries over: the simulator's roughly 387.3 V at -12.4 A shows as -4.8
  // kW.
  p.cardValues[3] = current ? fmt::format("{:.1f} kW", packVolts * *current / 1000) : "— kW";
  p.deltaCaption = in.trDelta;
  std::optional<std::array<double, 2>> range;
  // Measured groups take precedence over the range reported by the BMS. Only they can name a
  // group, so the captions carry a number, counted from 1, in this case alone.
  if (valid > 0) {
    p.minCaption = fmt::format("{}  #{}", in.trMin, lowIndex + 1);
    p.maxCaption = fmt::format("{}  #{}", in.trMax, highIndex + 1);
    range = std::array<double, 2>{low, high};
  } else {
    p.minCaption = in.trMin;
    p.maxCaption = in.trMax;
    if (b.haveBrickRange) range = std::array<double, 2>{b.minBrick, b.maxBrick};
  }
  if (range) {
    p.cardValues[4] = fmt::format("{:.3f} V", (*range)[0]);
    p.cardValues[5] = fmt::format("{:.3f} V", (*range)[1]);
    p.cardValues[6] = fmt::format("{:.3f} V", (*range)[1] - (*range)[0]);
    p.dashDelta = fmt::format("DELTA: {:.0f} mV", ((*range)[1] - (*range)[0]) * 1000);
  } else {
    p.cardValues[4] = p.cardValues[5] = p.cardValues[6] = "— V";
    p.dashDelta = "DELTA: —";
  }
  // The midpoint of the two extremes, not a mean over sensors: 24.2 and 28.6 give 26.4 °C.
  p.cardValues[7] = b.haveTemps ? fmt::format("{:.1f} °C", (b.minTemperature + b.maxTemperature) / 2) : "— °C";

  // A frame exactly five seconds old no longer counts as fresh.
  const bool fresh = b.frameCount > 0 && !isZeroTime(b.lastKnownFrame) && in.now - b.lastKnownFrame < std::chrono::seconds(5);
  const bool linked = in.connected || in.simulator;
  const bool data = valid > 0 || in.simulator;
  p.lines[0] = linked ? BatteryStatusLine{1, pick(lang, "● Połączono", "● Connected", "● Verbunden", "● Подключено", "● Připojeno")}
                      : BatteryStatusLine{3, pick(lang, "● Rozłączono", "● Disconnected", "● Getrennt", "● Отключено", "● Odpojeno")};
  p.footers[0] = linked ? "● Połączenie aktywne" : "○ Brak połączenia";
  p.lines[1] = data ? BatteryStatusLine{1, pick(lang, "● Dane aktywne", "● Data active", "● Daten aktiv", "● Данные активны", "● Data aktivní")}
                    : BatteryStatusLine{0, pick(lang, "○ Brak danych", "○ No data", "○ Keine Daten", "○ Нет данных", "○ Žádná data")};
  p.footers[2] = data ? "● BMS gotowy" : "○ Oczekiwanie na BMS";
  p.lines[2] = linked ? BatteryStatusLine{1, "● CAN OK"}
                      : BatteryStatusLine{3, pick(lang, "● CAN nieaktywny", "● CAN inactive", "● CAN inaktiv", "● CAN неактивен", "● CAN neaktivní")};
  p.footers[1] = linked ? "● Odczyt ramek OK" : "○ Brak ramek CAN";

  // The order decides the text. The simulator comes first because it may run without a connection,
  // and an active request is reported before the question of whether the BMS has been seen at all.
  if (in.simulator) {
    p.statusText = pick(lang, "Status: Symulator aktywny", "Status: Simulator active", "Status: Simulator aktiv",
                        "Статус: симулятор активен", "Stav: Simulátor aktivní");
  } else if (!in.connected) {
    p.statusText = pick(lang, "Status: Oczekiwanie na połączenie", "Status: Waiting for connection",
                        "Status: Warte auf Verbindung", "Статус: ожидание подключения", "Stav: Čekání na připojení");
  } else if (valid == 0 && in.requestActive) {
    p.statusText = pick(lang, "Status: Oczekiwanie na napięcia", "Status: Waiting for voltages",
                        "Status: Warte auf Spannungen", "Статус: ожидание напряжений", "Stav: Čekání na napětí");
  } else if (valid == 0 && fresh && in.rx333 > 0) {
    p.statusText = pick(lang, "Status: BMS wykryty", "Status: BMS detected", "Status: BMS erkannt",
                        "Статус: BMS обнаружен", "Stav: BMS detekován");
  } else if (valid == 0) {
    p.statusText = pick(lang, "Status: Brak danych BMS", "Status: No BMS data", "Status: Keine BMS-Daten",
                        "Статус: нет данных BMS", "Stav: Žádná data BMS");
  } else {
    // The format string is chosen at run time, so the compiler cannot check it. Each translation
    // must keep exactly one placeholder for the group count.
    p.statusText = fmt::format(fmt::runtime(pick(lang, "Status: BMS gotowy • wykryto {} grup",
                                                 "Status: BMS ready • {} groups detected",
                                                 "Status: BMS bereit • {} Gruppen erkannt",
                                                 "Статус: BMS готов • обнаружено групп: {}",
                                                 "Stav: BMS připraven • detekováno {} skupin")),
                               valid);
  }
  return p;
}

}  // namespace twk
