/*
 * Checks the connection texts, the state chosen from three flags, and the lamp rules run on each
 * tick. All three are tested as plain function calls with every input passed in, so the tests
 * share no state and need no order. The larger tests run tables of cases with EXPECT checks, so
 * one failing row does not hide the rows after it.
 */
#include "link/connection_texts.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

using namespace std::chrono_literals;

// Each row pairs one state with one language index. Index 7 has no texts of its own and must give
// the Polish ones.
TEST(ConnectionTexts, EveryStateInEveryLanguage) {
  struct Case {
    ConnectionState state;
    int language;
    std::string text, dash;
  } cases[] = {
      {ConnectionState::A, 0,
       "URZĄDZENIE USB: WYKRYTE\r\nINTERFEJS OTWARTY PRZEZ PROGRAM: TAK\r\nPOŁĄCZENIE Z AUTEM: AKTYWNE\r\n\r\nOdbierane "
       "są ramki CAN.",
       "Stan: PROGRAM + AUTO POŁĄCZONE — aktywny odbiór CAN"},
      {ConnectionState::B, 1,
       "USB DEVICE: DETECTED\r\nINTERFACE OPENED BY PROGRAM: YES\r\nVEHICLE CONNECTION: WAITING FOR CAN FRAMES\r\n\r\n"
       "Status remains yellow until vehicle data is received.",
       "State: interface in USB — waiting for vehicle data"},
      {ConnectionState::C, 2,
       "USB-GERÄT: ERKANNT\r\nPROGRAMM- UND FAHRZEUGVERBINDUNG: INAKTIV\r\n\r\nTWK Sim | OK\r\n\r\nKlicken Sie auf "
       "„Automatisch verbinden“.",
       "Status: Interface an USB erkannt — Verbindung nicht gestartet"},
      {ConnectionState::D, 3, "USB-УСТРОЙСТВО: НЕТ\r\nСОЕДИНЕНИЕ ПРОГРАММЫ И АВТОМОБИЛЯ: НЕАКТИВНО",
       "Статус: USB-устройство отсутствует"},
      {ConnectionState::D, 4, "USB ZAŘÍZENÍ: ŽÁDNÉ\r\nPŘIPOJENÍ PROGRAMU A VOZIDLA: NEAKTIVNÍ",
       "Stav: žádné USB zařízení"},
      {ConnectionState::D, 7, "URZĄDZENIE USB: BRAK\r\nPOŁĄCZENIE Z PROGRAMEM I AUTEM: NIEAKTYWNE",
       "Stan: brak urządzenia USB"},
      {ConnectionState::A, 4,
       "USB ZAŘÍZENÍ: DETEKOVÁNO\r\nROZHRANÍ OTEVŘENO PROGRAMEM: ANO\r\nPŘIPOJENÍ K VOZIDLU: AKTIVNÍ\r\n\r\nCAN rámce "
       "jsou přijímány.",
       "Stav: PROGRAM + VOZIDLO PŘIPOJENO — CAN aktivní"},
  };
  for (const Case& c : cases) {
    // The device line is passed for every state, but only the row for state C expects to find it
    // in the text.
    const ConnectionTexts t = connectionStateTexts(c.state, c.language, "TWK Sim | OK");
    EXPECT_EQ(t.stateText, c.text) << c.language;
    EXPECT_EQ(t.dashLine, c.dash) << c.language;
  }
}

// The first flag separates A and B from C and D. The second then tells A from B and the third C
// from D, so A holds here without the third flag and C despite the second.
TEST(ConnectionTexts, StateFollowsConnectionFramesAndUSB) {
  EXPECT_EQ(connectionStateOf(true, true, false), ConnectionState::A);
  EXPECT_EQ(connectionStateOf(true, false, true), ConnectionState::B);
  EXPECT_EQ(connectionStateOf(false, true, true), ConnectionState::C);
  EXPECT_EQ(connectionStateOf(false, false, false), ConnectionState::D);
}

// An empty lamp means that nothing is to change. Without frames the text depends on the time:
// exactly 5 s changes nothing, 5001 ms brings the longer text and a dashboard line. A red lamp at
// 6 s goes straight to that longer text, and once it is shown, even 60 s does not repeat it.
TEST(LampRules, TheTickTurnsTheLampAsTheConnectionGoes) {
  const std::string waiting = "Interfejs jest w USB. Program oczekuje na dane z auta.";
  const std::string noFrames =
      "Interfejs jest w USB i został otwarty przez program. Brak ramek z auta — sprawdź zasilanie, CAN H/L i "
      "wybudzenie pojazdu.";
  struct Case {
    bool connected, frames;
    std::string colour, text;
    // With no duration at all, the waiting text must stay as it is.
    std::optional<std::chrono::steady_clock::duration> since;
    std::optional<std::pair<std::string, std::string>> lamp;
    bool dash;
  } cases[] = {
      {false, true, "red", "", 10s, std::nullopt, false},  // no connection: nothing
      {true, true, "yellow", "x", 1s, {{"green", "Program jest połączony z interfejsem i autem."}}, false},
      {true, true, "green", "x", 10s, std::nullopt, false},
      {true, false, "red", "x", 1s, {{"yellow", waiting}}, false},
      {true, false, "yellow", waiting, 5s, std::nullopt, false},  // not more than 5 s yet
      {true, false, "yellow", waiting, 5001ms, {{"yellow", noFrames}}, true},
      {true, false, "red", "x", 6s, {{"yellow", noFrames}}, true},
      {true, false, "yellow", noFrames, 60s, std::nullopt, false},  // once
      {true, false, "yellow", waiting, std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    const LampChange change = evaluateLampRules(c.connected, c.frames, c.colour, c.text, c.since);
    EXPECT_EQ(change.lamp, c.lamp) << c.colour << " " << c.text;
    // Checks only whether a dashboard line is present, not its wording.
    EXPECT_EQ(change.dashLine.has_value(), c.dash) << c.colour << " " << c.text;
  }
}

}  // namespace
}  // namespace twk
