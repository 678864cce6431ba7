#include "services/contactor_state_text.h"

#include <array>
#include <string_view>

#include "services/language.h"

namespace twk {
namespace {

// Polish, English, German, Russian, Czech.
using Names = std::array<std::string_view, 5>;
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

std::string teslaBMSContactorStateText(int state) {
  const Names& n = (state >= 0 && state < static_cast<int>(kStates.size())) ? kStates[static_cast<std::size_t>(state)] : kUnknown;
  return localizedStatus(n[0], n[1], n[2], n[3], n[4]);
}

}  // namespace twk
