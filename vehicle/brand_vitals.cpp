/*
 * Turns one battery snapshot into display rows with names and descriptions in five languages. The
 * entry points without a snapshot argument collect the active profile, its snapshot and its
 * traffic counters and hand them to the builder, which works on its arguments alone. The language
 * number becomes a column index once, and that index picks the translated texts. A reading that is
 * not valid keeps its row and shows n/a, so the fixed rows come in the same order for each brand;
 * the manufacturer values follow them, sorted by key.
 */
#include "vehicle/brand_views.h"

#include <algorithm>

#include "services/language.h"
#include "common/errorf.h"
#include "common/text.h"
#include "multibrand/temperature_range.h"
#include "vehicle/vehicle_profile.h"

namespace twk {
namespace {

using multibrand::BatterySnapshot;

using Texts = const char* const[5];  // Polish, English, German, Russian, Czech

// The text is the same in each language but still fills five columns, because the lookup indexes
// it like the translated ones.
Texts kD0 = {"Universal BatterySnapshot", "Universal BatterySnapshot", "Universal BatterySnapshot",
             "Universal BatterySnapshot", "Universal BatterySnapshot"};
Texts kD1 = {"VIN z aktywnego dekodera marki; brak potwierdzonego odczytu pozostaje n/a.",
             "VIN from the active brand decoder; an unconfirmed value remains n/a.",
             "VIN aus dem aktiven Markendecoder; unbestätigte Werte bleiben n/a.",
             "VIN из активного декодера марки; неподтверждённое значение остаётся n/a.",
             "VIN z aktivního dekodéru značky; nepotvrzená hodnota zůstává n/a."};
Texts kD2 = {"Wartość publikowana wyłącznie przez aktywną zweryfikowaną definicję profilu.",
             "Published only by an active verified profile definition.",
             "Nur durch eine aktive verifizierte Profildefinition veröffentlicht.",
             "Публикуется только активным проверенным определением профиля.",
             "Publikováno pouze aktivní ověřenou definicí profilu."};
Texts kD3 = {"SOH pochodzi z aktywnego dekodera producenta; nie jest przeliczany metodą Tesli.",
             "SOH comes from the active manufacturer decoder and is not recalculated using the Tesla method.",
             "SOH stammt aus dem aktiven Herstellerdecoder und wird nicht nach Tesla-Methode neu berechnet.",
             "SOH поступает из активного декодера производителя и не пересчитывается методом Tesla.",
             "SOH pochází z aktivního dekodéru výrobce a nepřepočítává se metodou Tesla."};
// First half of the Nissan Leaf's SOH description; kD4b is joined straight onto it. The German
// sentence is split before its participle, so its second half starts with a space where the others
// start with a semicolon. Change the two halves together.
Texts kD4a = {"SOH / Hx / Capacity Ah są prezentowane z Nissan LBC", "SOH / Hx / Capacity Ah are presented from Nissan LBC",
              "SOH / Hx / Capacity Ah werden aus dem Nissan LBC", "SOH / Hx / Capacity Ah отображаются из Nissan LBC",
              "SOH / Hx / Capacity Ah se zobrazují z Nissan LBC"};
Texts kD4b = {"; brak potwierdzonej wartości pozostaje n/a.", "; unavailable values remain n/a.",
              " dargestellt; nicht verfügbare Werte bleiben n/a.", "; недоступные значения остаются n/a.",
              "; nedostupné hodnoty zůstávají n/a."};
Texts kD5 = {"Kod producenta bez przypisywania semantyki Tesli.", "Manufacturer code without applying Tesla semantics.",
             "Herstellercode ohne Tesla-Semantik.", "Код производителя без семантики Tesla.",
             "Kód výrobce bez použití významu Tesla."};
Texts kD6 = {"Nie jest zakładana z góry; wynika tylko ze zweryfikowanych indeksów profilu.",
             "Not assumed in advance; derived only from verified profile indices.",
             "Nicht vorab angenommen; nur aus verifizierten Profilindizes abgeleitet.",
             "Не задаётся заранее; выводится только из проверенных индексов профиля.",
             "Není předpokládán předem; vychází pouze z ověřených indexů profilu."};
Texts kD7 = {"Statystyka aktywnego rejestratora OBD/CAN.", "Active OBD/CAN recorder statistics.",
             "Statistik des aktiven OBD/CAN-Loggers.", "Статистика активного регистратора OBD/CAN.",
             "Statistika aktivního záznamníku OBD/CAN."};
Texts kDM = {"Parametr producenta z aktywnego dekodera pojazdu.", "Manufacturer parameter from the active vehicle decoder.",
             "Herstellerparameter aus dem aktiven Fahrzeugdecoder.",
             "Параметр производителя из активного декодера автомобиля.",
             "Parametr výrobce z aktivního dekodéru vozidla."};

// The names stand in the column order of Texts: Polish, English, German, Russian, Czech. All five
// are needed: a shorter list would still compile and leave null pointers, which must not be turned
// into a std::string.
struct NumberRowSpec {
  multibrand::NumberValue BatterySnapshot::*field;
  const char* names[5];
};

// The order here is the order of the rows on the page. The two temperature entries mainly mark a
// place and a name: brandVitalItems recognises their field pointers and shows the values of
// temperatureRange instead of the snapshot fields.
const NumberRowSpec kEnergyRows[] = {
    {&BatterySnapshot::PackVoltage, {"Napięcie pakietu", "Pack voltage", "Packspannung", "Напряжение батареи", "Napětí packu"}},
    {&BatterySnapshot::PackCurrent, {"Prąd pakietu", "Pack current", "Packstrom", "Ток батареи", "Proud packu"}},
    {&BatterySnapshot::PackPower, {"Moc pakietu", "Pack power", "Packleistung", "Мощность батареи", "Výkon packu"}},
    {&BatterySnapshot::NominalEnergy,
     {"Energia nominalna", "Nominal energy", "Nominalenergie", "Номинальная энергия", "Nominální energie"}},
    {&BatterySnapshot::BeginningOfLife,
     {"Energia BOL", "Beginning-of-life energy", "BOL-Energie", "Энергия BOL", "Energie BOL"}},
    {&BatterySnapshot::RemainingEnergy,
     {"Energia pozostała", "Remaining energy", "Restenergie", "Оставшаяся энергия", "Zbývající energie"}},
    {&BatterySnapshot::MinTemperature,
     {"Temperatura minimalna", "Minimum temperature", "Minimale Temperatur", "Минимальная температура", "Minimální teplota"}},
    {&BatterySnapshot::MaxTemperature,
     {"Temperatura maksymalna", "Maximum temperature", "Maximale Temperatur", "Максимальная температура", "Maximální teplota"}},
    {&BatterySnapshot::IsolationMOhm, {"Izolacja", "Isolation", "Isolation", "Изоляция", "Izolace"}},
    {&BatterySnapshot::ChargeLimit, {"Limit ładowania", "Charge limit", "Ladelimit", "Лимит зарядки", "Limit nabíjení"}},
    {&BatterySnapshot::DischargeLimit,
     {"Limit rozładowania", "Discharge limit", "Entladelimit", "Лимит разрядки", "Limit vybíjení"}},
    {&BatterySnapshot::RegenLimit,
     {"Limit rekuperacji", "Regeneration limit", "Rekuperationslimit", "Лимит рекуперации", "Limit rekuperace"}},
};

// Makes single rows. The typed methods format a value and then go through base, which applies the
// fallbacks for blank text and missing time, so these rules hold for each row alike.
class RowBuilder {
 public:
  RowBuilder(int slot, TimePoint buildTime) : slot_(slot), build_(buildTime) {}

  // A value that is empty or only white space becomes n/a, which also covers a text reading that
  // is valid but blank. A zero time becomes the build time, so no row carries an unset timestamp.
  VitalItem base(std::string name, std::string value, std::string description, TimePoint t) const {
    if (trimSpace(value).empty()) value = "n/a";
    return VitalItem{std::move(name), std::move(value), std::move(description), isZeroTime(t) ? build_ : t};
  }
  // Three decimals are always shown, and the unit follows after a space if it is not blank:
  // 3.71264 with unit V gives "3.713 V", 87.5 without a unit gives "87.500". An invalid value
  // gives n/a with the build time, and its source is not mentioned.
  VitalItem number(std::string name, const multibrand::NumberValue& v, std::string description) const {
    if (!v.Valid) return base(std::move(name), "n/a", std::move(description), build_);
    std::string text = fmt::format("{:.3f}", v.Value);
    if (const auto unit = trimSpace(v.Unit); !unit.empty()) text += " " + std::string(unit);
    return base(std::move(name), std::move(text), withSource(std::move(description), v.Source), v.UpdatedAt);
  }
  VitalItem text(std::string name, const multibrand::TextValue& v, std::string description) const {
    if (!v.Valid) return base(std::move(name), "n/a", std::move(description), build_);
    return base(std::move(name), v.Value, withSource(std::move(description), v.Source), v.UpdatedAt);
  }
  // Validity decides, not the number: a valid code 0 is shown as "0", and only an invalid one as
  // n/a.
  VitalItem integer(std::string name, const multibrand::IntegerValue& v, std::string description) const {
    if (!v.Valid) return base(std::move(name), "n/a", std::move(description), build_);
    return base(std::move(name), std::to_string(v.Value), withSource(std::move(description), v.Source), v.UpdatedAt);
  }
  const char* pick(Texts& t) const { return t[slot_]; }

 private:
  // Appends the origin of a reading to its description, as in "description | source". A blank
  // source leaves the description without the separator.
  static std::string withSource(std::string description, const std::string& source) {
    if (trimSpace(source).empty()) return description;
    return description + " | " + source;
  }
  int slot_;
  TimePoint build_;
};

}  // namespace

// Passes an empty capture and no reader, so for a non-Tesla profile other than Renault the frame
// row comes from the snapshot itself: 1200 observed frames with 35 identifiers give "1200 / 35".
std::vector<VitalItem> brandVitalItems(const BatterySnapshot& s, int profile, int language, TimePoint buildTime) {
  return brandVitalItems(s, profile, language, buildTime, brandTrafficCounts(profile, s, {}, std::nullopt));
}

std::vector<VitalItem> brandVitalItems(const BatterySnapshot& s, int profile, int language, TimePoint buildTime,
                                       const BrandTrafficCounts& traffic) {
  // Languages 1 to 4 are their own column; anything else, negative numbers included, falls back to
  // 0, Polish. This keeps the unchecked array lookups below within their five entries.
  const int slot = language >= 1 && language <= 4 ? language : 0;
  const RowBuilder b(slot, buildTime);
  auto L = [&](Texts& t) { return std::string(t[slot]); };
  std::vector<VitalItem> rows;
  // 23 is the number of fixed rows: 5 up to SOH, 12 from kEnergyRows and 6 from the contactor code
  // to the frame counters. It only saves reallocations; a wrong number would not change the
  // result.
  rows.reserve(23 + s.ManufacturerValues.size());

  rows.push_back(b.text("VIN", s.VIN, L(kD1)));
  Texts makeModel = {"Marka / model", "Make / model", "Marke / Modell", "Марка / модель", "Značka / model"};
  rows.push_back(b.base(L(makeModel), std::string(trimSpace(s.Brand)) + " / " + s.Model, L(kD0), buildTime));
  Texts platform = {"Platforma", "Platform", "Plattform", "Платформа", "Platforma"};
  // The description is the snapshot's own Methodology text, so this one does not follow the
  // language.
  rows.push_back(b.base(L(platform), s.Platform, s.Methodology, buildTime));
  rows.push_back(b.number("SOC", s.SOC, L(kD2)));
  rows.push_back(b.number("SOH", s.SOH, profile == kProfileNissanLeaf ? L(kD4a) + L(kD4b) : L(kD3)));
  // The temperature rows show the pair that the battery page and the report show.
  const multibrand::TemperatureRange temps = multibrand::temperatureRange(s);
  for (const NumberRowSpec& r : kEnergyRows) {
    // Both temperatures come from one temperatureRange call, so they belong together as a pair.
    // All other rows read their field straight from the snapshot.
    const multibrand::NumberValue& v = r.field == &BatterySnapshot::MinTemperature   ? temps.min
                                       : r.field == &BatterySnapshot::MaxTemperature ? temps.max
                                                                                     : s.*r.field;
    rows.push_back(b.number(r.names[slot], v, L(kD0)));
  }
  Texts contactor = {"Stan styczników — kod", "Contactor state — code", "Schützstatus — Code",
                     "Состояние контакторов — код", "Stav stykačů — kód"};
  rows.push_back(b.integer(L(contactor), s.ContactorState, L(kD5)));
  Texts hv = {"Stan HV", "HV status", "HV-Status", "Состояние HV", "Stav HV"};
  rows.push_back(b.text(L(hv), s.HVStatus, L(kD0)));
  rows.push_back(b.text("HVIL", s.HVIL, L(kD0)));
  Texts bms = {"Stan BMS", "BMS state", "BMS-Status", "Состояние BMS", "Stav BMS"};
  rows.push_back(b.text(L(bms), s.BMSState, L(kD0)));
  Texts groups = {"Liczba grup napięciowych", "Voltage-group count", "Anzahl Spannungsgruppen",
                  "Количество групп напряжения", "Počet napěťových skupin"};
  // Counts the list entries without looking at their validity. An empty list shows 0, not n/a.
  rows.push_back(b.base(L(groups), std::to_string(s.CellVoltages.size()), L(kD6), buildTime));
  Texts frames = {"Ramki / unikalne ID", "Frames / unique IDs", "Frames / eindeutige IDs", "Кадры / уникальные ID",
                  "Rámce / unikátní ID"};
  // The counters of the battery page's status line.
  rows.push_back(b.base(L(frames), fmt::format("{} / {}", traffic.frames, traffic.ids), L(kD7), buildTime));

  // Sorting fixes the order of these rows whatever order the container iterates in. It compares
  // bytes, so upper-case keys come before lower-case ones.
  std::vector<std::string> keys;
  for (const auto& [key, v] : s.ManufacturerValues) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  // Invalid manufacturer values are kept and shown as n/a, whereas writeBrandDecodedValues leaves
  // them out. The at() lookup cannot fail, as the keys come from this same snapshot.
  for (const std::string& key : keys) rows.push_back(b.number(key, s.ManufacturerValues.at(key), L(kDM)));
  return rows;
}

// One snapshot copy feeds both the rows and the counters, so a decoder update in between cannot
// make them disagree about what was observed.
std::vector<VitalItem> currentUniversalVitalItems(int language) {
  const TimePoint buildTime = now();
  const int profile = currentVehicleProfileMode();
  const BatterySnapshot s = currentUniversalSnapshot();
  return brandVitalItems(s, profile, language, buildTime, currentBrandTrafficCounts(profile, s));
}

std::vector<VitalItem> currentUniversalVitalItems() { return currentUniversalVitalItems(uiLanguage.load()); }

}  // namespace twk
