/*
 * Turns a contactor state code into its name by picking a row for the state and a column for the
 * language, with a fallback for each when it is out of range.
 */
#include "services/contactor_state_text.h"

#include <array>
#include <string_view>

#include "services/language.h"

namespace twk {
namespace {

// Polish, English, German, Russian, Czech.
using Names = std::array<std::string_view, 5>;
// The row's position is the state code, so 4 in language 1 gives CLOSED; a row inserted in the
// middle shifts the codes after it.
constexpr std::array<Names, 7> kStates{{
    {"BRAK DANYCH", "NO DATA", "KEINE DATEN", "НЕТ ДАННЫХ", "ŽÁDNÁ DATA"},
    {"OTWARTE", "OPEN", "OFFEN", "РАЗОМКНУТЫ", "OTEVŘENO"},
    {"OTWIERANIE", "OPENING", "ÖFFNEN", "РАЗМЫКАНИЕ", "OTEVÍRÁNÍ"},
    {"ZAMYKANIE", "CLOSING", "SCHLIESSEN", "ЗАМЫКАНИЕ", "ZAVÍRÁNÍ"},
    {"ZAMKNIĘTE", "CLOSED", "GESCHLOSSEN", "ЗАМКНУТЫ", "ZAVŘENO"},
    {"SKLEJONE", "WELDED", "VERSCHWEISST", "ЗАЛИПЛИ", "SVAŘENÉ"},
    {"ZABLOKOWANE", "BLOCKED", "BLOCKIERT", "ЗАБЛОКИРОВАНЫ", "BLOKOVANÉ"},
}};
constexpr Names kUnknown{"NIEZNANY", "UNKNOWN", "UNBEKANNT", "НЕИЗВЕСТНО", "NEZNÁMÝ"};

}  // namespace

std::string teslaBMSContactorStateText(int state, int language) {
  // The range check comes before the cast: -1 as an unsigned index would read far outside the
  // table.
  const Names& n = (state >= 0 && state < static_cast<int>(kStates.size())) ? kStates[static_cast<std::size_t>(state)] : kUnknown;
  return std::string(n[static_cast<std::size_t>(language >= 1 && language <= 4 ? language : 0)]);
}

std::string teslaBMSContactorStateText(int state) { return teslaBMSContactorStateText(state, languageIndex()); }

}  // namespace twk
