/*
 * Chooses the connection texts for a state and language, and decides when the lamp and dashboard
 * line have to change. connectionStateOf reduces three flags to a state, and connectionStateTexts
 * looks that state up in constant tables whose rows follow the language numbers. The lamp rules
 * work apart from those tables: they compare the colour and text now shown with what the flags
 * call for, and return only the differences. Nothing is remembered here between calls, so the
 * caller has to pass in what the lamp really shows.
 */
#include "link/connection_texts.h"

namespace twk {
namespace {

// Indexed by state (A, then B), language and text. The languages stand in the order Polish,
// English, German, Russian, Czech, so the language number is the row; the last index is 0 for the
// page text and 1 for the dashboard line.
constexpr const char* kTexts[2][5][2] = {
    // A
    {{"URZĄDZENIE USB: WYKRYTE\r\nINTERFEJS OTWARTY PRZEZ PROGRAM: TAK\r\nPOŁĄCZENIE Z AUTEM: AKTYWNE\r\n\r\n"
      "Odbierane są ramki CAN.",
      "Stan: PROGRAM + AUTO POŁĄCZONE — aktywny odbiór CAN"},
     {"USB DEVICE: DETECTED\r\nINTERFACE OPENED BY PROGRAM: YES\r\nVEHICLE CONNECTION: ACTIVE\r\n\r\n"
      "CAN frames are being received.",
      "State: PROGRAM + VEHICLE CONNECTED — CAN active"},
     {"USB-GERÄT: ERKANNT\r\nINTERFACE VOM PROGRAMM GEÖFFNET: JA\r\nFAHRZEUGVERBINDUNG: AKTIV\r\n\r\n"
      "CAN-Frames werden empfangen.",
      "Status: PROGRAMM + FAHRZEUG VERBUNDEN — CAN aktiv"},
     {"USB-УСТРОЙСТВО: ОБНАРУЖЕНО\r\nИНТЕРФЕЙС ОТКРЫТ ПРОГРАММОЙ: ДА\r\nСОЕДИНЕНИЕ С АВТОМОБИЛЕМ: АКТИВНО\r\n\r\n"
      "CAN-кадры принимаются.",
      "Статус: ПРОГРАММА + АВТОМОБИЛЬ ПОДКЛЮЧЕНЫ — CAN активен"},
     {"USB ZAŘÍZENÍ: DETEKOVÁNO\r\nROZHRANÍ OTEVŘENO PROGRAMEM: ANO\r\nPŘIPOJENÍ K VOZIDLU: AKTIVNÍ\r\n\r\n"
      "CAN rámce jsou přijímány.",
      "Stav: PROGRAM + VOZIDLO PŘIPOJENO — CAN aktivní"}},
    // B
    {{"URZĄDZENIE USB: WYKRYTE\r\nINTERFEJS OTWARTY PRZEZ PROGRAM: TAK\r\nPOŁĄCZENIE Z AUTEM: OCZEKIWANIE NA RAMKI "
      "CAN\r\n\r\nStatus pozostaje żółty do momentu odebrania danych z auta.",
      "Stan: interfejs w USB — oczekiwanie na dane z auta"},
     {"USB DEVICE: DETECTED\r\nINTERFACE OPENED BY PROGRAM: YES\r\nVEHICLE CONNECTION: WAITING FOR CAN "
      "FRAMES\r\n\r\nStatus remains yellow until vehicle data is received.",
      "State: interface in USB — waiting for vehicle data"},
     {"USB-GERÄT: ERKANNT\r\nINTERFACE VOM PROGRAMM GEÖFFNET: JA\r\nFAHRZEUGVERBINDUNG: WARTE AUF "
      "CAN-FRAMES\r\n\r\nDer Status bleibt gelb, bis Fahrzeugdaten empfangen werden.",
      "Status: Interface an USB — warte auf Fahrzeugdaten"},
     {"USB-УСТРОЙСТВО: ОБНАРУЖЕНО\r\nИНТЕРФЕЙС ОТКРЫТ ПРОГРАММОЙ: ДА\r\nСОЕДИНЕНИЕ С АВТОМОБИЛЕМ: ОЖИДАНИЕ "
      "CAN-КАДРОВ\r\n\r\nСтатус останется жёлтым до получения данных автомобиля.",
      "Статус: интерфейс в USB — ожидание данных автомобиля"},
     {"USB ZAŘÍZENÍ: DETEKOVÁNO\r\nROZHRANÍ OTEVŘENO PROGRAMEM: ANO\r\nPŘIPOJENÍ K VOZIDLU: ČEKÁ NA CAN "
      "RÁMCE\r\n\r\nStav zůstane žlutý do přijetí dat z vozidla.",
      "Stav: rozhraní v USB — čeká na data vozidla"}},
};

// State C: the text before the description, the text after it, the dashboard line.
constexpr const char* kTextsC[5][3] = {
    {"URZĄDZENIE USB: WYKRYTE\r\nPOŁĄCZENIE Z PROGRAMEM I AUTEM: NIEAKTYWNE\r\n\r\n",
     "\r\n\r\nKliknij „Połącz automatycznie“.", "Stan: interfejs wykryty w USB — połączenie nieuruchomione"},
    {"USB DEVICE: DETECTED\r\nPROGRAM + VEHICLE CONNECTION: INACTIVE\r\n\r\n",
     "\r\n\r\nClick ‘Connect automatically’.", "State: interface detected in USB — connection not started"},
    {"USB-GERÄT: ERKANNT\r\nPROGRAMM- UND FAHRZEUGVERBINDUNG: INAKTIV\r\n\r\n",
     "\r\n\r\nKlicken Sie auf „Automatisch verbinden“.",
     "Status: Interface an USB erkannt — Verbindung nicht gestartet"},
    {"USB-УСТРОЙСТВО: ОБНАРУЖЕНО\r\nСОЕДИНЕНИЕ ПРОГРАММЫ И АВТОМОБИЛЯ: НЕАКТИВНО\r\n\r\n",
     "\r\n\r\nНажмите «Подключить автоматически».", "Статус: интерфейс обнаружен в USB — подключение не запущено"},
    {"USB ZAŘÍZENÍ: DETEKOVÁNO\r\nPŘIPOJENÍ PROGRAMU A VOZIDLA: NEAKTIVNÍ\r\n\r\n",
     "\r\n\r\nKlikněte na „Připojit automaticky“.", "Stav: rozhraní detekováno v USB — připojení nebylo spuštěno"},
};

// State D needs no description, so each row holds just the page text and the dashboard line.
constexpr const char* kTextsD[5][2] = {
    {"URZĄDZENIE USB: BRAK\r\nPOŁĄCZENIE Z PROGRAMEM I AUTEM: NIEAKTYWNE", "Stan: brak urządzenia USB"},
    {"USB DEVICE: NONE\r\nPROGRAM + VEHICLE CONNECTION: INACTIVE", "State: no USB device"},
    {"USB-GERÄT: KEINES\r\nPROGRAMM- UND FAHRZEUGVERBINDUNG: INAKTIV", "Status: kein USB-Gerät"},
    {"USB-УСТРОЙСТВО: НЕТ\r\nСОЕДИНЕНИЕ ПРОГРАММЫ И АВТОМОБИЛЯ: НЕАКТИВНО", "Статус: USB-устройство отсутствует"},
    {"USB ZAŘÍZENÍ: ŽÁDNÉ\r\nPŘIPOJENÍ PROGRAMU A VOZIDLA: NEAKTIVNÍ", "Stav: žádné USB zařízení"},
};

}  // namespace

ConnectionTexts connectionStateTexts(ConnectionState state, int language, std::string_view description) {
  // Keeps the table index in 0 to 4: language 7 or -1 reads row 0, Polish.
  const int l = language >= 1 && language <= 4 ? language : 0;
  switch (state) {
    case ConnectionState::A:
    case ConnectionState::B: {
      const auto& t = kTexts[state == ConnectionState::A ? 0 : 1][l];
      return {t[0], t[1]};
    }
    case ConnectionState::C:
      // The stored parts bring their own blank lines around the description, so it is passed
      // without line breaks at its ends.
      return {std::string(kTextsC[l][0]) + std::string(description) + kTextsC[l][1], kTextsC[l][2]};
    case ConnectionState::D:
      // D leaves the switch for the return at the end, which also gives a value outside the
      // enumeration a text.
      break;
  }
  return {kTextsD[l][0], kTextsD[l][1]};
}

ConnectionTexts carConnectedTexts(int language, std::string_view polishProfileName) {
  // State A ignores the description, so an empty one is enough, and the profile name goes unused
  // in these languages.
  if (language >= 1 && language <= 4) return connectionStateTexts(ConnectionState::A, language, "");
  return {"URZĄDZENIE USB: WYKRYTE\r\nINTERFEJS OTWARTY PRZEZ PROGRAM: TAK\r\nPOŁĄCZENIE Z AUTEM: AKTYWNE\r\nPROFIL: " +
              std::string(polishProfileName) + "\r\n\r\nOdbiór ramek CAN jest aktywny.",
          "Stan: POŁĄCZONO Z AUTEM — aktywny odbiór CAN"};
}

LocalizedText disconnectedDashLine() {
  // The arguments keep the language order of the tables above. All five texts are returned
  // together, so no language is chosen here.
  return LocalizedText("Stan: interfejs wykryty w USB — połączenie rozłączone",
                       "State: interface detected in USB — connection closed",
                       "Status: Interface an USB erkannt — Verbindung getrennt",
                       "Статус: интерфейс обнаружен в USB — соединение разорвано",
                       "Stav: rozhraní detekováno v USB — připojení ukončeno");
}

ConnectionState connectionStateOf(bool connected, bool canActive, bool usbPresent) {
  // The connection decides first: canActive counts only while connected, and usbPresent only while
  // not. A connected program is thus in A or B even when usbPresent is false.
  if (connected) return canActive ? ConnectionState::A : ConnectionState::B;
  return usbPresent ? ConnectionState::C : ConnectionState::D;
}

LampChange evaluateLampRules(bool connected, bool canActive, std::string_view lampColor, std::string_view lampText,
                             std::optional<std::chrono::steady_clock::duration> sinceConnected) {
  LampChange change;
  // Without a connection both fields stay empty, so the lamp keeps whatever was set elsewhere.
  if (!connected) return change;
  if (canActive) {
    // Only the colour is compared, so a lamp that is already green keeps its text. This return
    // also keeps the waiting rule below from running once frames arrive.
    if (lampColor != "green") change.lamp = {{"green", "Program jest połączony z interfejsem i autem."}};
    return change;
  }
  if (lampColor != "yellow") change.lamp = {{"yellow", "Interfejs jest w USB. Program oczekuje na dane z auta."}};
  // The waiting rule has to judge the text as it will stand after this tick. If the lamp has just
  // turned yellow, that is the new text and not the one passed in.
  const std::string_view shownText = change.lamp ? std::string_view(change.lamp->second) : lampText;
  // The words "Brak ramek" in the shown text are the only sign that the notice was already given.
  // They must stay in the text set below, and lampText must be passed in Polish, or the notice
  // would be set again on every tick. Exactly 5 s is not enough, and without a connect time the
  // notice never comes.
  if (sinceConnected && *sinceConnected > std::chrono::seconds(5) && shownText.find("Brak ramek") == std::string_view::npos) {
    // This replaces a yellow text set a few lines above: a lamp that is green 6 s after
    // connecting, with canActive false, goes straight to the no-frames text.
    change.lamp = {{"yellow",
                    "Interfejs jest w USB i został otwarty przez program. Brak ramek z auta — sprawdź zasilanie, CAN "
                    "H/L i wybudzenie pojazdu."}};
    // Set together with the notice, so the dashboard line too is written once and not on every
    // tick.
    change.dashLine = "Stan: interfejs w USB — brak danych z auta";
  }
  return change;
}

}  // namespace twk
