/*
 * Builds the fixed list of names and units for the battery section and stores single values by
 * name. TeslaBMSPublisher uses a TeslaBMSValue number directly as an index into this list and its
 * slots, so both must keep the same order.
 */
#include "tesla/bms_values.h"

#include <fmt/format.h>

#include "tesla/tesla_state.h"

namespace twk {
namespace {

// A new value goes at the same place here and in the enum, before the groups. A shifted entry
// would publish under its neighbour's name and unit.
std::vector<DecodedKeyList::Key> makeKeys() {
  std::vector<DecodedKeyList::Key> k = {
      {"Napięcie pakietu", "V"},
      {"Prąd pakietu", "A"},
      {"Temperatura ujemnego zacisku HV", "°C"},
      {"Contactor State FC", "state"},
      {"HVIL Status", "state"},
      {"BMS Main State", "state"},
      {"BMS HV State", "state"},
      {"Not Enough Pwr For Drive", "bool"},
      {"Not Enough Pwr For Support", "bool"},
      {"Stan styczników", ""},
      {"Rezystancja izolacji", "MΩ"},
      {"Dostępna moc ładowania", "kW"},
      {"DCDC 12V Support Status", "state"},
      {"DCDC Faulted", "bool"},
      {"DCDC LV Output Current", "A"},
      {"HVIL In Voltage", "V"},
      {"Maks. moc rekuperacji", "kW"},
      {"Maks. moc rozładowania", "kW"},
      {"SOC UI", "%"},
      {"SOC średni", "%"},
      {"SOC minimalny", "%"},
      {"SOC maksymalny", "%"},
      {"DCDC LV Bus Voltage", "V"},
      {"Maks. prąd ładowania", "A"},
      {"Maks. prąd rozładowania", "A"},
      {"Temperatura minimalna pakietu", "C"},
      {"Temperatura maksymalna pakietu", "C"},
      {"Minimalne napięcie grupy", "V"},
      {"Maksymalne napięcie grupy", "V"},
      {"Numer grupy minimalnej", ""},
      {"Numer grupy maksymalnej", ""},
      {"Temperatura minimalna grupy", "C"},
      {"Temperatura maksymalna grupy", "C"},
      {"BMS reservedConfig 0", ""},
      {"Masa pakietu", "kg"},
      {"BMS beginningOfLifePackEnergy", "kWh"},
      {"Energia rozładowana łącznie", "kWh"},
      {"Energia naładowana łącznie", "kWh"},
      {"BMS HWID Legacy S/X", ""},
      {"PACK_CONFIG Legacy S/X", ""},
      {"PACK_CONFIG parallel Legacy S/X", "P"},
      {"Energia nominalna pełnego pakietu", "kWh"},
      {"Energia nominalna pozostała", "kWh"},
      {"Energia idealna pozostała", "kWh"},
      {"Energia oczekiwana pozostała", "kWh"},
      {"Bufor energii", "kWh"},
      {"Energia do pełnego naładowania", "kWh"},
      {"Liczba grup napięciowych", ""},
  };
  // The 48 entries above take indexes 0 to 47, so FirstGroup is 48: group index 0 becomes "Grupa
  // G001", and index 9 lands at 57 as "Grupa G010".
  for (int i = 1; i <= kTeslaGroupSlots; ++i) k.push_back({fmt::format("Grupa G{:03d}", i), "V"});
  return k;
}

}  // namespace

const DecodedKeyList& teslaBMSValueKeys() {
  // Built once at the first call and kept until the program ends, so publishers can hold a
  // reference to it.
  static const DecodedKeyList list(std::string(kTeslaBMSSection), makeKeys());
  return list;
}

// Looks the name up at each call, unlike the publisher, which goes by slot.
void setBuiltInDecodedLocked(DecodedValues& values, std::string_view name, double value, std::string_view unit,
                             TimePoint time) {
  values.set(values.intern(kTeslaBMSSection, name), value, unit, time);
}

}  // namespace twk
