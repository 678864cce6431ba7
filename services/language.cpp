/*
 * Holds the interface language number and gives texts, plural forms and captions that depend on
 * it. languageIndex reduces the stored number to 0..4, and the functions here that follow the
 * current language go through it. Status texts take another path: they are written in Polish, and
 * localizeRuntimeStatusIn finds the Polish wording in two tables and swaps in the translation.
 */
#include "services/language.h"

#include <array>
#include <cstdlib>

#include "common/errorf.h"

namespace twk {

std::atomic<int> uiLanguage{0};

int languageIndex() {
  // Loaded once into a local, so that the range check and the returned value see the same number
  // even if the language changes in between.
  const int l = uiLanguage.load(std::memory_order_relaxed);
  return (l >= 0 && l <= 4) ? l : 0;
}

std::string localizedStatus(std::string_view pl, std::string_view en, std::string_view de, std::string_view ru,
                            std::string_view cs) {
  switch (languageIndex()) {
    case 1: return std::string(en);
    case 2: return std::string(de);
    case 3: return std::string(ru);
    case 4: return std::string(cs);
    default: return std::string(pl);
  }
}

namespace {

// Slavic plurals: the "few" form for a last digit 2..4 outside 12..14.
bool takesFewForm(int n) {
  // 22 gives last 2 and lastTwo 22, so it takes the few form; 12 gives last 2 as well, but lastTwo
  // 12 rules it out. The absolute value keeps the remainders positive for a negative count.
  const int last = std::abs(n) % 10, lastTwo = std::abs(n) % 100;
  return last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14);
}

}  // namespace

std::string localizedGroupsCount(int n) {
  switch (languageIndex()) {
    case 1: return n == 1 ? "1 group" : fmt::format("{} groups", n);
    case 2: return n == 1 ? "1 Gruppe" : fmt::format("{} Gruppen", n);
    case 3: {
      // 1, 21 and 101 take the singular, 11 and 111 do not.
      const bool one = std::abs(n) % 10 == 1 && std::abs(n) % 100 != 11;
      return fmt::format("{} {}", n, one ? "группа" : takesFewForm(n) ? "группы" : "групп");
    }
    case 4:
      if (n == 1) return "1 skupina";
      // Czech goes by the whole number, not its last digit: 22 gives "22 skupin", where Polish
      // gives "22 grupy".
      return fmt::format("{} {}", n, (n >= 2 && n <= 4) ? "skupiny" : "skupin");
    default:
      // Unlike Russian, Polish uses the singular for 1 alone, so 21 gives "21 grup".
      if (n == 1) return "1 grupa";
      return fmt::format("{} {}", n, takesFewForm(n) ? "grupy" : "grup");
  }
}

std::string localizedModuleName(int number, bool section) {
  // languageIndex stays within 0..4, which the five-element arrays rely on. The arrays are
  // temporaries, but the view picked from them points at a literal and outlives them.
  const std::string_view word = section ? std::array<std::string_view, 5>{"Sekcja", "Section", "Sektion", "Секция",
                                                                          "Sekce"}[languageIndex()]
                                        : std::array<std::string_view, 5>{"Moduł", "Module", "Modul", "Модуль",
                                                                          "Modul"}[languageIndex()];
  return fmt::format("{} {}", word, number);
}

namespace {

// Polish text, then English, German, Russian.
using Translation = std::array<std::string_view, 4>;

// Column 0 is the search key and must match the text handed over byte for byte; a Polish wording
// changed only where it is handed over loses its translation until the row is changed too.
constexpr std::array<Translation, 11> kMessages{{
    {"Przeładowano mapę sygnałów.", "Signal map reloaded.", "Signalzuordnung neu geladen.", "Карта сигналов перезагружена."},
    {"Odświeżono widok baterii.", "Battery view refreshed.", "Batterieansicht aktualisiert.", "Вид батареи обновлён."},
    {"Automatyczne łączenie interfejsu JLR / J2534…", "Connecting JLR / J2534 interface automatically…",
     "JLR-/J2534-Interface wird automatisch verbunden…", "Автоматическое подключение интерфейса JLR / J2534…"},
    {"Rozłączono interfejs J2534.", "J2534 interface disconnected.", "J2534-Interface getrennt.", "Интерфейс J2534 отключён."},
    {"Podsłuch CAN uruchomiony — oczekiwanie na pierwszą ramkę.", "CAN listening started — waiting for the first frame.",
     "CAN-Mitschnitt gestartet — warte auf den ersten Frame.", "Прослушивание CAN запущено — ожидание первого кадра."},
    {"Podsłuch CAN aktywny — odbierane są ramki.", "CAN listening active — frames are being received.",
     "CAN-Mitschnitt aktiv — Frames werden empfangen.", "Прослушивание CAN активно — кадры принимаются."},
    {"Zatrzymano podsłuch CAN.", "CAN listening stopped.", "CAN-Mitschnitt gestoppt.", "Прослушивание CAN остановлено."},
    {"Wyczyszczono bieżącą sesję.", "Current session cleared.", "Aktuelle Sitzung geleert.", "Текущая сессия очищена."},
    {"Włączono symulator baterii.", "Battery simulator enabled.", "Batteriesimulator aktiviert.", "Симулятор батареи включён."},
    {"Wyłączono symulator. Brakujące dane są ponownie oznaczone jako „—”.",
     "Simulator disabled. Missing data is shown as — again.",
     "Simulator deaktiviert. Fehlende Daten werden wieder als — angezeigt.",
     "Симулятор выключен. Отсутствующие данные снова отображаются как —."},
    {"Aktywny odczyt BMS — oczekiwanie na świeżą ramkę RX 0x333 z samochodu.",
     "Active BMS reading — waiting for a fresh RX 0x333 frame from the vehicle.",
     "Aktiver BMS-Lesevorgang — warte auf einen frischen RX-0x333-Frame vom Fahrzeug.",
     "Активное чтение BMS — ожидание свежего кадра RX 0x333 от автомобиля."},
}};

// Each prefix includes its colon and blank, since what follows it is carried over unchanged.
constexpr std::array<Translation, 5> kPrefixes{{
    {"Błąd odczytu CAN: ", "CAN read error: ", "CAN-Lesefehler: ", "Ошибка чтения CAN: "},
    {"Błąd signal_map.json: ", "signal_map.json error: ", "Fehler in signal_map.json: ", "Ошибка signal_map.json: "},
    {"Zapisano sesję CSV: ", "CSV session saved: ", "CSV-Sitzung gespeichert: ", "CSV-сессия сохранена: "},
    {"Zapisano raport HTML: ", "HTML report saved: ", "HTML-Bericht gespeichert: ", "HTML-отчёт сохранён: "},
    {"Błąd instalacji sterownika: ", "Driver installation error: ", "Fehler bei der Treiberinstallation: ",
     "Ошибка установки драйвера: "},
}};

}  // namespace

std::string localizeRuntimeStatus(std::string_view text) { return localizeRuntimeStatusIn(text, languageIndex()); }

LocalizedText runtimeStatusTexts(std::string_view text) {
  // Polish and Czech take the text as written, as the tables have no Czech column.
  return LocalizedText(text, localizeRuntimeStatusIn(text, 1), localizeRuntimeStatusIn(text, 2),
                       localizeRuntimeStatusIn(text, 3), text);
}

std::string localizeRuntimeStatusIn(std::string_view text, int language) {
  const int lang = languageSlot(language);
  if (lang < 1 || lang > 3) return std::string(text);
  for (const auto& m : kMessages) {
    if (text == m[0]) return std::string(m[lang]);
  }
  for (const auto& p : kPrefixes) {
    // substr stops at the end of a shorter text, which then simply fails to match. "Zapisano sesję
    // CSV: a.csv" in language 2 becomes "CSV-Sitzung gespeichert: a.csv".
    if (text.substr(0, p[0].size()) == p[0]) return std::string(p[lang]) + std::string(text.substr(p[0].size()));
  }
  return std::string(text);
}

}  // namespace twk
